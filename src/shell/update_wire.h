#pragma once

// What the page reads of the self-update: the reply of a check that found an update, and the
// progress events of its install.

#include "updater/updater.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumacrest {

inline constexpr std::string_view kUpdateProgressEvent = "lumacrest://update-progress";

// {"rid", "currentVersion", "version", "body", "date": text or null}
std::string update_offer_reply(std::uint64_t rid, std::string_view current_version, const UpdateOffer& offer);

// {"event":"Started","contentLength": n or null}, {"event":"Progress","chunkLength": n},
// {"event":"Finished"}
std::string update_started_payload(std::optional<std::uint64_t> content_length);
std::string update_chunk_payload(std::uint64_t chunk_length);
std::string update_finished_payload();

}  // namespace lumacrest
