#pragma once

// The release feed: one JSON document at an address ending in "/latest.json" that names the newest
// release and, per platform, where its package is and the package's signature.
//
//   {"version": "0.2.0", "notes": "...", "pub_date": "2025-01-31T08:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://.../lumacrest-0.2.0.tar.gz", "signature": "..."}}}

#include "error/result.h"
#include "updater/semantic_version.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumacrest {

// The platform whose package this build installs.
inline constexpr std::string_view kUpdatePlatform = "linux-x86_64";

struct ReleaseAsset {
    std::string url;
    // The Base64 text of the package's minisign signature file, as the feed gives it.
    std::string signature;
};

struct ReleaseFeed {
    SemanticVersion version;
    // The release notes; "" when the feed gives none.
    std::string notes;
    // The publication date as the feed writes it; none when it gives none.
    std::optional<std::string> pub_date;
    // The package of kUpdatePlatform.
    ReleaseAsset asset;
};

// Reads the feed strictly: one JSON object without repeated keys; "version" a semantic version;
// "notes" and "pub_date" texts or null or absent; "platforms" an object whose entry for the
// platform is an object with non-empty "url" and "signature" texts. Other keys and other platforms
// are left alone. A failure is Validation with a short Chinese text.
Result<ReleaseFeed> parse_release_feed(std::string_view text, std::string_view platform = kUpdatePlatform);

}  // namespace lumacrest
