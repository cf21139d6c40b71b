#pragma once

#include <curl/curl.h>

#include <memory>

namespace lumacrest {

// Owned libcurl objects, released with their own cleanup functions.
struct CurlEasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlUrlCleanup {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlSlistCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlMimeCleanup {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct CurlTextCleanup {
    void operator()(char* text) const { curl_free(text); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;
using CurlUrl = std::unique_ptr<CURLU, CurlUrlCleanup>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistCleanup>;
using CurlMime = std::unique_ptr<curl_mime, CurlMimeCleanup>;
using CurlText = std::unique_ptr<char, CurlTextCleanup>;

// libcurl's process-wide set-up, done once before the first handle; safe from any thread. The
// answer of that one set-up is kept and given to every caller.
CURLcode ensure_curl_initialised();

}  // namespace lumacrest
