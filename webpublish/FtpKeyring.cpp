// libsecret's headers come before any Qt header: GLib uses "signals" as a field name.
#include "webpublish/SecretLibrary.h"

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

// A reference the library handed out, given back through `unref` however the call ends.
template <typename T, typename Unref> class Held {
public:
    Held(T *object, Unref unref)
        : m_object(object)
        , m_unref(unref) {}
    ~Held() {
        if (m_object != nullptr)
            m_unref(m_object);
    }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    T *get() const { return m_object; }

private:
    T *m_object;
    Unref m_unref;
};

} // namespace

// The keyring's library, its service object and the cancellation of the call under way. Made
// by the worker: the library loads there, not on the caller's thread.
struct TFtpKeyring::Service {
    std::string unusable; // why the library cannot be used
    const SecretLibrary *lib = LoadSecretLibrary(unusable);
    SecretService *service = nullptr;
    GCancellable *cancellable = lib != nullptr ? lib->cancellable_new() : nullptr;

    ~Service() {
        if (service != nullptr)
            lib->object_unref(service);
        if (cancellable != nullptr)
            lib->object_unref(cancellable);
    }

    // From any thread.
    void cancel() {
        if (cancellable != nullptr)
            lib->cancellable_cancel(cancellable);
    }

    // A failed call's answer; frees the error.
    Answer failure(GError *error) const {
        if (error == nullptr)
            return {Status::Unavailable, {}, "unknown error"};
        const bool cancelled =
            lib->error_matches(error, lib->io_error_quark(), G_IO_ERROR_CANCELLED);
        Answer answer{cancelled ? Status::Cancelled : Status::Unavailable, {}, error->message};
        lib->error_free(error);
        return answer;
    }

    // A service of this object's own on the session bus; null with `failed` saying why when
    // the library or the service cannot be had.
    SecretService *open(Answer &failed) {
        if (lib == nullptr) {
            failed = {Status::Unavailable, {}, unusable};
            return nullptr;
        }
        if (service == nullptr) {
            GError *error = nullptr;
            service = lib->service_open_sync(lib->service_get_type(), nullptr, SECRET_SERVICE_NONE,
                                             cancellable, &error);
            if (service == nullptr)
                failed = failure(error);
        }
        return service;
    }

    // The item is the "Pass" value of one settings file.
    GHashTable *attributes(const std::string &settingsFile) const {
        return lib->attributes_build(&kSchema, "setting", kSetting, "file", settingsFile.c_str(),
                                     nullptr);
    }
};

TFtpKeyring::TFtpKeyring(std::string settingsFile)
    : m_settingsFile(std::move(settingsFile)) {}

TFtpKeyring::~TFtpKeyring() {
    std::deque<std::pair<Job, Reply>> dropped;
    Service *service = nullptr; // lives until the worker has ended
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        dropped.swap(m_jobs);
        service = m_service.get();
    }
    if (service != nullptr)
        service->cancel();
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
    auto made = std::make_unique<Service>();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_service = std::move(made);
        if (m_stopping) // the destructor found no service to cancel
            m_service->cancel();
    }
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
    Service &k = *m_service;
    Answer failed;
    SecretService *service = k.open(failed);
    if (service == nullptr)
        return failed;
    const Held attributes(k.attributes(m_settingsFile), k.lib->hash_table_unref);
    GError *error = nullptr;
    const Held value(
        k.lib->service_lookup_sync(service, &kSchema, attributes.get(), k.cancellable, &error),
        k.lib->value_unref);
    if (value.get() == nullptr) {
        if (error == nullptr)
            return {Status::NotFound, {}, {}};
        return k.failure(error);
    }
    gsize length = 0;
    const gchar *bytes = k.lib->value_get(value.get(), &length);
    return {Status::Found, std::string(bytes, length), {}};
}

TFtpKeyring::Answer TFtpKeyring::storeNow(const std::string &password) {
    Service &k = *m_service;
    Answer failed;
    SecretService *service = k.open(failed);
    if (service == nullptr)
        return failed;
    const Held attributes(k.attributes(m_settingsFile), k.lib->hash_table_unref);
    const Held value(
        k.lib->value_new(password.data(), static_cast<gssize>(password.size()), "text/plain"),
        k.lib->value_unref);
    // The name the desktop's keyring manager shows for the item.
    const std::string label =
        TrText("WebPublishing", "Brumacast : mot de passe FTP de la publication Web");
    GError *error = nullptr;
    if (!k.lib->service_store_sync(service, &kSchema, attributes.get(), SECRET_COLLECTION_DEFAULT,
                                   label.c_str(), value.get(), k.cancellable, &error))
        return k.failure(error);
    return {Status::Stored, {}, {}};
}
