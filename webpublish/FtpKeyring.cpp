// libsecret's headers come before any Qt header: GLib uses "signals" as a field name.
#include <libsecret/secret.h>

#include "webpublish/FtpKeyring.h"

#include "model/InterfaceText.h"

namespace {

const SecretSchema kSchema = {"org.brumacast.Webpublish",
                              SECRET_SCHEMA_NONE,
                              {{"setting", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {"file", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                              0,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};
const char *const kSetting = "Software\\Brumacast\\Webpublish\\Pass";

struct ErrorHolder {
    GError *error = nullptr;
    ~ErrorHolder() {
        if (error != nullptr)
            g_error_free(error);
    }
    bool cancelled() const { return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }
    std::string text() const { return error != nullptr ? error->message : "unknown error"; }
};

// The item is the "Pass" value of one settings file.
struct AttributesHolder {
    explicit AttributesHolder(const std::string &settingsFile)
        : table(secret_attributes_build(&kSchema, "setting", kSetting, "file", settingsFile.c_str(),
                                        nullptr)) {}
    ~AttributesHolder() { g_hash_table_unref(table); }
    GHashTable *table;
};

} // namespace

// The keyring's service object and the cancellation of the call under way.
struct TFtpKeyring::Service {
    SecretService *service = nullptr;
    GCancellable *cancellable = g_cancellable_new();

    ~Service() {
        if (service != nullptr)
            g_object_unref(service);
        g_object_unref(cancellable);
    }

    // A service of this object's own on the session bus; null with the error set.
    SecretService *get(GError **error) {
        if (service == nullptr)
            service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE,
                                               cancellable, error);
        return service;
    }
};

TFtpKeyring::TFtpKeyring(std::string settingsFile)
    : m_settingsFile(std::move(settingsFile))
    , m_service(std::make_unique<Service>()) {}

TFtpKeyring::~TFtpKeyring() {
    std::deque<std::pair<Job, Reply>> dropped;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        dropped.swap(m_jobs);
    }
    g_cancellable_cancel(m_service->cancellable);
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    for (auto &job : dropped)
        if (job.second)
            job.second(Answer{Status::Cancelled, {}, {}});
}

void TFtpKeyring::lookup(Reply reply) {
    post([this, reply] { reply(lookupNow()); }, reply);
}

void TFtpKeyring::store(std::string password, Reply reply) {
    post([this, reply, password = std::move(password)] { reply(storeNow(password)); }, reply);
}

void TFtpKeyring::post(Job job, Reply onCancel) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_stopping)
        return;
    m_jobs.emplace_back(std::move(job), std::move(onCancel));
    if (!m_worker.joinable())
        m_worker = std::thread([this] { run(); });
    m_wake.notify_one();
}

void TFtpKeyring::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_wake.wait(guard, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front().first);
            m_jobs.pop_front();
        }
        job();
    }
}

TFtpKeyring::Answer TFtpKeyring::lookupNow() {
    ErrorHolder e;
    SecretService *service = m_service->get(&e.error);
    if (service == nullptr)
        return {e.cancelled() ? Status::Cancelled : Status::Unavailable, {}, e.text()};
    AttributesHolder attributes(m_settingsFile);
    SecretValue *value = secret_service_lookup_sync(service, &kSchema, attributes.table,
                                                    m_service->cancellable, &e.error);
    if (value == nullptr) {
        if (e.error == nullptr)
            return {Status::NotFound, {}, {}};
        return {e.cancelled() ? Status::Cancelled : Status::Unavailable, {}, e.text()};
    }
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    Answer answer{Status::Found, std::string(bytes, length), {}};
    secret_value_unref(value);
    return answer;
}

TFtpKeyring::Answer TFtpKeyring::storeNow(const std::string &password) {
    ErrorHolder e;
    SecretService *service = m_service->get(&e.error);
    if (service == nullptr)
        return {e.cancelled() ? Status::Cancelled : Status::Unavailable, {}, e.text()};
    AttributesHolder attributes(m_settingsFile);
    SecretValue *value =
        secret_value_new(password.data(), static_cast<gssize>(password.size()), "text/plain");
    // The name the desktop's keyring manager shows for the item.
    const std::string label =
        TrText("WebPublishing", "Brumacast : mot de passe FTP de la publication Web");
    const gboolean stored =
        secret_service_store_sync(service, &kSchema, attributes.table, SECRET_COLLECTION_DEFAULT,
                                  label.c_str(), value, m_service->cancellable, &e.error);
    secret_value_unref(value);
    if (!stored)
        return {e.cancelled() ? Status::Cancelled : Status::Unavailable, {}, e.text()};
    return {Status::Stored, {}, {}};
}
