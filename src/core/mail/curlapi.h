#pragma once

#include "app/librarytable.h"

#include <curl/curl.h>

#include <QString>

// The libcurl functions the SMTP client calls. On Linux the library, which brings some twenty
// libraries of its own (TLS, Kerberos, LDAP, SSH …), is loaded with the first mail.
#define QENTA_CURL_FUNCTIONS(X)                                                                              \
    X(curl_global_init) X(curl_easy_init) X(curl_easy_setopt) X(curl_easy_perform) X(curl_easy_getinfo)      \
    X(curl_easy_reset) X(curl_easy_cleanup) X(curl_easy_strerror) X(curl_slist_append) X(curl_slist_free_all) \
    X(curl_url) X(curl_url_set) X(curl_url_cleanup)

namespace qenta::mail {

struct CurlApi
{
    QENTA_CURL_FUNCTIONS(QENTA_LIBRARY_MEMBER)
};

// The functions, loaded on the first call; null when the library cannot be loaded, with the
// reason in error.
const CurlApi* curlApi(QString* error = nullptr);

} // namespace qenta::mail
