#include "error/studio_error.h"

#include "support/temp_dir.h"
#include "workspace/database.h"

#include <gtest/gtest.h>

namespace lumacrest {
namespace {

struct KindCase {
    ErrorKind kind;
    const char* code;
    const char* display;
};

TEST(StudioErrorTest, WireCodesAndDisplayTexts) {
    const KindCase cases[] = {
        {ErrorKind::ApiKeyMissing, "API_KEY_MISSING", "m"},
        {ErrorKind::InsufficientCredits, "INSUFFICIENT_CREDITS", "m"},
        {ErrorKind::ContentFiltered, "CONTENT_FILTERED", "m"},
        {ErrorKind::Validation, "VALIDATION_ERROR", "m"},
        {ErrorKind::NotFound, "NOT_FOUND", "m"},
        {ErrorKind::Network, "NETWORK_ERROR", "网络请求失败：m"},
        {ErrorKind::Storage, "STORAGE_ERROR", "本地存储读写异常：m"},
    };
    for (const auto& c : cases) {
        const StudioError e(c.kind, "m");
        EXPECT_EQ(e.wire_code(), c.code);
        EXPECT_EQ(e.to_string(), c.display);
        EXPECT_EQ(e.to_payload(), (ErrorPayload{c.code, c.display}));
    }
}

TEST(StudioErrorTest, PayloadIsExactlyCodeThenMessage) {
    EXPECT_EQ(StudioError::validation("名称不能为空").into_command_error(),
              R"({"code":"VALIDATION_ERROR","message":"名称不能为空"})");
    EXPECT_EQ(StudioError::storage("disk I/O error").into_command_error(),
              R"({"code":"STORAGE_ERROR","message":"本地存储读写异常：disk I/O error"})");
    EXPECT_EQ(StudioError::network("").to_string(), "网络请求失败：");
}

TEST(StudioErrorTest, PayloadNeverThrowsOnBrokenUtf8) {
    const StudioError e = StudioError::storage("bad \xFF byte");
    EXPECT_NO_THROW((void)e.into_command_error());
}

TEST(StudioErrorTest, DebugFormQuotesWithoutPrefix) {
    EXPECT_EQ(StudioError::storage("say \"hi\"").debug_string(), R"(Storage("say \"hi\""))");
    EXPECT_EQ(StudioError::not_found("x").debug_string(), R"(NotFound("x"))");
}

TEST(StudioErrorTest, HttpTimeoutGetsFixedText) {
    const auto timeout = StudioError::from_http_error(true, "Operation timed out after 12001 ms");
    EXPECT_EQ(timeout.kind(), ErrorKind::Network);
    EXPECT_EQ(timeout.to_string(), "网络请求失败：连接超时，请检查网络或代理设置");
    EXPECT_EQ(StudioError::from_http_error(false, "Could not resolve host").message(), "Could not resolve host");
}

TEST(StudioErrorTest, FileErrorCarriesOsText) {
    const auto e = StudioError::from_file_error(std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_EQ(e.kind(), ErrorKind::Storage);
    EXPECT_EQ(e.message(), "No such file or directory");
}

TEST(StudioErrorTest, DatabaseErrorCarriesLibraryText) {
    test::TempDir dir;
    auto conn = db::Connection::open((dir.path() / "t.sqlite3").string());
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->exec("CREATE TABLE t (id INTEGER PRIMARY KEY); INSERT INTO t VALUES (1);"));
    const auto dup = conn->exec("INSERT INTO t VALUES (1)");
    ASSERT_FALSE(dup);
    EXPECT_EQ(dup.error().kind(), ErrorKind::Storage);
    EXPECT_EQ(dup.error().to_string(), "本地存储读写异常：UNIQUE constraint failed: t.id");
}

}  // namespace
}  // namespace lumacrest
