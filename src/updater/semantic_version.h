#pragma once

// Release versions as semantic versions: MAJOR.MINOR.PATCH, an optional pre-release after "-" and
// optional build metadata after "+". Releases are ordered by precedence, in which build metadata
// takes no part.

#include "error/result.h"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    // The dot-separated identifiers after "-"; empty for a normal release.
    std::vector<std::string> pre_release;
    // The dot-separated identifiers after "+"; empty when there is none.
    std::vector<std::string> build;

    // The canonical text, without a leading "v": "1.2.0-rc.1+linux". It holds only ASCII letters,
    // digits, ".", "-" and "+", so it is safe as a single path component.
    std::string text() const;

    bool operator==(const SemanticVersion&) const = default;
};

// Reads "1.2.3", "1.0.0-beta.2", "1.0.0+20240101" and the same with a leading "v". Numbers carry no
// leading zeros (build metadata excepted), identifiers are non-empty runs of [0-9A-Za-z-], and
// nothing else may surround the version. A failure is Validation naming the text.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

// Precedence: the three numbers, then a release above any of its pre-releases, then the
// pre-release identifiers one by one (numeric ones compared as numbers and below alphanumeric
// ones, which compare as ASCII), a longer list above its prefix. Build metadata is ignored, so two
// versions that differ only there are equivalent.
std::strong_ordering compare_precedence(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace lumacrest
