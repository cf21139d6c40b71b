/*
 * Feeds hand-written bodies to read_service_envelope and parse_reply_json and checks what comes
 * out. A body that parses gives an envelope even if it is an array, number or text; fields that
 * are absent or of the wrong type are then replaced by the HTTP status or the caller's fallback
 * message. Bodies that are not JSON, or that nest too deeply, fail with a short error text
 * instead.
 */
#include "kie/service_envelope.h"

#include "support/json_results.h"
#include "util/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace lumacrest::test {
namespace {

// A depth of 2 gives "[[]]": the innermost empty array counts as a level.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A depth of 2 gives {"a":{"a":1}}; the number at the bottom adds no level of its own.
std::string nested_objects(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
    text += "1";
    text += std::string(depth, '}');
    return text;
}

TEST(ServiceEnvelopeTest, ResponseCodeIsTheBodysIntegerElseTheHttpStatus) {
    struct Case {
        const char* name;
        std::string body;
        std::int64_t code;
    };
    // Each row is read with HTTP status 404, so an expected 404 means that the body's code was not
    // taken. The type decides, not the value: 200.0 and 2e2 both equal 200 but are floats.
    // 9223372036854775808 is one above the largest signed value, and taking it as signed would
    // turn it negative.
    const Case cases[] = {
        {"integer code", R"({"code":200})", 200},
        {"negative code", R"({"code":-7})", -7},
        {"largest i64", R"({"code":9223372036854775807})", 9223372036854775807},
        {"smallest i64", R"({"code":-9223372036854775808})", std::numeric_limits<std::int64_t>::min()},
        {"absent", R"({"msg":"x"})", 404},
        {"null", R"({"code":null})", 404},
        {"float", R"({"code":200.0})", 404},
        {"exponent form is a float", R"({"code":2e2})", 404},
        {"fraction", R"({"code":200.5})", 404},
        {"string", R"({"code":"200"})", 404},
        {"boolean", R"({"code":true})", 404},
        {"u64 above i64 max", R"({"code":9223372036854775808})", 404},
        {"beyond 64 bits", R"({"code":18446744073709551616})", 404},
        {"body is an array", R"([{"code":200}])", 404},
        {"body is a number", "200", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto envelope = read_service_envelope(404, c.body, "fallback");
        ASSERT_READ_OK(envelope);
        EXPECT_EQ(envelope->response_code, c.code);
    }
}

TEST(ServiceEnvelopeTest, ResponseMessageIsTheBodysTextElseTheFallback) {
    struct Case {
        const char* name;
        std::string body;
        std::string message;
    };
    // Only a text replaces the fallback, and an empty one is still a text, so it must not be
    // mistaken for a missing message.
    const Case cases[] = {
        {"text", R"({"msg":"任务不存在"})", "任务不存在"},
        {"empty text is a text", R"({"msg":""})", ""},
        {"escapes decoded", R"({"msg":"a\nb\u00e9"})", "a\nb\u00e9"},
        {"missing", R"({"code":1})", "查询失败"},
        {"null", R"({"msg":null})", "查询失败"},
        {"number", R"({"msg":42})", "查询失败"},
        {"object", R"({"msg":{"text":"x"}})", "查询失败"},
        {"body is a text", R"("msg")", "查询失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto envelope = read_service_envelope(200, c.body, "查询失败");
        ASSERT_READ_OK(envelope);
        EXPECT_EQ(envelope->response_message, c.message);
    }
}

TEST(ServiceEnvelopeTest, DataIsFoundOnlyInAnObject) {
    // A null member and a missing one stay distinct: the first gives a pointer to a null value,
    // the second a null pointer.
    const auto with_null = read_service_envelope(200, R"({"data":null})", "");
    ASSERT_READ_OK(with_null);
    ASSERT_NE(with_null->data(), nullptr);
    EXPECT_TRUE(with_null->data()->is_null());

    // The last two bodies contain the word data as an array element and as a bare text, neither of
    // which is a member.
    for (const char* body : {R"({"code":200})", R"(["data"])", R"("data")"}) {
        SCOPED_TRACE(body);
        const auto envelope = read_service_envelope(200, body, "");
        ASSERT_READ_OK(envelope);
        EXPECT_EQ(envelope->data(), nullptr);
    }
}

TEST(ServiceEnvelopeTest, KeyGivenTwiceKeepsItsLastValue) {
    // A reply is never lost to a repeated key.
    const auto repeated = parse_reply_json(R"({"code":500,"code":200})");
    ASSERT_READ_OK(repeated);
    EXPECT_EQ((*repeated)["code"], 200);
}

TEST(ServiceEnvelopeTest, BodiesThatAreNotJsonFailWithAShortValidText) {
    struct Case {
        const char* name;
        std::string body;
    };
    // 6 << 20 is 6,291,456 bytes of text whose closing quote never comes, so an error that quoted
    // the token would be megabytes long.
    const std::string long_unterminated = "{\"msg\":\"" + std::string(6 << 20, 'x');
    const Case cases[] = {
        {"empty", ""},
        {"html page", "<html><body>502 Bad Gateway</body></html>"},
        {"trailing garbage", R"({"code":200} x)"},
        {"two documents", R"({} {})"},
        {"invalid utf-8 in a text", "{\"msg\":\"\xff\xfe\"}"},
        {"overlong utf-8 in a text", "{\"msg\":\"\xc0\xaf\"}"},
        {"invalid utf-8 outside a text", "{\"msg\":1\x80}"},
        {"lone surrogate escape", R"({"msg":"\ud800"})"},
        {"unterminated text of 6 MiB", long_unterminated},
        {"number beyond a double", R"({"data":1e999})"},
        {"number of 6 MiB digits", "{\"data\":" + std::string(6 << 20, '9') + "}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_reply_json(c.body);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_FALSE(parsed.error().empty());
        // The reader's text never echoes the body: no stray bytes, no megabytes.
        EXPECT_TRUE(is_valid_utf8(parsed.error())) << parsed.error();
        EXPECT_LT(parsed.error().size(), 300u) << parsed.error();
    }
}

TEST(ServiceEnvelopeTest, NestingIsLimitedBeforeParsing) {
    struct Case {
        const char* name;
        std::string body;
        bool parses;
    };
    // The limit itself still parses and one level more does not. The rows with 100,000 levels are
    // deep enough to endanger the stack of a recursive parser, which is why depth has to be
    // settled first.
    const Case cases[] = {
        {"arrays at the limit", nested_arrays(kMaxReplyJsonDepth), true},
        {"objects at the limit", nested_objects(kMaxReplyJsonDepth), true},
        {"arrays one past the limit", nested_arrays(kMaxReplyJsonDepth + 1), false},
        {"100,000 arrays", nested_arrays(100'000), false},
        {"100,000 objects", nested_objects(100'000), false},
        {"100,000 unclosed arrays", std::string(100'000, '['), false},
        {"brackets inside a text do not count", "\"" + std::string(100'000, '[') + "\"", true},
        {"escaped quote keeps the text open", R"(["\"[[[[[[[[[[[[[[[[[[[[[[[["])", true},
        {"closing brackets never go below zero", std::string(1000, ']') + nested_arrays(kMaxReplyJsonDepth + 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_reply_json(c.body);
        EXPECT_EQ(parsed.has_value(), c.parses) << failure_of(parsed);
        // The message is checked only for rejected bodies that open with a square bracket and
        // exceed 1024 bytes. One level past the limit is 513 pairs, or 1026 bytes, and just
        // qualifies; the row of objects and the one led by closing brackets are checked for
        // failure alone.
        if (!c.parses && c.body.front() == '[' && c.body.size() > 2 * kMaxReplyJsonDepth) {
            EXPECT_EQ(failure_of(parsed), "nesting too deep: more than 512 levels");
        }
    }
}

TEST(ServiceEnvelopeTest, ReadsABodyOfSeveralMebibytes) {
    const std::string message(5 << 20, 'm');
    std::string body = R"({"code":200,"msg":")" + message + R"(","data":[)";
    for (int i = 0; i < 100'000; ++i) body += R"({"k":1},)";
    // Each of the 100,000 objects leaves a comma behind it, so a final null completes the array
    // and brings it to 100,001 elements.
    body += "null]}";
    const auto envelope = read_service_envelope(200, body, "");
    ASSERT_READ_OK(envelope);
    EXPECT_EQ(envelope->response_message, message);
    EXPECT_EQ(envelope->data()->size(), 100'001u);
}

}  // namespace
}  // namespace lumacrest::test
