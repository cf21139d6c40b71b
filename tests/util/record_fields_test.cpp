// The field-table machinery on a small record of its own, so each rule shows without the
// studio's records around it.
#include "util/record_fields.h"

#include "support/json_results.h"

namespace lumacrest {

// The defaults of size and tags differ from zero and empty, so a test can tell a field that kept
// its default from one that was cleared.
struct Sample {
    std::string name;
    std::optional<std::string> note;
    double size = 1.5;
    bool done = false;
    std::vector<std::string> tags = {"t"};
    bool operator==(const Sample&) const = default;
};

// A codec of its own: the number is written and read as a text.
struct TextNumberCodec {
    // The cast drops the fraction, so 7 is written as "7"; to_string on the double itself would
    // give "7.000000".
    static void write(JsonWriter& out, double v) { out.value(std::to_string(static_cast<int>(v))); }
    static JsonResult<double> from_json(const Json& v) {
        // A value that is not a string leaves here with the reader's own error, which is why
        // "size":3 is reported as an integer where a string was expected.
        const auto text = TRY(read_json_string(v));
        return std::stod(text);
    }
};

template <>
struct RecordFields<Sample> {
    static constexpr std::string_view name = "Sample";
    // The order of this table does three jobs: the order of written keys, the position of each
    // field in an array, and which error is reported first. The optional fields come last, so an
    // array may stop after the required ones.
    static constexpr std::tuple fields{
        field("name", &Sample::name),
        field("note", &Sample::note),
        optional_field<TextNumberCodec>("size", &Sample::size),
        optional_field("done", &Sample::done),
        optional_field("tags", &Sample::tags),
    };
};

struct Outer {
    Sample inner;
    std::vector<Sample> more;
    bool operator==(const Outer&) const = default;
};

template <>
struct RecordFields<Outer> {
    static constexpr std::string_view name = "Outer";
    // The inner record and the list elements need no codec here, because Sample has a table of its
    // own. That table must be declared before this one is used.
    static constexpr std::tuple fields{field("inner", &Outer::inner), optional_field("more", &Outer::more)};
};

namespace test {
namespace {

TEST(RecordFields, WritesEveryKeyInTableOrder) {
    // Differs from the defaults in size, done and tags, so the output shows the values of the
    // object and not those of the type.
    Sample s{"a", std::nullopt, 7, true, {}};
    // An empty note is written as null and empty tags as [], so no key is left out.
    EXPECT_EQ(to_json_text(s), R"({"name":"a","note":null,"size":"7","done":true,"tags":[]})");
    EXPECT_EQ(to_json_text(Outer{s, {s}}),
              R"({"inner":{"name":"a","note":null,"size":"7","done":true,"tags":[]},"more":[)"
              R"({"name":"a","note":null,"size":"7","done":true,"tags":[]}]})");
    EXPECT_EQ(to_json_text(std::vector<Sample>{}), "[]");
}

TEST(RecordFields, ReadsByKeyOrPosition) {
    struct Case {
        const char* name;
        const char* text;
        Sample expected;
    };
    // The first object has its keys in the opposite order to the table, which does not matter for
    // objects. For arrays the length decides: two positions fill name and note and leave the other
    // three at their defaults, five fill everything.
    const Case cases[] = {
        {"object with only the required keys", R"({"note":null,"name":"n"})", {"n", std::nullopt, 1.5, false, {"t"}}},
        {"unknown keys are skipped", R"({"name":"n","note":"x","other":[1]})", {"n", "x", 1.5, false, {"t"}}},
        {"every key", R"({"name":"n","note":"x","size":"3","done":true,"tags":["a"]})", {"n", "x", 3, true, {"a"}}},
        {"array of the required fields", R"(["n",null])", {"n", std::nullopt, 1.5, false, {"t"}}},
        {"full array", R"(["n","x","4",true,[]])", {"n", "x", 4, true, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = read_record_text<Sample>(c.text);
        // The error is read only if there is one, since a successful result has none to give.
        EXPECT_EQ(read, JsonResult<Sample>(c.expected)) << (read ? "" : read.error());
    }
}

TEST(RecordFields, AnswersTheFirstFailureInTableOrder) {
    struct Case {
        const char* name;
        const char* text;
        const char* error;
    };
    // In the case where the earlier field decides, "done" comes first in the text but "name" first
    // in the table, so the error is about name. The array bounds are 2 and 5: one element is too
    // few, six are too many, and both messages name the full count of 5.
    const Case cases[] = {
        {"missing required key", R"({"note":null})", "missing field `name`"},
        {"wrong type", R"({"name":1,"note":null})", "invalid type: integer `1`, expected a string"},
        {"earlier field decides", R"({"done":"no","name":1})", "invalid type: integer `1`, expected a string"},
        {"optional field of wrong type", R"({"name":"n","note":null,"done":"no"})",
         R"(invalid type: string "no", expected a boolean)"},
        {"own codec", R"({"name":"n","note":null,"size":3})", "invalid type: integer `3`, expected a string"},
        {"array too short", R"(["n"])", "invalid length 1, expected struct Sample with 5 elements"},
        {"array too long", R"(["n",null,"1",true,[],6])", "invalid length 6, expected struct Sample with 5 elements"},
        {"not a record", "3", "invalid type: integer `3`, expected struct Sample"},
        {"duplicate key", R"({"name":"a","name":"b","note":null})", "duplicate field `name`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure_of(read_record_text<Sample>(c.text)), c.error);
    }
}

TEST(RecordFields, NestedRecordsAreReadWithTheirOwnRules) {
    const auto outer = read_record_text<Outer>(R"({"inner":{"name":"n","note":null}})");
    ASSERT_READ_OK(outer);
    // The default values of Sample apply inside Outer as well: size, done and tags were not in the
    // text.
    EXPECT_EQ(outer->inner, (Sample{"n", std::nullopt, 1.5, false, {"t"}}));
    // The inner object also lacks note, but name stands earlier in its table, so its wrong type is
    // what gets reported, with no mention of the outer record.
    EXPECT_EQ(failure_of(read_record_text<Outer>(R"({"inner":{"name":2}})")),
              "invalid type: integer `2`, expected a string");
}

}  // namespace
}  // namespace test
}  // namespace lumacrest
