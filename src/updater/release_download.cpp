/*
 * Fetches a release feed into memory or a package into a new file, both as one libcurl GET over
 * HTTPS. The two public functions check the address, choose the limits and supply a sink; transfer
 * ties three callbacks to one TransferState and runs the request. The header callback decides
 * whether a reply is accepted, the body callback passes bytes to the sink only after that, and the
 * tick watches for silence. A callback that ends the transfer first records the reason in the
 * state, which transfer consults before libcurl's own result.
 */
#include "updater/release_download.h"

#include "network/http_transfer.h"
#include "network/parsed_url.h"
#include "network/proxy_policy.h"
#include "network/redirect_policy.h"
#include "network/reply_headers.h"
#include "util/file_descriptor.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <span>

namespace lumacrest {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How the messages name the other side and what it sends.
struct Peer {
    std::string name;  // "更新源 releases.example.com"
    std::string body;  // "更新包", or the feed's "更新源 releases.example.com 的内容"
};

Peer feed_peer(const ParsedUrl& url) { return {"更新源 " + url.host, "更新源 " + url.host + " 的内容"}; }
Peer package_peer(const ParsedUrl& url) { return {"更新包服务器 " + url.host, "更新包"}; }

// The limits of one transfer, already scaled.
struct TransferLimits {
    milliseconds connect_timeout;
    std::optional<milliseconds> total_timeout;
    // The longest silence allowed between two arrivals; without a value, silence is not checked.
    std::optional<milliseconds> stall_timeout;
    // Counts body bytes; a body of exactly this size still passes.
    std::uint64_t byte_cap;
};

// Where an accepted reply's body goes.
struct BodySink {
    // Runs at most once, after the reply is accepted and before the first write. It may be left
    // empty; total has no value when the length is unknown.
    std::function<void(std::optional<std::uint64_t> total)> on_started;
    // Must be set. An error it returns ends the transfer and becomes the transfer's own error.
    std::function<Result<void>(std::span<const std::uint8_t> bytes)> write;
};

// Why the transfer stopped before libcurl finished it on its own.
enum class Stop { None, Status, TooLarge, Stalled, WriteFailed, Unaccepted };

// Reaches the callbacks as a bare pointer and keeps references, so the limits and the sink must
// outlive it. curl_easy_perform runs the callbacks on the calling thread, so no lock is needed.
struct TransferState {
    TransferState(const TransferLimits& transfer_limits, const BodySink& body_sink)
        : limits(transfer_limits), sink(body_sink) {}

