/*
 * Loads libcurl at run time on the first call and resolves its functions by name into one static
 * table. The outcome is kept for the life of the process: a failed load is not tried again, and
 * later callers get the same reason.
 */
#include "curlapi.h"

#include <QLibrary>

#include <type_traits>

namespace qenta::mail {

const CurlApi* curlApi(QString* error)
{
    // Must stand before api, whose initialiser writes to it.
    static QString reason;
    static const CurlApi* const api = []() -> const CurlApi* {
        static QLibrary library(QStringLiteral("curl"), 4);
        if (!library.load()) {
            reason = library.errorString();
            return nullptr;
        }
        static CurlApi table;
        bool complete = true;
        const auto resolve = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            // The first missing function sets the reason; later misses leave it alone, and the
            // remaining names are still looked up.
            if (!function && complete) {
                reason = library.errorString();
                complete = false;
            }
        };
        resolve(table.global_init, "curl_global_init");
        resolve(table.easy_init, "curl_easy_init");
        resolve(table.easy_setopt, "curl_easy_setopt");
        resolve(table.easy_perform, "curl_easy_perform");
        resolve(table.easy_getinfo, "curl_easy_getinfo");
        resolve(table.easy_reset, "curl_easy_reset");
        resolve(table.easy_cleanup, "curl_easy_cleanup");
        resolve(table.easy_strerror, "curl_easy_strerror");
        resolve(table.slist_append, "curl_slist_append");
        resolve(table.slist_free_all, "curl_slist_free_all");
        resolve(table.url, "curl_url");
        resolve(table.url_set, "curl_url_set");
        resolve(table.url_cleanup, "curl_url_cleanup");
        return complete ? &table : nullptr;
    }();
    if (!api && error)
        *error = reason;
    return api;
}

} // namespace qenta::mail
