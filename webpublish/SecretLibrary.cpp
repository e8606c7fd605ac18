/*
 * Opens libsecret once and looks up by name each function the keyring calls, keeping the table and
 * any failure reason in a function-local static, so every caller gets the same table or the same
 * reason.
 */
#include "webpublish/SecretLibrary.h"

#include "webpublish/LateLibrary.h"

namespace {

using Loaded = LoadedFunctions<SecretLibrary>;

Loaded load() {
    Loaded loaded;
    SecretLibrary &f = loaded.functions;
    // GIO, GObject and GLib come with it: their functions are found through it.
    LateLibrary library("libsecret-1.so.0");
    // After the first name that cannot be found, the remaining lookups are skipped and their
    // fields stay null.
    library.resolve("secret_attributes_build", f.attributes_build)
        .resolve("secret_service_get_type", f.service_get_type)
        .resolve("secret_service_open_sync", f.service_open_sync)
        .resolve("secret_service_lookup_sync", f.service_lookup_sync)
        .resolve("secret_service_store_sync", f.service_store_sync)
        .resolve("secret_value_new", f.value_new)
        .resolve("secret_value_get", f.value_get)
        .resolve("secret_value_unref", f.value_unref)
        .resolve("g_cancellable_new", f.cancellable_new)
        .resolve("g_cancellable_cancel", f.cancellable_cancel)
        .resolve("g_io_error_quark", f.io_error_quark)
        .resolve("g_error_matches", f.error_matches)
        .resolve("g_error_free", f.error_free)
        .resolve("g_hash_table_unref", f.hash_table_unref)
        .resolve("g_object_unref", f.object_unref);
    // An empty reason means every function was found.
    loaded.why = library.error();
    return loaded;
}

} // namespace

const SecretLibrary *LoadSecretLibrary(std::string &why) {
    // C++ runs this initialisation once, even when several threads make the first call together.
    static const Loaded loaded = load();
    return loaded.get(why);
}
