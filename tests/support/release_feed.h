#pragma once

#include "support/fake_https_service.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest::test {

// The test host that serves the release feeds and packages of the update tests.
inline constexpr std::string_view kReleaseHost = "updates.kie.test";

// "https://{host}{path}".
std::string release_address(std::string_view path, std::string_view host = kReleaseHost);

// What a release feed announces: a version with its notes and date, and the package of this
// platform with its signature (in the feed's form, signature_setting of the .minisig text).
struct ReleaseAnnouncement {
    std::string version;
    std::string package_url;
    std::string signature;
    std::string notes = "修复若干问题";
    std::optional<std::string> pub_date = "2025-02-01T08:00:00Z";
};

// The feed document for the announcement, its package under "linux-x86_64".
nlohmann::ordered_json release_feed(const ReleaseAnnouncement& announcement);

// A release package as its host serves it (application/gzip): the bytes in one body, or the
// chunks streamed with the framing.
FakeReply package_reply(std::string bytes);
FakeReply streamed_package_reply(std::vector<std::string> chunks, StreamedBody::Framing framing);

}  // namespace lumacrest::test
