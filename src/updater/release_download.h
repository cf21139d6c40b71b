#pragma once

#include "error/result.h"
#include "network/http_client.h"
#include "network/kie_hosts.h"
#include "network/network_settings.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumacrest {

inline constexpr std::size_t kReleaseFeedByteCap = std::size_t{1} << 20;
inline constexpr std::chrono::seconds kReleaseFeedTimeout{30};
inline constexpr std::uint64_t kDefaultPackageByteCap = std::uint64_t{256} << 20;
inline constexpr std::chrono::seconds kDefaultStallTimeout{30};
// Redirects are followed by libcurl, to HTTPS addresses only.
inline constexpr long kMaxReleaseRedirects = 5;

// The time-outs are divided by the transport's time scale.
struct DownloadLimits {
    // A package above this many bytes is refused; exactly this many pass.
    std::uint64_t max_bytes = kDefaultPackageByteCap;
    // The download ends when no body byte arrives for this long.
    std::chrono::milliseconds stall_timeout = kDefaultStallTimeout;
    std::chrono::milliseconds connect_timeout = kConnectTimeout;
};

// Called on the downloading thread. The finish is the caller's to report, once it has checked
// what arrived.
struct DownloadProgress {
    // Once the reply is accepted, before the first chunk: the Content-Length, or none when the
    // reply gave none.
    std::function<void(std::optional<std::uint64_t> total)> on_started;
    // After each chunk is written to the file, with its length.
    std::function<void(std::size_t length)> on_chunk;
};

// The text of the release feed at the HTTPS address (at most 1 MiB, within 30 s), through the
// user's proxy. Every failure names the feed's host: "无法连接更新源 {host}：{reason}" when no
// accepted reply arrived (a time-out included), "更新源 {host} 返回 HTTP {status}" for a status
// other than 2xx.
Result<std::string> fetch_release_feed(std::string_view url, const NetworkSettings& settings,
                                       const TransportOverrides& overrides = {});

// Downloads the package at the HTTPS address into `destination`, a file that must not exist yet
// and is created with mode 0600. Answers the number of bytes written. Any failure removes what
// was written: a body above the limit (by its Content-Length before any byte is kept, and at every
// chunk), a stall, a reply shorter than its Content-Length, a status other than 2xx, a redirect to
// anything but HTTPS.
Result<std::uint64_t> download_release_package(std::string_view url, const std::filesystem::path& destination,
                                               const DownloadLimits& limits, const NetworkSettings& settings,
                                               const TransportOverrides& overrides,
                                               const DownloadProgress& progress = {});

}  // namespace lumacrest
