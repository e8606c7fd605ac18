/*
 * Resolves the needed libcurl functions at run time and calls curl_global_init once. The outcome
 * is cached in a function-local static, so every later call, from any thread, gets the same table
 * or the same reason.
 */
#include "webpublish/CurlLibrary.h"

#include "webpublish/LateLibrary.h"

namespace {

using Loaded = LoadedFunctions<CurlLibrary>;

Loaded load() {
    Loaded loaded;
    CurlLibrary &f = loaded.functions;
    // The soname of the headers we build against.
    LateLibrary library("libcurl.so.4");
    library.resolve("curl_global_init", f.global_init)
        .resolve("curl_easy_init", f.easy_init)
        .resolve("curl_easy_setopt", f.easy_setopt)
        .resolve("curl_easy_perform", f.easy_perform)
        .resolve("curl_easy_cleanup", f.easy_cleanup)
        .resolve("curl_easy_strerror", f.easy_strerror);
    // A missing symbol ends the load before curl_global_init runs.
    if (!library.ok()) {
        loaded.why = library.error();
        return loaded;
    }
    if (const CURLcode code = f.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
        loaded.why = std::string("curl_global_init: ") + f.easy_strerror(code);
    return loaded;
}

} // namespace

const CurlLibrary *LoadCurlLibrary(std::string &why) {
    static const Loaded loaded = load();
    return loaded.get(why);
}
