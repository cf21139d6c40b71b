#include "kie/upload_naming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest::test {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(UploadCacheKey, IsTheDigestOfTheKeyDigestAndTheContentDigest) {
    // Reference values computed apart from this code (Python's hashlib over the 79-byte message).
    struct Case {
        const char* name;
        std::string api_key;
        std::string content;
        std::string key;
    };
    const Case cases[] = {
        {"plain key", "sk-abc", "hello", "617dac5a6db17376959ae1b2cdb1d6ad868cc2afa5b5c314118eba252df188ee"},
        {"key trimmed of Unicode white space", "\u3000 sk-abc\n\t", "hello",
         "617dac5a6db17376959ae1b2cdb1d6ad868cc2afa5b5c314118eba252df188ee"},
        {"key of multi-byte characters", "密钥", "hello",
         "19a3e5b110407c91636f46598725f285df48af7a08dae1431e3e90693d291dcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compute_upload_cache_key(c.api_key, bytes_of(c.content)), c.key);
    }
}

TEST(UploadCacheKey, AnotherKeyOrAnotherContentIsAnotherEntry) {
    const std::string key = compute_upload_cache_key("sk-abc", bytes_of("hello"));
    EXPECT_NE(compute_upload_cache_key("sk-abd", bytes_of("hello")), key);
    EXPECT_NE(compute_upload_cache_key("sk-abc", bytes_of("hellp")), key);
    // The key is never part of the entry's name.
    EXPECT_EQ(key.find("sk-abc"), std::string::npos);
}

TEST(UploadFileName, IsSixteenHexDigitsOfTheContentAndTheDetectedExtension) {
    EXPECT_EQ(upload_file_name(bytes_of("hello"), "jpg"), "lc_2cf24dba5fb0a30e.jpg");
    EXPECT_EQ(upload_file_name(bytes_of(""), "webp"), "lc_e3b0c44298fc1c14.webp");
}

TEST(UploadMimeType, FollowsTheExtension) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"jpg", "image/jpeg"}, {"webp", "image/webp"}, {"png", "image/png"}, {"gif", "image/png"}, {"", "image/png"},
    };
    for (const auto& [extension, mime] : cases) EXPECT_EQ(upload_mime_type(extension), mime) << extension;
}

}  // namespace
}  // namespace lumacrest::test
