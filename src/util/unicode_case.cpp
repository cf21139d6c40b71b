#include "util/unicode_case.h"

#include "util/text.h"

#include <unicode/ucasemap.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

namespace lumacrest {

namespace {

struct CaseMapCloser {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// Opened once for the root locale (""; NULL would mean the process's default locale). Mapping
// through a const object is safe from any thread.
const UCaseMap* root_case_map() {
    static const std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCaseMap* opened = ucasemap_open("", 0, &status);
        if (U_FAILURE(status)) {
            ucasemap_close(opened);
            opened = nullptr;
        }
        return std::unique_ptr<UCaseMap, CaseMapCloser>(opened);
    }();
    return map.get();
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void append_ascii_lowercase(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    out.append(text);
    for (std::size_t i = start; i < out.size(); ++i) out[i] = ascii_lower(out[i]);
}

}  // namespace

void append_lowercase_unicode(std::string& out, std::string_view text) {
    // Many titles and names are ASCII only, and for ASCII the root mapping is exactly A-Z to a-z.
    // ICU counts in 32-bit lengths; no title or name comes near a text it could not take.
    const UCaseMap* map = root_case_map();
    constexpr std::size_t kLargest = std::numeric_limits<std::int32_t>::max() / 2;
    if (is_ascii(text) || !map || text.size() > kLargest) {
        append_ascii_lowercase(out, text);
        return;
    }
    const std::size_t start = out.size();
    // Lower-casing rarely grows a text; when it does, the first call says by how much.
    std::size_t capacity = text.size() + 8;
    for (int attempt = 0; attempt < 2; ++attempt) {
        out.resize(start + capacity);
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t length = ucasemap_utf8ToLower(map, out.data() + start, static_cast<std::int32_t>(capacity),
                                                         text.data(), static_cast<std::int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            capacity = static_cast<std::size_t>(length);
            continue;
        }
        if (U_FAILURE(status)) break;
        out.resize(start + static_cast<std::size_t>(length));
        return;
    }
    // Only an ICU without its data gets here; ASCII letters are still lowered.
    out.resize(start);
    append_ascii_lowercase(out, text);
}

std::string lowercase_unicode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_lowercase_unicode(out, text);
    return out;
}

}  // namespace lumacrest
