/*
 * Runs commands with JSON arguments and checks whether these become typed values or a refusal. Two
 * parameterized suites walk tables: a refusal row holds the exact text the caller must get, a
 * decoded row the answer that comes from behind the decoding step. Both parse the row's JSON text,
 * hand it to the fixture's call and compare the outcome. The plain tests after them cover what
 * does not fit a row: unknown keys, defaults, card positions read back from the reply, and bytes
 * posted beside the JSON.
 */
#include "app_fixture.h"

#include "support/case_names.h"
#include "support/json_results.h"
#include "support/image_fixtures.h"

#include <filesystem>

namespace lumacrest::test {
namespace {

// The key is that of the top-level argument, even when the fault lies deeper: a viewport without
// zoom is reported under viewport, with "missing field `zoom`" as the detail. The texts are
// compared whole, so a change of one character here fails the refusal rows together.
std::string args_error(std::string_view key, std::string_view command, std::string_view detail) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}

// An absent argument puts key and command into the text twice, once in the frame from args_error
// and once in the detail. For projectId of load_project the detail is "command load_project
// missing required key projectId". A field absent inside a record is worded differently, as
// "missing field", and goes through args_error directly.
std::string missing(std::string_view key, std::string_view command) {
    return args_error(key, command, "command " + std::string(command) + " missing required key " + std::string(key));
}

// One call that must be refused while its arguments are decoded. The arguments stay text so that a
// row can also hold something that is no object, such as a bare null.
struct RefusalCase {
    const char* name;
    std::string command;
    std::string args;  // JSON text
    // The plain text, before refused() turns it into the outcome that a caller receives.
    std::string refusal;
};

// Complete settings except for the theme. The refusal table uses them as they are, and
// KeysNoArgumentNamesAreIgnored adds a theme and has them saved, which shows that nothing else is
// lacking. Strings at namespace scope are built in the order of their definitions within a file,
// so this one is ready when kRefusals joins it into a row.
const std::string kSettingsWithoutTheme =
    R"({"proxyMode":"system","manualProxyUrl":"","autoExportEnabled":false,"autoExportDir":"","preferredRatios":[]})";

// Each kind with the ways it is refused. Nothing of the command runs, so no store or engine is
// touched.
const RefusalCase kRefusals[] = {
    // string
    {"StringAbsent", "load_project", "{}", missing("projectId", "load_project")},
    {"StringNull", "load_project", R"({"projectId":null})",
     args_error("projectId", "load_project", "invalid type: null, expected a string")},
    {"StringGivenANumber", "load_project", R"({"projectId":7})",
     args_error("projectId", "load_project", "invalid type: integer `7`, expected a string")},
    {"ArgumentsThatAreNoObject", "load_project", "null", missing("projectId", "load_project")},
    // optional string
    {"OptionalStringGivenANumber", "list_history_covers", R"({"aspectRatio":5})",
     args_error("aspectRatio", "list_history_covers", "invalid type: integer `5`, expected a string")},
    // optional number
    {"NumberGivenAsText", "create_generator_card",
     R"({"projectId":"p","workflowId":"w","posX":"80","initialParams":{}})",
     args_error("posX", "create_generator_card", R"(invalid type: string "80", expected f64)")},
    {"NumberGivenABoolean", "create_canvas_image_cards_from_paths",
     R"({"projectId":"p","paths":[],"startX":1,"startY":true})",
     args_error("startY", "create_canvas_image_cards_from_paths", "invalid type: boolean `true`, expected f64")},
    // boolean
    {"BooleanAbsent", "update_generator_card", R"({"cardId":"c","workflowId":"w","params":{}})",
     missing("markRatiosCustomized", "update_generator_card")},
    {"BooleanNull", "delete_template_group", R"({"groupId":"g","deleteTemplates":null})",
     args_error("deleteTemplates", "delete_template_group", "invalid type: null, expected a boolean")},
    {"BooleanGivenAsText", "delete_template_group", R"({"groupId":"g","deleteTemplates":"true"})",
     args_error("deleteTemplates", "delete_template_group", R"(invalid type: string "true", expected a boolean)")},
    // string list
    {"StringListAbsent", "import_dropped_templates_from_paths", R"({"groupId":"g"})",
     missing("paths", "import_dropped_templates_from_paths")},
    {"StringListGivenAString", "import_dropped_templates_from_paths", R"({"groupId":"g","paths":"a.png"})",
     args_error("paths", "import_dropped_templates_from_paths",
                R"(invalid type: string "a.png", expected a sequence)")},
    {"StringListHoldingANumber", "import_dropped_templates_from_paths", R"({"groupId":"g","paths":["a.png",1]})",
     args_error("paths", "import_dropped_templates_from_paths", "invalid type: integer `1`, expected a string")},
    // optional string list
    {"OptionalStringListGivenANumber", "pick_and_add_product_logo_dialog", R"({"keywords":3})",
     args_error("keywords", "pick_and_add_product_logo_dialog", "invalid type: integer `3`, expected a sequence")},
    // byte array
    {"BytesAbsent", "import_ad_hoc_image_bytes", "{}", missing("bytes", "import_ad_hoc_image_bytes")},
    {"BytesNull", "import_ad_hoc_image_bytes", R"({"bytes":null})",
     args_error("bytes", "import_ad_hoc_image_bytes", "invalid type: null, expected a sequence")},
    {"BytesGivenAString", "import_ad_hoc_image_bytes", R"({"bytes":"iVBORw0KGgo="})",
     args_error("bytes", "import_ad_hoc_image_bytes", R"(invalid type: string "iVBORw0KGgo=", expected a sequence)")},
    {"ByteAbove255", "import_ad_hoc_image_bytes", R"({"bytes":[0,255,256]})",
     args_error("bytes", "import_ad_hoc_image_bytes", "invalid value: integer `256`, expected u8")},
    {"ByteBelowZero", "import_ad_hoc_image_bytes", R"({"bytes":[-1]})",
     args_error("bytes", "import_ad_hoc_image_bytes", "invalid value: integer `-1`, expected u8")},
    {"ByteWithAFraction", "import_ad_hoc_image_bytes", R"({"bytes":[1.5]})",
     args_error("bytes", "import_ad_hoc_image_bytes", "invalid type: floating point `1.5`, expected u8")},
    {"ByteNull", "import_ad_hoc_image_bytes", R"({"bytes":[1,null]})",
     args_error("bytes", "import_ad_hoc_image_bytes", "invalid type: null, expected u8")},
    // records
    {"SettingsWithoutTheme", "save_app_settings", R"({"settings":)" + kSettingsWithoutTheme + "}",
     args_error("settings", "save_app_settings", "missing field `theme`")},
    {"SettingsNull", "save_app_settings", R"({"settings":null})",
     args_error("settings", "save_app_settings", "invalid type: null, expected struct AppSettings")},
    {"SettingsAbsent", "save_app_settings", "{}", missing("settings", "save_app_settings")},
    {"ProxyModeUnknown", "test_network_connectivity", R"({"network":{"proxyMode":"socks5"}})",
     args_error("network", "test_network_connectivity",
                "unknown variant `socks5`, expected one of `system`, `direct`, `manual`")},
    {"NetworkAbsent", "test_network_connectivity", "{}", missing("network", "test_network_connectivity")},
    {"ParamsGivenAList", "dispatch_generation_batch", R"({"generatorCardId":"c","workflowId":"w","params":"x"})",
     args_error("params", "dispatch_generation_batch",
                R"(invalid type: string "x", expected struct GeneratorCardParams)")},
    {"ParamsWithANullTitle", "update_generator_card",
     R"({"cardId":"c","workflowId":"w","params":{"mainTitle":null},"markRatiosCustomized":true})",
     args_error("params", "update_generator_card", "invalid type: null, expected a string")},
    {"ViewportWithoutZoom", "save_canvas_layout", R"({"projectId":"p","viewport":{"x":1,"y":2},"positions":[]})",
     args_error("viewport", "save_canvas_layout", "missing field `zoom`")},
    {"PositionsAbsent", "save_canvas_layout", R"({"projectId":"p"})", missing("positions", "save_canvas_layout")},
    {"PositionGivenAsText", "save_canvas_layout",
     R"({"projectId":"p","positions":[{"id":"a","nodeKind":"generator","posX":"80","posY":1}]})",
     args_error("positions", "save_canvas_layout", R"(invalid type: string "80", expected f64)")},
    {"PositionWithoutKind", "save_canvas_layout", R"({"projectId":"p","positions":[{"id":"a","posX":1,"posY":1}]})",
     args_error("positions", "save_canvas_layout", "missing field `nodeKind`")},
    // only the first bad argument, in table order
    {"FirstOfTwoBad", "rename_project", R"({"projectId":1,"name":2})",
     args_error("projectId", "rename_project", "invalid type: integer `1`, expected a string")},
    {"FirstOfTwoBadWhenTheFirstIsAbsent", "rename_project", R"({"name":2})", missing("projectId", "rename_project")},
    {"BadLaterArgumentAfterGoodOnes", "import_product_logo_bytes", R"({"name":"n","keywords":[],"bytes":[300]})",
     args_error("bytes", "import_product_logo_bytes", "invalid value: integer `300`, expected u8")},
    // an asynchronous command is refused by its worker
    {"AsynchronousArgumentAbsent", "dispatch_generation_batch", "{}",
     missing("generatorCardId", "dispatch_generation_batch")},
    {"AsynchronousFlagGivenAsText", "pick_and_add_persona_dialog", R"({"makeDefault":"yes"})",
     args_error("makeDefault", "pick_and_add_persona_dialog", R"(invalid type: string "yes", expected a boolean)")},
};

// AppTest already brings the gtest base class, so only the parameter interface is added;
// TestWithParam would bring in a second ::testing::Test.
class ArgumentRefusals : public AppTest, public ::testing::WithParamInterface<RefusalCase> {};

// Compares the whole refusal, so the row also fixes which argument is blamed when several are bad.
// In FirstOfTwoBad both projectId and name are numbers, and the text must speak of projectId
// alone.
TEST_P(ArgumentRefusals, AnswerThePlainText) {
    const auto& c = GetParam();
    auto args = parse_strict_json(c.args);
    // Stops at a typing error in the row itself; without it the next lines would dereference a
    // failed parse.
    ASSERT_READ_OK(args);
    // Taken before the call so that a body which ran after all and added or removed a project
    // would show in the second count.
    const std::int64_t projects_before = query_int(*store, "SELECT COUNT(*) FROM projects");
    const CallAnswer answer = call(c.command, *args);
    // A refused command still counts as found, which separates a bad argument from a command name
    // that does not exist.
    EXPECT_TRUE(answer.found);
    EXPECT_EQ(answer.outcome, refused(c.refusal));
    EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM projects"), projects_before);
}

// A new row in kRefusals becomes a test without further code. gtest requires the names it gets
// from case_name to be unique within the suite and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(EveryKind, ArgumentRefusals, ::testing::ValuesIn(kRefusals), case_name);

// One call whose arguments must be accepted. A failure can be the expected outcome too, provided
// it comes from a later step: startX 100 and startY -2.5 both pass as numbers, and then the empty
// path list gives the VALIDATION_ERROR.
struct DecodedCase {
    const char* name;
    std::string command;
    std::string args;  // JSON text
    // The success flag with the JSON text of the reply or of the failure, compared as a pair.
    CommandOutcome outcome;
};

// Arguments that fit: the body runs, and its own answer shows that decoding passed.
const DecodedCase kDecoded[] = {
    {"OptionalStringsAbsent", "list_history_covers", "{}", {true, "[]"}},
    {"OptionalStringsNull",
     "list_history_covers",
     R"({"aspectRatio":null,"projectId":null,"searchQuery":null})",
     {true, "[]"}},
    {"NumbersIntegerAndFloat", "create_canvas_image_cards_from_paths",
     R"({"projectId":"p","paths":[],"startX":100,"startY":-2.5})",
     failed_with("VALIDATION_ERROR", "未检测到可导入的 PNG / JPG / WebP 图片文件")},
    {"StringListEmpty", "import_dropped_templates_from_paths", R"({"groupId":"g","paths":[]})",
     failed_with("VALIDATION_ERROR", "未检测到可保存的 PNG / JPG / WebP 封面模板图片")},
    // Headless, the dialog command reaches the missing window only after its arguments.
    {"OptionalStringListAbsent", "pick_and_add_product_logo_dialog", "{}",
     refused("invalid args `app` for command `pick_and_add_product_logo_dialog`: the studio's window is not "
             "available")},
};

// A suite of its own, since a parameterized fixture has one parameter type and these rows carry an
// outcome instead of a refusal text.
class DecodedArguments : public AppTest, public ::testing::WithParamInterface<DecodedCase> {};

// A wrongly refused argument would answer with a text naming that argument, which equals none of
// the expected outcomes. The dialog row does expect an "invalid args" text, but one that names app
// and not keywords, so the absent keywords had been accepted by then.
TEST_P(DecodedArguments, ReachTheCommandsBody) {
    const auto& c = GetParam();
    auto args = parse_strict_json(c.args);
    ASSERT_READ_OK(args);
    EXPECT_EQ(call(c.command, *args).outcome, c.outcome);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, DecodedArguments, ::testing::ValuesIn(kDecoded), case_name);

// Cases that need data from the store, posted bytes or several calls in a row.
class ArgumentDecoding : public AppTest {};

// Extra keys are passed over at the top level and inside a record alike. The posX given here is
// text, which create_generator_card refuses, but load_project takes no such argument and so does
// not look at it.
TEST_F(ArgumentDecoding, KeysNoArgumentNamesAreIgnored) {
    // The test creates no project itself; front() relies on the one the store already holds when
    // the test starts.
    const auto projects = store->list_projects();
    ASSERT_OK(projects);
    const Json loaded = reply("load_project", {{"projectId", projects->front().id}, {"extra", 1}, {"posX", "x"}});
    EXPECT_EQ(loaded["project"]["id"], projects->front().id);

    // The theme has to be put back first. Without it the command would be refused for the missing
    // field, and the test would say nothing about the unknown setting.
    Json settings = parse_strict_json(kSettingsWithoutTheme).value();
    settings["theme"] = "dark";
    settings["unknownSetting"] = {1, 2};
    const Json saved = reply("save_app_settings", {{"settings", settings}});
    EXPECT_EQ(saved["theme"], "dark");
}

// For an optional number, absent and null mean the same, and neither is an error. The reply shows
// it through the position of the card.
TEST_F(ArgumentDecoding, AnOptionalNumberAbsentOrNullIsNone) {
    const auto project = store->create_project("坐标");
    ASSERT_OK(project);
    // Holds no coordinates, so that each call below differs from the others in its position keys
    // alone.
    const Json base = {{"projectId", project->project.id},
                       {"workflowId", "viral_cover_recreate_v1"},
                       {"initialParams", Json::object()}};
    // A position counts only when both coordinates are given; the store then places the card
    // itself, 80 from the left.
    for (const Json& position : {Json::object(), Json{{"posX", nullptr}, {"posY", nullptr}},
                                 Json{{"posX", 500}, {"posY", nullptr}}, Json{{"posY", 500}}}) {
        // A fresh copy per round; updating base itself would carry the posX of one round into the
        // next.
        Json args = base;
        args.update(position);
        const Json card = reply("create_generator_card", args);
        // In the third round posX is 500 and posY null, and the answer is still 80: half a
        // position is dropped, not completed. The position is printed on failure because the loop
        // gives no other hint of the round.
        EXPECT_EQ(card["posX"], 80.0) << position.dump();
    }
    // The counterpart with both coordinates given, one as an integer and one as a fraction. Both
    // values have an exact binary form, so comparing them with == is sound.
    Json args = base;
    args.update(Json{{"posX", 1200}, {"posY", 612.5}});
    const Json placed = reply("create_generator_card", args);
    EXPECT_EQ(placed["posX"], 1200.0);
    EXPECT_EQ(placed["posY"], 612.5);
}

// Sends a single key of the params and expects the other fields to equal those of a
// default-constructed GeneratorCardParams. Absent is not the same as null here:
// update_generator_card refuses a null mainTitle, as the ParamsWithANullTitle row shows.
TEST_F(ArgumentDecoding, ParamsTakeTheirDefaultsForEveryKeyNotGiven) {
    const auto project = store->create_project("参数");
    ASSERT_OK(project);
    const Json card = reply("create_generator_card", {{"projectId", project->project.id},
                                                      {"workflowId", "cover_retitle_rebg_v1"},
                                                      {"initialParams", {{"mainTitle", "x"}}}});
    // Starting from the struct's own defaults keeps the test valid when a default changes.
    GeneratorCardParams expected;
    expected.main_title = "x";
    // The expected params are written as text and parsed again, so both sides have passed through
    // Json and list their keys in the same sorted order. Comparing dumps is also stricter than
    // comparing values, for 1 and 1.0 are equal as numbers but differ as text.
    EXPECT_EQ(card["params"].dump(), parse_strict_json(to_json_text(expected)).value().dump());
}

// Bytes handed over as the third argument of call take the place of the bytes key. The last round
// is the telling one: 1, 2, 3 is a valid byte array, so reading the key would go wrong without a
// refusal, and the comparison with the file is what would reveal it.
TEST_F(ArgumentDecoding, PostedBytesStandForTheBytesArgument) {
    const Bytes png = make_png(20, 20);
    // The JSON key is not read when the bytes were posted, not even a value that would be refused.
    for (const Json& args : {Json::object(), Json{{"bytes", 256}}, Json{{"bytes", {1, 2, 3}}}}) {
        // The same image is sent in each round, so the expected file content does not depend on
        // the JSON beside it.
        const CallAnswer answer = call("import_ad_hoc_image_bytes", args, png);
        ASSERT_TRUE(answer.outcome.ok) << answer.outcome.json;
        // The reply is a JSON string with the path of the stored file, hence the parse before it
        // can be used as a path.
        const std::string stored = parse_strict_json(answer.outcome.json).value().get<std::string>();
        // Wrapping the image in a Result lets a failed read count as a mismatch, with no need to
        // dereference it first.
        EXPECT_EQ(read_file_bytes(stored), Result<Bytes>(png)) << args.dump();
        EXPECT_EQ(std::filesystem::path(stored).parent_path(), root() / "uploads");
    }
}

// The other way in: nothing is posted, and the image travels as a JSON array of numbers from 0 to
// 255. The file must equal the input byte for byte, so the import keeps the image as it came and
// does not encode it anew.
TEST_F(ArgumentDecoding, BytesAsAJsonArrayAreTheImage) {
    const Bytes png = make_png(16, 16);
    const CallAnswer answer = call("import_ad_hoc_image_bytes", {{"bytes", png}});
    ASSERT_TRUE(answer.outcome.ok) << answer.outcome.json;
    const std::string stored = parse_strict_json(answer.outcome.json).value().get<std::string>();
    EXPECT_EQ(read_file_bytes(stored), Result<Bytes>(png));
}

// Posting valid bytes does not move them to the front of the decoding order. The absent projectId
// is still the argument that gets reported, as it would be with the bytes in the JSON.
TEST_F(ArgumentDecoding, PostedBytesStillComeAfterTheArgumentsBeforeThem) {
    const CallAnswer answer = call("create_canvas_image_card_from_bytes", {{"title", "t"}}, make_png(16, 16));
    EXPECT_EQ(answer.outcome, refused(missing("projectId", "create_canvas_image_card_from_bytes")));
}

}  // namespace
}  // namespace lumacrest::test
