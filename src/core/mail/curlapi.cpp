/*
 * Gets the table of libcurl functions from the shared library loader, turning an incomplete load
 * into null plus a reason.
 */
#include "curlapi.h"

namespace qenta::mail {

const CurlApi* curlApi(QString* error)
{
    const auto& loaded = app::loadLibraryTable<CurlApi>(
        "curl", 4, [](CurlApi& t, [[maybe_unused]] auto&& take) { QENTA_CURL_FUNCTIONS(QENTA_LIBRARY_TAKE) });
    if (!loaded.complete) {
        if (error)
            *error = loaded.reason;
        return nullptr;
    }
    return &loaded.table;
}

} // namespace qenta::mail
