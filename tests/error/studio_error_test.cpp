/*
 * Pins the forms a StudioError takes (wire code, display text, JSON payload, debug string) and how
 * HTTP and OS failures are turned into one. The last test runs the TRY macro over a counter
 * object, so a double evaluation, or a step run after a failure, shows up as a wrong count.
 */
#include "error/studio_error.h"

#include "error/result.h"
#include "support/assertions.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace lumacrest {
namespace {

TEST(StudioErrorTest, EveryKindHasItsWireCodeDisplayTextAndName) {
    struct Case {
        ErrorKind kind;
        const char* code;
        const char* display;
        const char* name;
    };
    const Case cases[] = {
        {ErrorKind::ApiKeyMissing, "API_KEY_MISSING", "m", "ApiKeyMissing"},
        {ErrorKind::InsufficientCredits, "INSUFFICIENT_CREDITS", "m", "InsufficientCredits"},
        {ErrorKind::ContentFiltered, "CONTENT_FILTERED", "m", "ContentFiltered"},
        {ErrorKind::Validation, "VALIDATION_ERROR", "m", "Validation"},
        {ErrorKind::NotFound, "NOT_FOUND", "m", "NotFound"},
        {ErrorKind::Network, "NETWORK_ERROR", "网络请求失败：m", "Network"},
        {ErrorKind::Storage, "STORAGE_ERROR", "本地存储读写异常：m", "Storage"},
    };
    // The message is "m" in each row, so the display column shows which kinds add a prefix:
    // Network and Storage do, the other five do not. The payload carries that display text, not
    // the bare message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const StudioError e(c.kind, "m");
        EXPECT_EQ(e.wire_code(), c.code);
        EXPECT_EQ(e.to_string(), c.display);
        EXPECT_EQ(e.to_payload(), (ErrorPayload{c.code, c.display}));
        EXPECT_EQ(kind_name(c.kind), c.name);
    }
}

TEST(StudioErrorTest, PayloadIsExactlyCodeThenMessage) {
    // Compared as a whole string, so the key order, the lack of blanks and the unescaped Chinese
    // text are all part of the contract.
    EXPECT_EQ(StudioError::validation("名称不能为空").into_command_error(),
              R"({"code":"VALIDATION_ERROR","message":"名称不能为空"})");
    EXPECT_EQ(StudioError::storage("disk I/O error").into_command_error(),
              R"({"code":"STORAGE_ERROR","message":"本地存储读写异常：disk I/O error"})");
    EXPECT_EQ(StudioError::network("").to_string(), "网络请求失败：");
}

TEST(StudioErrorTest, PayloadNeverThrowsOnBrokenUtf8) {
    // The byte 0xFF cannot occur in UTF-8, so a strict JSON writer would throw on this message.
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
    // The timeout flag discards the text passed in; with false, the text is kept as the message.
    EXPECT_EQ(timeout.to_string(), "网络请求失败：连接超时，请检查网络或代理设置");
    EXPECT_EQ(StudioError::from_http_error(false, "Could not resolve host").message(), "Could not resolve host");
}

TEST(StudioErrorTest, FileErrorsCarryOsText) {
    const auto from_code = StudioError::from_file_error(std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_EQ(from_code, StudioError::storage("No such file or directory"));
    EXPECT_EQ(StudioError::from_errno(EACCES), StudioError::storage("Permission denied"));
}

// Counts how often the expression under TRY is evaluated.
struct Calls {
    int count = 0;
    Result<int> value(int v) {
        ++count;
        return v;
    }
    Result<int> failure() {
        ++count;
        return fail(StudioError::not_found("gone"));
    }
    Result<void> done() {
        ++count;
        return {};
    }
};

Result<int> add_one(Calls& calls, bool succeed) {
    // The choice sits inside TRY, so a macro that expanded its argument twice would raise the
    // count twice.
    const int v = TRY(succeed ? calls.value(41) : calls.failure());
    TRY(calls.done());
    return v + 1;
}

TEST(TryTest, YieldsTheValueOrReturnsTheErrorUnchanged) {
    Calls ok;
    const auto answer = add_one(ok, true);
    ASSERT_OK(answer);
    EXPECT_EQ(*answer, 42);
    // value() and done() each count once, and 41 + 1 gives the 42 above.
    EXPECT_EQ(ok.count, 2);

    Calls failing;
    const auto failed = add_one(failing, false);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), StudioError::not_found("gone"));
    EXPECT_EQ(failing.count, 1);  // evaluated once, and nothing after it ran
}

}  // namespace
}  // namespace lumacrest
