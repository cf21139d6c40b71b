/*
 * Checks how a record given as a JSON array is measured against its number of fields, and how an
 * optional text is written. A complete record needs all positions of the array, while the plain
 * form accepts a shorter one.
 */
#include "util/json.h"

#include "support/json_results.h"

#include <gtest/gtest.h>

namespace lumacrest {
namespace {

using test::failure_of;
using test::kNoFailure;

TEST(JsonRecordTest, CompleteRecordNeedsEveryPositionOfAnArray) {
    struct Case {
        const char* text;
        std::string_view failure;
    };
    // The count applies to arrays only: an object with the single key "a" passes here, although
    // the record has three fields.
    const Case cases[] = {
        {"[1,2,3]", kNoFailure},
        {R"({"a":1})", kNoFailure},
        {"[1,2]", "invalid length 2, expected struct R with 3 elements"},
        {"[]", "invalid length 0, expected struct R with 3 elements"},
        {"[1,2,3,4]", "invalid length 4, expected struct R with 3 elements"},
        {"1", "invalid type: integer `1`, expected struct R"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failure_of(JsonRecord::from_complete(Json::parse(c.text), "R", 3)), c.failure);
    }
    // The plain form still lets trailing positions be left out.
    EXPECT_READ_OK(JsonRecord::from(Json::parse("[1]"), "R", 3));
}

TEST(JsonRecordTest, OptionalTextIsStringOrNull) {
    EXPECT_EQ(json_dump(optional_text_json(std::nullopt)), "null");
    // An empty text is a value and is written as "", so it stays distinct from null.
    EXPECT_EQ(json_dump(optional_text_json(std::string())), R"("")");
    EXPECT_EQ(json_dump(optional_text_json("a\"b")), R"("a\"b")");
}

}  // namespace
}  // namespace lumacrest