    const TransferLimits& limits;
    const BodySink& sink;
    // Of the reply whose headers are coming in; a followed redirect starts another.
    std::uint16_t status = 0;
    bool has_location = false;
    bool chunked = false;
    std::optional<std::uint64_t> declared_length;
    // The final reply's headers are in and it was taken: 2xx, within the cap.
    bool accepted = false;
    // Bytes the sink took, not merely bytes that arrived.
    std::uint64_t received = 0;
    // Starts with the state, so connecting and waiting for the first header count as silence too.
    Clock::time_point last_activity = Clock::now();
    Stop stop = Stop::None;
    // Set whenever stop is WriteFailed; stopped_by_us relies on that.
    std::optional<StudioError> write_error;
};

// The whole text must be a number that fits: "123" gives 123, while "", "-1", "12a" and an
// overflowing value give none, and the length then counts as unknown.
std::optional<std::uint64_t> length_of(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// An exception must not unwind through libcurl's frames: the transfer ends instead.
std::size_t stop_for_exception(TransferState& state) {
    // The callbacks return this 0 to libcurl, which takes a count smaller than it delivered as an
    // order to abort.
    state.stop = Stop::WriteFailed;
    state.write_error = StudioError::storage("下载更新时出现内部错误");
    return 0;
}

// The end of a reply's headers. Interim replies and redirects that libcurl follows are passed
// over; the final one is taken or ends the transfer before any of its body is kept.
std::size_t on_headers_complete(TransferState& state, std::size_t length) {
    if (state.status >= 100 && state.status < 200) return length;
    // A redirect status without a Location cannot be followed, so it falls through and is reported
    // as a failing status.
    if (is_followed_redirect_status(state.status) && state.has_location) return length;
    if (state.status < 200 || state.status > 299) {
        state.stop = Stop::Status;
        return 0;
    }
    // A chunked body's length is what its chunks say, whatever a Content-Length claims.
    if (state.chunked) state.declared_length.reset();
    // Refuses a body known to be too large before a byte of it arrives; on_body_bytes applies the
    // cap to bodies with no declared length.
    if (state.declared_length && *state.declared_length > state.limits.byte_cap) {
        state.stop = Stop::TooLarge;
        return 0;
    }
    state.accepted = true;
    if (!state.sink.on_started) return length;
    try {
        state.sink.on_started(state.declared_length);
    } catch (...) {
        return stop_for_exception(state);
    }
    return length;
}

std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
    auto& state = *static_cast<TransferState*>(user);
    const std::size_t length = size * count;
    state.last_activity = Clock::now();
    // Trailers of a chunked body come after the final headers; they change nothing.
    if (state.accepted) return length;
    const std::string_view line = without_line_end(std::string_view(data, length));
    if (line.starts_with("HTTP/")) {
        // A status line opens a new reply, so what the last one said is dropped. After a 302 with
        // a Location, a 200 would otherwise still seem to have one. An unreadable status becomes
        // 0, which on_headers_complete refuses.
        state.status = status_of_line(line).value_or(0);
        state.has_location = false;
        state.chunked = false;
        state.declared_length.reset();
    } else if (line.empty()) {
        // The empty line ends the headers. The answer may be 0, which ends the transfer here.
        return on_headers_complete(state, length);
    } else if (const auto location = header_value(line, "location")) {
        state.has_location = !location->empty();
    } else if (const auto declared = header_value(line, "content-length")) {
        state.declared_length = length_of(*declared);
    } else if (const auto coding = header_value(line, "transfer-encoding")) {
        state.chunked = coding->find("chunked") != std::string_view::npos;
    }
    return length;
}

std::size_t on_body_bytes(char* data, std::size_t size, std::size_t count, void* user) {
    auto& state = *static_cast<TransferState*>(user);
    const std::size_t length = size * count;
    state.last_activity = Clock::now();
    // These bytes belong to a reply that was never accepted, so they are not passed to the sink.
    if (!state.accepted) {
        state.stop = Stop::Unaccepted;
        return 0;
    }
    // Checked before writing, so the sink never gets more than the cap. With a cap of 100 and 90
    // received, a block of 10 passes and one of 11 stops the transfer with none of it written.
    if (state.received + length > state.limits.byte_cap) {
        state.stop = Stop::TooLarge;
        return 0;
    }
    Result<void> written;
    try {
        written = state.sink.write(std::span(reinterpret_cast<const std::uint8_t*>(data), length));
    } catch (...) {
        return stop_for_exception(state);
    }
    if (!written) {
        state.stop = Stop::WriteFailed;
        state.write_error = std::move(written).error();
        return 0;
    }
    // Counted only once the sink has taken the block, so the total can be held against the
    // declared length.
    state.received += length;
    return length;
}

// Called by libcurl while the transfer runs, also when nothing arrives (about once a second then).
int on_transfer_tick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& state = *static_cast<TransferState*>(user);
    // Both the header and body callbacks renew last_activity, so a slow transfer goes on as long
    // as something arrives within the limit. The nonzero return makes libcurl abort.
    if (state.limits.stall_timeout && Clock::now() - state.last_activity > *state.limits.stall_timeout) {
        state.stop = Stop::Stalled;
        return 1;
    }
    return 0;
}

StudioError unreachable(const Peer& peer, std::string_view reason) {
    return StudioError::network("无法连接" + peer.name + "：" + std::string(reason));
}

// 30000 ms reads as 30 seconds; 1500 ms stays in milliseconds, since whole seconds would lose the
// half.
std::string duration_text(milliseconds duration) {
    if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " 秒";
    return std::to_string(duration.count()) + " 毫秒";
}

