// The writer must give exactly the library's compact dump of the same document: records are
// compared as text and the page reads them back.
#include "util/json_writer.h"

#include "support/assertions.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace lumacrest::test {
namespace {

std::string library_dump(const nlohmann::ordered_json& value) {
    // An indent of -1 gives the compact form, and false keeps letters outside ASCII as they are.
    // With the replace handler, bytes that are not UTF-8 turn into U+FFFD; the default handler
    // would throw on them.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string written(const std::string& text) {
    std::string out;
    // The writer appends to the string it is given, so the text is complete once the call returns.
    JsonWriter(out).value(text);
    return out;
}

std::string written(double number) {
    std::string out;
    JsonWriter(out).value(number);
    return out;
}

TEST(JsonWriter, TextsAreEscapedAsTheLibraryDoes) {
    struct Case {
        const char* name;
        std::string text;
    };
    // The expected text comes from the library at run time, so a case needs just its input. The
    // control characters are given with a length of 4, since the literal contains a NUL. From the
    // lone continuation byte on, the inputs are not valid UTF-8, and the two sides must also agree
    // on how many replacement characters each gets.
    const Case cases[] = {
        {"empty", ""},
        {"plain", "cover 封面 ✓"},
        {"quote and backslash", "a\"b\\c"},
        {"two-letter escapes", "\b\f\n\r\t"},
        {"other controls", std::string("\x01\x1f\x00z", 4)},
        {"delete is kept", "\x7f"},
        {"slash is kept", "a/b"},
        {"four-byte letter", "\xF0\x9F\x98\x80"},
        {"lone continuation byte", "a\x80z"},
        {"truncated sequence", "a\xE4\xB8"},
        {"overlong slash", "\xC0\xAF"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
        {"invalid lead byte", "\xFF\xFEok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(c.text), library_dump(c.text));
    }
}

TEST(JsonWriter, NumbersTakeTheLibraryForm) {
    // The values sit around the points where the library's form changes: 1e14 is written out with
    // ".0", 1e15 takes an exponent, and 60.0 keeps its ".0". The sign of -0.0 is kept. NaN and the
    // infinities have no JSON form and become null.
    const double doubles[] = {0.0,
                              -0.0,
                              60.0,
                              0.9,
                              -3.25,
                              123.456,
                              1e-5,
                              1e14,
                              1e15,
                              1e16,
                              123456789012345678.0,
                              1.0 / 3.0,
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::min(),
                              std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    for (const double d : doubles) {
        SCOPED_TRACE(d);
        EXPECT_EQ(written(d), library_dump(d));
    }
    // The two limits matter most: the smallest value has no positive counterpart in the type, so
    // negating it before writing the digits would overflow.
    const std::int64_t integers[] = {0, -1, 42, std::numeric_limits<std::int64_t>::min(),
                                     std::numeric_limits<std::int64_t>::max()};
    for (const auto i : integers) {
        SCOPED_TRACE(i);
        std::string out;
        JsonWriter(out).value(i);
        EXPECT_EQ(out, library_dump(i));
    }
    std::string out;
    // This value does not fit a signed 64-bit integer; written through one it would come out as
    // -1.
    JsonWriter(out).value(std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(out, "18446744073709551615");
}

TEST(JsonWriter, ContainersPlaceEveryComma) {
    std::string out;
    JsonWriter w(out);
    w.begin_object();
    w.key("a").value(true);
    // An empty container writes no comma inside, yet the key that follows it still needs one.
    w.key("empty").begin_object().end_object();
    // Expected as [1,[],null]. The nested array must count as an element of the outer one, or the
    // comma before null would be missing.
    w.key("list").begin_array().value(std::int64_t{1}).begin_array().end_array().null().end_array();
    w.key("texts").value(std::vector<std::string>{"x", "y"});
    w.key("none").value(std::optional<std::string>{});
    // The text is put in unchanged, but it still counts as the value of its key.
    w.key("raw").raw(R"({"k":[1]})");
    w.end_object();
    // The ordered type keeps keys as inserted, so these assignments must follow the order of the
    // writer's calls above.
    nlohmann::ordered_json expected;
    expected["a"] = true;
    expected["empty"] = nlohmann::ordered_json::object();
    expected["list"] = nlohmann::ordered_json::array({1, nlohmann::ordered_json::array(), nullptr});
    expected["texts"] = {"x", "y"};
    expected["none"] = nullptr;
    // The library reads a braced list of pairs that start with a string as an object, so this is
    // {"k":[1]}.
    expected["raw"] = {{"k", {1}}};
    EXPECT_EQ(out, library_dump(expected));
}

}  // namespace
}  // namespace lumacrest::test
