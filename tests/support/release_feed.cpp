/*
 * Builds the JSON document of a release feed and the fake replies that serve its package. The
 * replies set only the content type and the body or stream, and leave the other FakeReply fields
 * at their defaults.
 */
#include "support/release_feed.h"

namespace lumacrest::test {

std::string release_address(std::string_view path, std::string_view host) {
    return "https://" + std::string(host) + std::string(path);
}

nlohmann::ordered_json release_feed(const ReleaseAnnouncement& announcement) {
    nlohmann::ordered_json feed = {{"version", announcement.version}, {"notes", announcement.notes}};
    // Without a date the key is absent, not null.
    if (announcement.pub_date) feed["pub_date"] = *announcement.pub_date;
    feed["platforms"] = {
        {"linux-x86_64", {{"url", announcement.package_url}, {"signature", announcement.signature}}},
    };
    return feed;
}

FakeReply package_reply(std::string bytes) {
    FakeReply reply;
    reply.content_type = "application/gzip";
    reply.body = std::move(bytes);
    return reply;
}

FakeReply streamed_package_reply(std::vector<std::string> chunks, StreamedBody::Framing framing) {
    FakeReply reply;
    reply.content_type = "application/gzip";
    // The stream needs a StreamedBody in place before its chunks and framing can be filled in.
    reply.stream = StreamedBody{};
    reply.stream->chunks = std::move(chunks);
    reply.stream->framing = framing;
    return reply;
}

}  // namespace lumacrest::test