StudioError incomplete(const Peer& peer, const TransferState& state) {
    // Without a declared length, as with a chunked body, there is no expected size to report.
    if (!state.declared_length) return StudioError::network(peer.body + "不完整：连接提前关闭");
    return StudioError::network(peer.body + "不完整：只收到 " + std::to_string(state.received) + " 字节，应为 " +
                                std::to_string(*state.declared_length) + " 字节");
}

// Moves the write error out of the state, so call it only once per transfer. It also serves a
// transfer that libcurl finished without an accepted reply, where stop is still None.
StudioError stopped_by_us(const Peer& peer, TransferState& state) {
    switch (state.stop) {
    case Stop::Status: return StudioError::network(peer.name + " 返回 HTTP " + std::to_string(state.status));
    case Stop::TooLarge:
        return StudioError::validation(peer.body + "超过大小上限（" + std::to_string(state.limits.byte_cap) +
                                       " 字节）");
    case Stop::Stalled:
        // The limit has a value here, because on_transfer_tick sets Stalled only when there is
        // one.
        return StudioError::network(peer.name + " 停止发送数据超过 " + duration_text(*state.limits.stall_timeout));
    case Stop::WriteFailed: return std::move(*state.write_error);
    case Stop::Unaccepted:
    case Stop::None: break;
    }
    return StudioError::network(peer.name + " 的响应无法识别");
}

StudioError transfer_failure(const Peer& peer, CURLcode code, const char* error_buffer, const TransferState& state) {
    // libcurl does not fill the buffer for every failure; the general text for the code stands in
    // then.
    const std::string text = error_buffer[0] ? error_buffer : curl_easy_strerror(code);
    if (code == CURLE_PARTIAL_FILE && state.accepted) return incomplete(peer, state);
    // libcurl uses this one code for both the connect limit and the total limit.
    if (code == CURLE_OPERATION_TIMEDOUT) return unreachable(peer, "连接超时");
    // The first address is checked to be HTTPS, so only a redirect reaches another scheme.
    if (code == CURLE_UNSUPPORTED_PROTOCOL) return unreachable(peer, "重定向到了非 HTTPS 地址");
    if (code == CURLE_TOO_MANY_REDIRECTS) return unreachable(peer, kTooManyRedirectsMessage);
    // An accepted reply shows that the server was reached, so the message speaks of a broken
    // download instead of a failed connection.
    if (state.accepted) return StudioError::network(peer.body + "下载中断：" + text);
    return unreachable(peer, text);
}

// The HTTPS address, or a Validation error that names the peer's host when it has one.
Result<ParsedUrl> release_address(std::string_view text, Peer (*peer_of)(const ParsedUrl&)) {
    // The peer is built through a function because its host is known only after the address has
    // been parsed.
    auto url = parse_absolute_url(text);
    if (!url) return fail(StudioError::validation("更新地址无效：" + url.error()));
    if (url->scheme != "https") return fail(StudioError::validation(peer_of(*url).name + " 的地址必须使用 HTTPS"));
    return std::move(*url);
}

// One GET of the address, following HTTPS redirects, with the body going to the sink. Answers
// the number of body bytes the sink took.
Result<std::uint64_t> transfer(const ParsedUrl& url, const Peer& peer, const TransferLimits& limits,
                               const NetworkSettings& settings, const TransportOverrides& overrides,
                               const BodySink& sink) {
    const ProxyPolicy proxy = TRY(apply_proxy_mode(settings));
    const CurlEasy handle = TRY(open_curl_handle());
    CURL* easy = handle.get();

    // The proxy is settled once for the call; redirects keep it.
    const ProxyRoute route = proxy.route_for(url.text);
    const TransferSettings transport{
        .connect_timeout = limits.connect_timeout,
        .total_timeout = limits.total_timeout.value_or(milliseconds{0}),  // 0: no total limit
        .transport = overrides,
        .proxy = route,
    };
    // libcurl does not copy a list given to it as an option, so this one is declared here to last
    // through the transfer.
    CurlSlist connect_to;
    set_transfer_options(easy, transport, connect_to);
    curl_easy_setopt(easy, CURLOPT_URL, url.text.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    // Redirect targets are held to HTTPS as well; one that leaves it fails with
    // CURLE_UNSUPPORTED_PROTOCOL, which transfer_failure words.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxReleaseRedirects);
    // Requires a certificate from a trusted issuer that also names the host. Set after
    // set_transfer_options, so these values hold whatever it chose.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);

    TransferState state(limits, sink);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header_line);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body_bytes);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
    // Progress calls are off by default; without this line on_transfer_tick would not run and a
    // stall would go unnoticed.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_transfer_tick);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &state);
    char error_buffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);

    const CURLcode code = curl_easy_perform(easy);
    // Must come before the check of code: when a callback aborts, libcurl reports only a generic
    // write or callback error, and the real reason is in the state.
    if (state.stop != Stop::None) return fail(stopped_by_us(peer, state));
    if (code != CURLE_OK) return fail(transfer_failure(peer, code, error_buffer, state));
    if (!state.accepted) return fail(stopped_by_us(peer, state));
    // A last check against the declared length: 900 bytes of a declared 1000 is an error even when
    // libcurl reports success.
    if (state.declared_length && state.received != *state.declared_length) return fail(incomplete(peer, state));
    return state.received;
}

