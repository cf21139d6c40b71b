/*
 * Builds the JSON texts the page reads about a found update and its install. The three progress
 * texts share an "event" key that tells them apart.
 */
#include "shell/update_wire.h"

#include "util/json_writer.h"

namespace lumacrest {

std::string update_offer_reply(std::uint64_t rid, std::string_view current_version, const UpdateOffer& offer) {
    std::string json;
    JsonWriter(json)
        .begin_object()
        .key("rid")
        .value(rid)
        .key("currentVersion")
        .value(current_version)
        .key("version")
        .value(offer.version)
        .key("body")
        .value(offer.notes)
        .key("date")
        .value(offer.date)
        .end_object();
    return json;
}

std::string update_started_payload(std::optional<std::uint64_t> content_length) {
    std::string json;
    JsonWriter out(json);
    out.begin_object().key("event").value("Started").key("contentLength");
    // The key is already written, so a value must follow: a known length of 0 stays 0, and only an
    // unknown one becomes null.
    if (content_length)
        out.value(*content_length);
    else
        out.null();
    out.end_object();
    return json;
}

std::string update_chunk_payload(std::uint64_t chunk_length) {
    std::string json;
    JsonWriter(json).begin_object().key("event").value("Progress").key("chunkLength").value(chunk_length).end_object();
    return json;
}

// Nothing in this event varies, so a fixed text does.
std::string update_finished_payload() { return R"({"event":"Finished"})"; }

}  // namespace lumacrest
