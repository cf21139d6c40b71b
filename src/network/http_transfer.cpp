/*
 * Performs a single HTTP exchange on a borrowed libcurl handle and turns the outcome into a reply
 * or a classified failure. perform_transfer sets up the handle, then blocks in curl_easy_perform
 * while libcurl calls back into a ReplyReader on the stack. The callbacks record status, Location
 * and body there, and note in stop why they cut a transfer short; that note later tells an
 * intended end from a failure. Header lists, the form and the request's bytes are only pointed to,
 * so they must outlive the perform call.
 */
#include "network/http_transfer.h"

#include "network/curl_handles.h"
#include "network/redirect_policy.h"
#include "network/reply_headers.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <span>

namespace lumacrest {

namespace {

// Why the transfer stopped before libcurl finished it on its own.
enum class Stop { None, Redirect, BodyNotWanted, TooLarge };

// State of one transfer, passed to both the header and the body callback as their user pointer. It
// holds the policy by reference, so the policy must outlive it.
struct ReplyReader {
    explicit ReplyReader(const BodyPolicy& body_policy) : policy(body_policy) {}

    const BodyPolicy& policy;
    std::uint16_t status = 0;
    std::optional<std::string> location;
    // The headers of the final reply (status 200 or above) are all in.
    bool headers_complete = false;
    Stop stop = Stop::None;
    Bytes body;
};

// At the end of the final reply's headers the transfer either goes on for the body or stops.
// Returning a count other than the line's length ends it.
std::size_t on_headers_complete(ReplyReader& reader, std::size_t length) {
    // Set before the decisions below: from here on trailers are ignored and a failure counts as a
    // broken stream.
    reader.headers_complete = true;
    // Both are needed: a redirect status without a Location is treated as an ordinary reply and
    // its body is read.
    if (is_followed_redirect_status(reader.status) && reader.location) {
        reader.stop = Stop::Redirect;
        return 0;
    }
    if (reader.policy.read_body && !reader.policy.read_body(reader.status)) {
        reader.stop = Stop::BodyNotWanted;
        return 0;
    }
    return length;
}

std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
    auto& reader = *static_cast<ReplyReader*>(user);
    const std::size_t length = size * count;
    // Trailers of a chunked body come after the final headers; they change nothing.
    if (reader.headers_complete) return length;
    const std::string_view line = without_line_end(std::string_view(data, length));
    if (line.starts_with("HTTP/")) {
        // Every status line opens a new header block, so a Location seen in an interim reply must
        // not leak into the final one.
        reader.status = status_of_line(line).value_or(0);
        reader.location.reset();
    } else if (line.empty()) {
        // Interim replies (100 Continue) end their own header block; the final one follows.
        if (reader.status >= 200) return on_headers_complete(reader, length);
    } else if (const auto location = header_value(line, "location"); location && !location->empty()) {
        reader.location = std::string(*location);
    }
    return length;
}

std::size_t on_body_bytes(char* data, std::size_t size, std::size_t count, void* user) {
    auto& reader = *static_cast<ReplyReader*>(user);
    const std::size_t length = size * count;
    // Checked before the piece is kept: with a cap of 10 and 8 bytes held, 2 more pass, while 3
    // more stop the transfer with 8 still held.
    if (reader.policy.byte_cap && reader.body.size() + length > *reader.policy.byte_cap) {
        reader.stop = Stop::TooLarge;
        return 0;
    }
    reader.body.insert(reader.body.end(), data, data + length);
    return length;
}

// A file part read straight from the request's bytes, without a copy.
struct PartSource {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
};

std::size_t read_part(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto& source = *static_cast<PartSource*>(user);
    // Copies what fits or what is left: with 100 bytes, offset 96 and room for 64 it gives 4, then
    // 0, which libcurl takes as the end of the part.
    const std::size_t n = std::min(size * count, source.bytes.size() - source.offset);
    std::memcpy(buffer, source.bytes.data() + source.offset, n);
    source.offset += n;
    return n;
}

// Lets libcurl rewind the part when it has to send the body again. An offset equal to the size is
// accepted; the next read then gives 0.
int seek_part(void* user, curl_off_t offset, int origin) {
    auto& source = *static_cast<PartSource*>(user);
    if (origin != SEEK_SET || offset < 0 || static_cast<std::size_t>(offset) > source.bytes.size())
        return CURL_SEEKFUNC_CANTSEEK;
    source.offset = static_cast<std::size_t>(offset);
    return CURL_SEEKFUNC_OK;
}

// What a request body needs to stay alive while libcurl sends it.
struct BodyParts {
    CurlMime mime;
    // A list, because libcurl keeps the address of each source and a growing vector would move
    // them.
    std::list<PartSource> sources;
};

void add_form_part(curl_mime* mime, const FormText& text, BodyParts&) {
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_name(part, text.name.c_str());
    // libcurl copies the text here, so only file parts need a source that stays alive. The
    // explicit size lets a value hold zero bytes.
    curl_mime_data(part, text.value.data(), text.value.size());
}

void add_form_part(curl_mime* mime, const FormFile& file, BodyParts& parts) {
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_name(part, file.name.c_str());
    curl_mime_filename(part, file.file_name.c_str());
    curl_mime_type(part, file.mime_type.c_str());
    auto& source = parts.sources.emplace_back(PartSource{file.bytes, 0});
    // The null argument is the free callback: the source belongs to parts, not to libcurl. Giving
    // the size up front lets the body's length be known before sending.
    curl_mime_data_cb(part, static_cast<curl_off_t>(file.bytes.size()), read_part, seek_part, nullptr, &source);
}

void append_header(CurlSlist& headers, const std::string& line) {
    // The list is released first because append returns the same head for a non-empty list; reset
    // would otherwise free the list it is about to hold. The text is copied, so line may be a
    // temporary.
    headers.reset(curl_slist_append(headers.release(), line.c_str()));
}

void set_body(CURL* handle, const HttpBody& body, BodyParts& parts, CurlSlist& headers) {
    if (const auto* content = std::get_if<ContentBody>(&body)) {
        // With the size given, a zero byte in the body does not end it. The bytes themselves are
        // not copied by libcurl.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(content->bytes.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, content->bytes.data());
        headers.reset(curl_slist_append(headers.release(), ("Content-Type: " + content->content_type).c_str()));
    } else if (const auto* form = std::get_if<MultipartForm>(&body)) {
        parts.mime.reset(curl_mime_init(handle));
        for (const auto& field : form->parts)
            std::visit([&](const auto& f) { add_form_part(parts.mime.get(), f, parts); }, field);
        // libcurl writes the multipart Content-Type with its boundary itself, so no header is
        // added here.
        curl_easy_setopt(handle, CURLOPT_MIMEPOST, parts.mime.get());
    } else {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
        // Setting the fields, even empty ones, is what makes this request a POST; without it the
        // reset handle would send a GET.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "");
    }
}

HttpFailure failure_of(CURLcode code, const char* error_buffer, const ReplyReader& reader) {
    std::string text = error_buffer[0] ? error_buffer : curl_easy_strerror(code);
    // Tested before the time-out code, so a time-out while the body is arriving is StreamBroken
    // and TimedOut is left for one before the headers were complete.
    if (reader.headers_complete) return {HttpFailureKind::StreamBroken, std::move(text)};
    if (code == CURLE_OPERATION_TIMEDOUT) return {HttpFailureKind::TimedOut, std::move(text)};
    return {HttpFailureKind::Transport, std::move(text)};
}

}  // namespace

