/*
 * Makes one blocking GET with libcurl's easy interface and says whether the transfer completed
 * with a body. The overrides redirect the connection and choose the CA file, and the options add
 * headers and time limits. The HTTP status is not looked at, so an error page with a body also
 * counts as true.
 */
#include "support/bare_curl_get.h"

#include <curl/curl.h>

namespace lumacrest::test {
namespace {

// libcurl aborts the transfer when the returned count differs from what it handed over. A body may
// arrive in several calls, hence the append.
size_t keep_body(char* data, size_t size, size_t count, void* sink) {
    static_cast<std::string*>(sink)->append(data, size * count);
    return size * count;
}

// libcurl copies each string; no entries give a null list.
curl_slist* list_of(const std::vector<std::string>& entries) {
    curl_slist* list = nullptr;
    for (const auto& entry : entries) list = curl_slist_append(list, entry.c_str());
    return list;
}

}  // namespace

bool bare_curl_get(const std::string& url, const TransportOverrides& transport, const BareGetOptions& options) {
    CURL* handle = curl_easy_init();
    if (!handle) return false;
    std::string body;
    curl_slist* connect_to = list_of(transport.connect_to);
    curl_slist* headers = list_of(options.headers);
    const std::string ca = transport.ca_file ? transport.ca_file->string() : std::string();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connect_to);
    curl_easy_setopt(handle, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Lumacrest-Desktop/0.1.2");
    if (headers) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    // Zero or less leaves libcurl's own connect timeout in force.
    if (options.connect_timeout_ms > 0) curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, options.connect_timeout_ms);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, options.timeout_ms);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, keep_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(handle);
    // The handle only borrows both lists, so they are freed after the transfer.
    curl_slist_free_all(headers);
    curl_slist_free_all(connect_to);
    curl_easy_cleanup(handle);
    return code == CURLE_OK && !body.empty();
}

}  // namespace lumacrest::test
