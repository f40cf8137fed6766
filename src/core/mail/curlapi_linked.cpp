/*
 * Fills the table with the addresses of linked libcurl functions, so it never returns null or
 * reports an error.
 */
#include "curlapi.h"

namespace qenta::mail {

const CurlApi* curlApi(QString*)
{
    // Positional, so the order must follow QENTA_CURL_FUNCTIONS.
    static const CurlApi table{&::curl_global_init, &::curl_easy_init,     &::curl_easy_setopt,
                               &::curl_easy_perform, &::curl_easy_getinfo, &::curl_easy_reset,
                               &::curl_easy_cleanup, &::curl_easy_strerror, &::curl_slist_append,
                               &::curl_slist_free_all, &::curl_url,        &::curl_url_set,
                               &::curl_url_cleanup};
    return &table;
}

} // namespace qenta::mail
