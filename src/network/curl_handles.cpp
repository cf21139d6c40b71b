/*
 * Concurrent first callers wait in call_once until set-up ends, then read the same code.
 */
#include "network/curl_handles.h"

#include <mutex>

namespace lumacrest {

CURLcode ensure_curl_initialised() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return result;
}

}  // namespace lumacrest
