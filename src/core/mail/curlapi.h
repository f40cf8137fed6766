#pragma once

#include <curl/curl.h>

#include <QString>

namespace qenta::mail {

// The libcurl functions the SMTP client calls. On Linux the library, which brings some twenty
// libraries of its own (TLS, Kerberos, LDAP, SSH …), is loaded with the first mail instead of at
// the program's start; on Windows the program is linked against it.
struct CurlApi
{
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_reset) easy_reset = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
};

// The functions, loaded on the first call; null when the library cannot be loaded, with the
// reason in error.
const CurlApi* curlApi(QString* error = nullptr);

} // namespace qenta::mail
