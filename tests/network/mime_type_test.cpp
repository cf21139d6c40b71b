#include "network/mime_type.h"

#include <gtest/gtest.h>

namespace lumacrest {
namespace {

TEST(MimeTypeTest, TypeSlashSubtypeWithOptionalParameters) {
    for (const char* good :
         {"image/png", "image/jpeg", "application/json", "image/svg+xml", "text/plain; charset=utf-8",
          "text/plain;charset=\"utf-8\"", "multipart/form-data; boundary=abc; x=\"a\\\"b\""})
        EXPECT_TRUE(check_mime_type(good)) << good;
    for (const char* bad :
         {"", "image", "image/", "/png", "image/ png", "image /png", "image/png;", "image/png; charset",
          "image/png\r\nX-Injected: 1", "image/png\n", "text/plain; a=\"open", "im@ge/png", "image/png/x"})
        EXPECT_FALSE(check_mime_type(bad)) << bad;
}

TEST(MimeTypeTest, FailureNamesTheType) {
    EXPECT_EQ(check_mime_type("image/ png").error(), "invalid MIME type: image/ png");
}

}  // namespace
}  // namespace lumacrest
