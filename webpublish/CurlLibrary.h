// libcurl, loaded at the first upload instead of with the program: it and the libraries it
// brings (TLS, SSH, LDAP, Kerberos...) would cost every start tens of milliseconds before the
// window shows, for a feature most stations leave off.
#pragma once

#include <curl/curl.h>

#include <string>

struct CurlLibrary {
    CURLcode (*global_init)(long flags) = nullptr;
    CURL *(*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL *handle, CURLoption option, ...) = nullptr;
    CURLcode (*easy_perform)(CURL *handle) = nullptr;
    void (*easy_cleanup)(CURL *handle) = nullptr;
    const char *(*easy_strerror)(CURLcode code) = nullptr;
};

// The library, loaded and initialised (curl_global_init) by the first call of any thread; null
// when it cannot be, with the reason in `why`. Later calls give the same answer.
const CurlLibrary *LoadCurlLibrary(std::string &why);
