#include "util/json.h"

#include <gtest/gtest.h>

namespace lumacrest {
namespace {

TEST(StrictJsonTest, RefusesWhatThePlainParserLetsThrough) {
    struct Case { const char* text; const char* error; };
    const Case cases[] = {
        {R"({"a":1,"a":2})", "duplicate field `a`"},
        {R"({"outer":{"k":1,"k":1}})", "duplicate field `k`"},
        {R"([{"k":1},{"k":2,"k":3}])", "duplicate field `k`"},
        {R"({"x":1e999})", "number out of range"},
        {"[-1e400]", "number out of range"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_strict_json(c.text);
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_EQ(parsed.error(), c.error) << c.text;
    }
}

TEST(StrictJsonTest, SameKeyInSiblingObjectsIsFine) {
    const auto parsed = parse_strict_json(R"([{"k":1},{"k":2}])");
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)[1]["k"], 2);
}

TEST(StrictJsonTest, OnlyWhiteSpaceMayFollow) {
    EXPECT_TRUE(parse_strict_json(" {\"a\":1} \r\n\t"));
    EXPECT_FALSE(parse_strict_json(R"({"a":1} x)"));
    EXPECT_FALSE(parse_strict_json(R"({"a":1}{})"));
    EXPECT_FALSE(parse_strict_json(""));
}

TEST(StrictJsonTest, FieldReadersNameWhatTheyGot) {
    EXPECT_EQ(read_json_string(Json(3)).error(), "invalid type: integer `3`, expected a string");
    EXPECT_EQ(read_json_string(Json(nullptr)).error(), "invalid type: null, expected a string");
    EXPECT_EQ(read_json_bool(Json("yes")).error(), R"(invalid type: string "yes", expected a boolean)");
    EXPECT_EQ(read_json_string_list(Json::parse(R"(["a",1])")).error(),
              "invalid type: integer `1`, expected a string");
    EXPECT_EQ(read_json_u32(Json(-1)).error(), "invalid value: integer `-1`, expected u32");
    EXPECT_EQ(read_json_u32(Json(4294967296LL)).error(), "invalid value: integer `4294967296`, expected u32");
    EXPECT_EQ(*read_json_f64(Json(2)), 2.0);
    EXPECT_FALSE(read_json_optional_string(Json(nullptr))->has_value());
}

TEST(StrictJsonTest, DumpReplacesBrokenUtf8) {
    EXPECT_EQ(json_dump(Json("a\xFF")), "\"a\xEF\xBF\xBD\"");
    OrderedJson o;
    o["z"] = 1;
    o["a"] = 2.0;
    EXPECT_EQ(json_dump(o), R"({"z":1,"a":2.0})");
}

}  // namespace
}  // namespace lumacrest
