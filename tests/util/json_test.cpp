#include "util/json.h"

#include <gtest/gtest.h>

namespace lumacrest {
namespace {

TEST(JsonRecordTest, CompleteRecordNeedsEveryPositionOfAnArray) {
    struct Case { const char* text; const char* error; };
    const Case cases[] = {
        {"[1,2,3]", nullptr},
        {R"({"a":1})", nullptr},
        {"[1,2]", "invalid length 2, expected struct R with 3 elements"},
        {"[]", "invalid length 0, expected struct R with 3 elements"},
        {"[1,2,3,4]", "invalid length 4, expected struct R with 3 elements"},
        {"1", "invalid type: integer `1`, expected struct R"},
    };
    for (const auto& c : cases) {
        const auto record = JsonRecord::from_complete(Json::parse(c.text), "R", 3);
        if (!c.error) {
            EXPECT_TRUE(record) << c.text;
            continue;
        }
        ASSERT_FALSE(record) << c.text;
        EXPECT_EQ(record.error(), c.error) << c.text;
    }
    // The plain form still lets trailing positions be left out.
    EXPECT_TRUE(JsonRecord::from(Json::parse("[1]"), "R", 3));
}

TEST(JsonRecordTest, OptionalTextIsStringOrNull) {
    EXPECT_EQ(json_dump(optional_text_json(std::nullopt)), "null");
    EXPECT_EQ(json_dump(optional_text_json(std::string())), R"("")");
    EXPECT_EQ(json_dump(optional_text_json("a\"b")), R"("a\"b")");
}

}  // namespace
}  // namespace lumacrest