StudioError package_write_error(const StudioError& cause) {
    return StudioError::storage("无法写入更新包：" + cause.message());
}

}  // namespace

// The feed is held in memory under a fixed cap and a limit on the total time. On failure the text
// received so far is dropped with the error.
Result<std::string> fetch_release_feed(std::string_view url_text, const NetworkSettings& settings,
                                       const TransportOverrides& overrides) {
    const ParsedUrl url = TRY(release_address(url_text, feed_peer));
    const TransferLimits limits{
        .connect_timeout = overrides.scaled(kConnectTimeout),
        .total_timeout = overrides.scaled(kReleaseFeedTimeout),
        .stall_timeout = std::nullopt,
        .byte_cap = kReleaseFeedByteCap,
    };
    std::string text;
    const BodySink sink{
        .on_started = {},
        .write = [&text](std::span<const std::uint8_t> bytes) -> Result<void> {
            text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            return {};
        },
    };
    TRY(transfer(url, feed_peer(url), limits, settings, overrides, sink));
    return text;
}

Result<std::uint64_t> download_release_package(std::string_view url_text, const fs::path& destination,
                                               const DownloadLimits& limits, const NetworkSettings& settings,
                                               const TransportOverrides& overrides, const DownloadProgress& progress) {
    const ParsedUrl url = TRY(release_address(url_text, package_peer));
    // O_EXCL refuses a path that exists, and the return below comes before any unlink, so a file
    // that was already there is left alone. Mode 0600 keeps the download to its owner.
    FileDescriptor file(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.is_open()) return fail(package_write_error(StudioError::from_errno(errno)));

    // There is no limit on the total time, since a large package on a slow line may take long;
    // only silence ends it. The byte cap is not scaled.
    const TransferLimits transfer_limits{
        .connect_timeout = overrides.scaled(limits.connect_timeout),
        .total_timeout = std::nullopt,
        .stall_timeout = overrides.scaled(limits.stall_timeout),
        .byte_cap = limits.max_bytes,
    };
    const BodySink sink{
        .on_started = progress.on_started,
        .write = [&](std::span<const std::uint8_t> bytes) -> Result<void> {
            if (auto put = write_all(file.get(), bytes); !put) return fail(package_write_error(put.error()));
            // Reports the size of this block, not the running total, and only after the block was
            // written.
            if (progress.on_chunk) progress.on_chunk(bytes.size());
            return {};
        },
    };
    auto written = transfer(url, package_peer(url), transfer_limits, settings, overrides, sink);
    if (written) {
        // A failed close turns success into an error, so the file is removed below like any other
        // failed download.
        if (auto closed = file.close(); !closed) written = fail(package_write_error(closed.error()));
    }
    if (!written) {
        // Lets go of the file before its name is removed. The result of unlink is ignored so that
        // the caller gets the first error; once the name is gone, the same destination can be
        // tried again despite O_EXCL.
        file = FileDescriptor();
        ::unlink(destination.c_str());
    }
    return written;
}

}  // namespace lumacrest
