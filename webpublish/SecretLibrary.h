// libsecret and the GLib I/O library it stands on, loaded by the keyring's worker at its first
// call instead of with the program: only stations that publish images ask the keyring, and the
// libraries would cost every start before the window shows.
#pragma once

// Before any Qt header: GLib uses "signals" as a field name.
#include <libsecret/secret.h>

#include <string>

struct SecretLibrary {
    decltype(&::secret_attributes_build) attributes_build = nullptr;
    decltype(&::secret_service_get_type) service_get_type = nullptr;
    decltype(&::secret_service_open_sync) service_open_sync = nullptr;
    decltype(&::secret_service_lookup_sync) service_lookup_sync = nullptr;
    decltype(&::secret_service_store_sync) service_store_sync = nullptr;
    decltype(&::secret_value_new) value_new = nullptr;
    decltype(&::secret_value_get) value_get = nullptr;
    decltype(&::secret_value_unref) value_unref = nullptr;
    decltype(&::g_cancellable_new) cancellable_new = nullptr;
    decltype(&::g_cancellable_cancel) cancellable_cancel = nullptr;
    decltype(&::g_io_error_quark) io_error_quark = nullptr;
    decltype(&::g_error_matches) error_matches = nullptr;
    decltype(&::g_error_free) error_free = nullptr;
    decltype(&::g_hash_table_unref) hash_table_unref = nullptr;
    decltype(&::g_object_unref) object_unref = nullptr;
};

// The libraries, loaded by the first call of any thread; null when they cannot be, with the
// reason in `why`. Later calls give the same answer.
const SecretLibrary *LoadSecretLibrary(std::string &why);
