/*
 * Pins the strict JSON parser and the typed readers by comparing exact failure texts and values.
 * Whole documents go through parse_strict_json, which must refuse repeated fields, numbers too
 * large for a double and anything but white space after the value. Single values go straight to
 * the read_json functions, built as Json or with the library's own Json::parse, so a reader's
 * range check is tested apart from the strict parser. The last test covers the other direction,
 * writing with json_dump.
 */
#include "util/json.h"

#include "support/json_results.h"

#include <gtest/gtest.h>

namespace lumacrest {
namespace {

using test::failure_of;

TEST(StrictJsonTest, RefusesWhatThePlainParserLetsThrough) {
    struct Case {
        const char* text;
        const char* failure;
    };
    // Fields are compared within one object only: in the third text the k holding 1 belongs to
    // another object, and the clash is between 2 and 3. A double ends near 1.8e308, so 1e999 and
    // -1e400 have no finite value.
    const Case cases[] = {
        {R"({"a":1,"a":2})", "duplicate field `a`"},
        {R"({"outer":{"k":1,"k":1}})", "duplicate field `k`"},
        {R"([{"k":1},{"k":2,"k":3}])", "duplicate field `k`"},
        {R"({"x":1e999})", "number out of range"},
        {"[-1e400]", "number out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failure_of(parse_strict_json(c.text)), c.failure);
    }
}

TEST(StrictJsonTest, SameKeyInSiblingObjectsIsFine) {
    const auto parsed = parse_strict_json(R"([{"k":1},{"k":2}])");
    ASSERT_READ_OK(parsed);
    EXPECT_EQ((*parsed)[1]["k"], 2);
}

TEST(StrictJsonTest, OnlyWhiteSpaceMayFollow) {
    struct Case {
        const char* text;
        bool parses;
    };
    // The empty text fails for another reason than the two above it: nothing follows a value, but
    // there is no value either.
    const Case cases[] = {
        {" {\"a\":1} \r\n\t", true},
        {R"({"a":1} x)", false},
        {R"({"a":1}{})", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_strict_json(c.text).has_value(), c.parses);
    }
}

TEST(StrictJsonTest, FieldReadersNameWhatTheyGot) {
    struct Case {
        const char* name;
        std::string got;
        const char* failure;
    };
    // The readers run while this table is built, before the loop starts. 4294967296 is 2^32, one
    // past the largest u32. For the list, the failure names the element that does not fit, not the
    // list.
    const Case cases[] = {
        {"string from integer", failure_of(read_json_string(Json(3))), "invalid type: integer `3`, expected a string"},
        {"string from null", failure_of(read_json_string(Json(nullptr))), "invalid type: null, expected a string"},
        {"boolean from string", failure_of(read_json_bool(Json("yes"))),
         R"(invalid type: string "yes", expected a boolean)"},
        {"string list with an integer", failure_of(read_json_string_list(Json::parse(R"(["a",1])"))),
         "invalid type: integer `1`, expected a string"},
        {"negative u32", failure_of(read_json_u32(Json(-1))), "invalid value: integer `-1`, expected u32"},
        {"u32 past its range", failure_of(read_json_u32(Json(4294967296LL))),
         "invalid value: integer `4294967296`, expected u32"},
        {"f64 from string", failure_of(read_json_f64(Json("1.5"))), R"(invalid type: string "1.5", expected f64)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.failure);
    }
}

// The library counts an unsigned number as an integer too: 2^63 must not come back negative.
TEST(StrictJsonTest, I64PastItsRangeIsRefused) {
    // Built from an unsigned constant here and parsed from text below, so both ways to the same
    // number, one past the largest i64, are covered.
    EXPECT_EQ(failure_of(read_json_i64(Json(9223372036854775808ULL))),
              "invalid value: integer `9223372036854775808`, expected i64");
    EXPECT_EQ(failure_of(read_json_i64(Json::parse("9223372036854775808"))),
              "invalid value: integer `9223372036854775808`, expected i64");
}

TEST(StrictJsonTest, FieldReadersTakeWhatFits) {
    const auto f64 = read_json_f64(Json(2));
    ASSERT_READ_OK(f64);
    EXPECT_EQ(*f64, 2.0);
    // The largest i64, and below it the largest u32: a range check that is off by one would refuse
    // them.
    const auto i64 = read_json_i64(Json::parse("9223372036854775807"));
    ASSERT_READ_OK(i64);
    EXPECT_EQ(*i64, 9223372036854775807LL);
    const auto u32 = read_json_u32(Json(4294967295LL));
    ASSERT_READ_OK(u32);
    EXPECT_EQ(*u32, 4294967295u);
    // Null is a successful read that holds no string, so the result and the optional inside it are
    // checked in turn. read_json_string refuses the same null.
    const auto missing = read_json_optional_string(Json(nullptr));
    ASSERT_READ_OK(missing);
    EXPECT_FALSE(missing->has_value());
}

TEST(StrictJsonTest, DumpReplacesBrokenUtf8) {
    // The byte FF cannot occur in UTF-8; it comes out as U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(json_dump(Json("a\xFF")), "\"a\xEF\xBF\xBD\"");
    OrderedJson o;
    // z goes in before a, so sorted output would fail here. The double must also keep its ".0" to
    // stay apart from an integer.
    o["z"] = 1;
    o["a"] = 2.0;
    EXPECT_EQ(json_dump(o), R"({"z":1,"a":2.0})");
}

}  // namespace
}  // namespace lumacrest