void set_transfer_options(CURL* handle, const TransferSettings& settings, CurlSlist& connect_to) {
    // Keeps libcurl from using signals for time-outs, which would affect the whole process when
    // transfers run on several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent.data());
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.total_timeout.count()));
    // The proxy's own answer to CONNECT is not the reply.
    curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set_proxy_options(handle, settings.proxy);
    const auto& transport = settings.transport;
    for (const auto& entry : transport.connect_to) append_header(connect_to, entry);
    // The list is set only after all entries are appended, since libcurl stores the pointer to its
    // head.
    if (connect_to) curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connect_to.get());
    if (transport.ca_file) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, transport.ca_file->c_str());
        // With a CA file alone libcurl still trusts the system's certificate folder.
        curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    }
}

std::expected<TransferReply, HttpFailure> perform_transfer(CURL* handle, const TransferRequest& request,
                                                           const TransferSettings& settings, const BodyPolicy& policy) {
    curl_easy_reset(handle);
    CurlSlist connect_to;
    set_transfer_options(handle, settings, connect_to);
    curl_easy_setopt(handle, CURLOPT_URL, request.url.text.c_str());

    CurlSlist headers;
    BodyParts parts;
    if (request.bearer_token) append_header(headers, "Authorization: Bearer " + *request.bearer_token);
    if (request.method == HttpMethod::Post) {
        set_body(handle, request.body, parts, headers);
        // No waiting for "100 Continue" before a large body.
        append_header(headers, "Expect:");
    }
    if (headers) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

    ReplyReader reader(policy);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header_line);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &reader);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body_bytes);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reader);
    // Starts zeroed, so an empty first byte later means libcurl wrote no detail and the general
    // text of the code is used.
    char error_buffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);

    const CURLcode code = curl_easy_perform(handle);
    // The handle outlives this frame: it must keep no pointer into it (buffer, lists, form).
    curl_easy_reset(handle);
    // A callback that stops the transfer makes libcurl return a write error, so stop is looked at
    // before the code. TooLarge is set only when a cap exists, which makes reading byte_cap valid
    // here.
    if (reader.stop == Stop::TooLarge)
        return std::unexpected(HttpFailure{HttpFailureKind::BodyTooLarge,
                                           "reply body larger than " + std::to_string(*policy.byte_cap) + " bytes"});
    if (code != CURLE_OK && reader.stop == Stop::None) return std::unexpected(failure_of(code, error_buffer, reader));
    TransferReply reply;
    reply.status = reader.status;
    // A redirect hands over its target and leaves the body empty. After BodyNotWanted the other
    // branch runs and returns the status with an empty body.
    if (reader.stop == Stop::Redirect)
        reply.redirect_location = std::move(reader.location);
    else
        reply.body = std::move(reader.body);
    return reply;
}

}  // namespace lumacrest
