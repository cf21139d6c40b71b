/*
 * Pins the JSON text that workspace records are read from and written to. Reading goes through
 * read_record_text or read_record and gives a result that holds either the record or an error;
 * writing goes through to_json_text, where key order is part of the expectation. Most tests are
 * tables that pair an input with a value or an error, and the loop picks its check by whether the
 * error pointer is set. The two sample card builders serve both the single-record tests and the
 * snapshot test, so changing a sample changes several expected strings.
 */
#include "support/assertions.h"
#include "workspace/records/canvas_records.h"
#include "workspace/records/generator_card_params.h"
#include "workspace/records/library_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace lumacrest {
namespace {

// The 20 keys in the order the writer must give them. The generator card and batch expectations
// splice this text in as their nested params, so a changed default or a moved key breaks those
// tests as well.
constexpr const char* kDefaultParamsText =
    R"({"refImageSource":"","refTemplateTitle":null,"personaImagePath":null,"faceMode":"keep_pose_swap_face",)"
    R"("titleMode":"ai_headline","mainTitle":"","subTitle":"","extraPrompt":"","customLogoPaths":[],)"
    R"("excludedAutoLogoIds":[],"selectedLogoIds":[],"titleStyle":"follow_template",)"
    R"("subjectPopFx":"keep_original","replaceBgEnabled":false,"replaceBgMode":"image","bgImagePath":null,)"
    R"("bgPromptText":"","modelId":"gpt-image-2-6/sunburst-image-to-image","qualityTier":"2K",)"
    R"("aspectRatios":["3:4"]})";

// ---- Generator card parameters ----

TEST(GeneratorCardParamsTest, EmptyObjectIsTheDefaultsWrittenInFull) {
    // An empty object is a successful read: a missing key takes the member's default rather than
    // failing, unlike the viewport and position records further down.
    const auto p = read_record_text<GeneratorCardParams>("{}");
    ASSERT_TRUE(p) << p.error();
    // Comparing with a value-initialised record ties the reader's defaults to the struct's own,
    // and the next check ties both to the written text.
    EXPECT_EQ(*p, GeneratorCardParams{});
    EXPECT_EQ(to_json_text(*p), kDefaultParamsText);
}

// Lenient here means that unknown keys are skipped, missing keys keep their defaults and keys
// match by exact case, so "MainTitle" is just an unknown key. A wrong type, a null for a plain
// string or list, and a repeated key still fail the whole read.
TEST(GeneratorCardParamsTest, ReadsLenientlyAndRefusesWrongTypes) {
    using Edit = std::function<void(GeneratorCardParams&)>;
    // An error case leaves `expected` as an empty std::function, which throws if it is called, so
    // the loop must look at `error` first.
    struct Case {
        const char* text;
        Edit expected;      // applied to the defaults; ignored when `error` is set
        const char* error;  // nullptr: the read must succeed
    };
    // Three members accept null and read it as absent: refTemplateTitle, personaImagePath and
    // bgImagePath. Values are not checked against a known set, so "Clean_Base" is stored as
    // spelled. An array is read by position and may be shorter than 20, with the rest left at
    // defaults, but 21 elements are refused by length.
    const Case cases[] = {
        {R"({"mainTitle":"新品","unknownKey":[1,2]})", [](auto& p) { p.main_title = "新品"; }, nullptr},
        {R"({"MainTitle":"x"})", [](auto&) {}, nullptr},
        {R"({"refTemplateTitle":null,"personaImagePath":null,"bgImagePath":null})", [](auto&) {}, nullptr},
        {R"({"refTemplateTitle":"","bgImagePath":"/b.png"})",
         [](auto& p) {
             // An empty string is a present value and must stay distinct from null;
             // compute_title_snapshot gives different titles for the two.
             p.ref_template_title = "";
             p.bg_image_path = "/b.png";
         },
         nullptr},
        {R"({"aspectRatios":[]})", [](auto& p) { p.aspect_ratios.clear(); }, nullptr},
        {R"({"aspectRatios":["16:9","3:4"],"replaceBgEnabled":true})",
         [](auto& p) {
             p.aspect_ratios = {"16:9", "3:4"};
             p.replace_bg_enabled = true;
         },
         nullptr},
        {R"({"titleMode":"Clean_Base"})", [](auto& p) { p.title_mode = "Clean_Base"; }, nullptr},
        {R"(["src.png",null,"/p.jpg"])",
         [](auto& p) {
             // Position 0 is refImageSource, position 1 is refTemplateTitle, whose null means
             // absent, and position 2 is personaImagePath. The 17 positions after them are not
             // given and keep their defaults.
             p.ref_image_source = "src.png";
             p.persona_image_path = "/p.jpg";
         },
         nullptr},
        {"[]", [](auto&) {}, nullptr},
        {"  {}\n", [](auto&) {}, nullptr},
        {R"({"mainTitle":null})", {}, "invalid type: null, expected a string"},
        {R"({"modelId":3})", {}, "invalid type: integer `3`, expected a string"},
        {R"({"subTitle":true})", {}, "invalid type: boolean `true`, expected a string"},
        {R"({"aspectRatios":"3:4"})", {}, R"(invalid type: string "3:4", expected a sequence)"},
        {R"({"aspectRatios":null})", {}, "invalid type: null, expected a sequence"},
        {R"({"selectedLogoIds":["a",null]})", {}, "invalid type: null, expected a string"},
        {R"({"replaceBgEnabled":"false"})", {}, R"(invalid type: string "false", expected a boolean)"},
        {R"({"replaceBgEnabled":0})", {}, "invalid type: integer `0`, expected a boolean"},
        {R"({"bgImagePath":1.5})", {}, "invalid type: floating point `1.5`, expected a string"},
        {R"({"mainTitle":"a","mainTitle":"b"})", {}, "duplicate field `mainTitle`"},
        {R"([null])", {}, "invalid type: null, expected a string"},
        {R"([1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21])",
         {},
         "invalid length 21, expected struct GeneratorCardParams with 20 elements"},
        {R"("params")", {}, R"(invalid type: string "params", expected struct GeneratorCardParams)"},
        {"null", {}, "invalid type: null, expected struct GeneratorCardParams"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto p = read_record_text<GeneratorCardParams>(c.text);
        if (c.error) {
            // Comparing whole results checks in one step that the read failed and that the error
            // text matches exactly.
            EXPECT_EQ(p, JsonResult<GeneratorCardParams>(json_fail(c.error)));
            continue;
        }
        // Starting from the defaults and applying the edit means that a case also proves the
        // members it does not name were left alone.
        GeneratorCardParams expected;
        c.expected(expected);
        EXPECT_EQ(p, JsonResult<GeneratorCardParams>(expected));
    }
}

// Values chosen to strain the writer and reader: quotes, backslashes, control characters, text
// outside ASCII, outer spaces and empty strings. The optional members are set here, so their
// non-null form is covered too.
GeneratorCardParams awkward_params() {
    GeneratorCardParams p;
    p.ref_image_source = "/builtin/templates/a.png";
    p.ref_template_title = "模板 \"一\"";
    p.persona_image_path = "C:\\portraits\\me.png";
    p.title_mode = "clean_base";
    p.main_title = "say \"hi\" \\ now\n第二行\t\x01";
    p.sub_title = "  spaced  ";
    p.extra_prompt = "😀 emoji";
    // The empty second entry must survive as an element; dropping blanks would shorten the list.
    p.custom_logo_paths = {"/a.png", ""};
    p.excluded_auto_logo_ids = {"logo_1"};
    p.selected_logo_ids = {"logo_2", "logo_3"};
    p.subject_pop_fx = "dual_rim_light";
    p.replace_bg_enabled = true;
    p.replace_bg_mode = "prompt";
    p.bg_image_path = "/bg.png";
    p.bg_prompt_text = "海边";
    p.model_id = "kling-4-0/image";
    p.quality_tier = "4K";
    // The default is one entry, "3:4", so an empty list shows that a written [] is not turned back
    // into the default on reading.
    p.aspect_ratios = {};
    return p;
}

TEST(GeneratorCardParamsTest, EveryMemberSurvivesBothForms) {
    const auto p = awkward_params();
    const auto text = to_json_text(p);
    EXPECT_NE(text.find(R"("mainTitle":"say \"hi\" \\ now\n第二行\t\u0001")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("aspectRatios":[])"), std::string::npos) << text;

    const auto by_key = read_record_text<GeneratorCardParams>(text);
    ASSERT_TRUE(by_key) << by_key.error();
    EXPECT_EQ(*by_key, p);

    // The array form takes the same values by position.
    Json by_position = Json::array();
    // The array form depends on declaration order, which the writer follows in its keys. Losing
    // that order here would put values under the wrong members.
    const auto by_key_json = OrderedJson::parse(text);  // keeps the key order
    // Dumping and parsing again carries a value from the ordered JSON type to the one read_record
    // takes.
    for (const auto& value : by_key_json) by_position.push_back(Json::parse(value.dump()));
    // Fewer values would still be accepted, because short arrays are filled up with defaults, so
    // the count is checked before the read.
    ASSERT_EQ(by_position.size(), 20u);
    const auto from_array = read_record<GeneratorCardParams>(by_position);
    ASSERT_TRUE(from_array) << from_array.error();
    EXPECT_EQ(*from_array, p);
}

// from_stored_or_default returns plain parameters, not a result, so a failure can't be seen by the
// caller. The inputs fail in different ways: no JSON, a null string, a key repeated even though it
// is unknown, a wrong type at position 0, and text after the value.
TEST(GeneratorCardParamsTest, UnreadableStoredTextGivesTheDefaults) {
    for (const char* text : {"", "not json", R"({"mainTitle":null})", R"({"a":1,"a":1})", "[1]", R"({} x)"})
        EXPECT_EQ(GeneratorCardParams::from_stored_or_default(text), GeneratorCardParams{}) << text;
    // The counterpart to the loop: readable text must be used. "1K" differs from the default "2K",
    // so falling back would be noticed.
    EXPECT_EQ(GeneratorCardParams::from_stored_or_default(R"({"qualityTier":"1K"})").quality_tier, "1K");
}

// The title is chosen in steps. With the mode exactly "clean_base", a template title that is not
// blank gets the suffix, and otherwise a fixed text is used. In other modes the trimmed main title
// wins, then the template title as it stands, then a fixed fallback.
TEST(GeneratorCardParamsTest, TitleSnapshot) {
    struct Case {
        const char* title_mode;
        const char* main_title;
        std::optional<std::string> template_title;
        const char* expected;
    };
    // Trimming covers the ideographic space U+3000 and the no-break space U+00A0. The template
    // title is tested for blankness but never trimmed: " 爆款 " keeps both spaces before the suffix.
    // Outside "clean_base" even an empty or blank template title is returned, and the fixed
    // fallback needs it to be absent.
    const Case cases[] = {
        {"clean_base", "主标题", std::nullopt, "无字纯净封面底图"},
        {"clean_base", "主标题", "  \u3000", "无字纯净封面底图"},
        {"clean_base", "", " 爆款 ", " 爆款 _无字底图"},
        {"ai_headline", "  主标题\u3000", "模板", "主标题"},
        {"ai_headline", " \t", std::nullopt, "Lumacrest封面"},
        {"ai_headline", "", "", ""},
        {"ai_headline", "\u00a0", "  ", "  "},
        {"ai_headline", "", "模板", "模板"},
        {"CLEAN_BASE", "", "模板", "模板"},
        {"something", "标题", std::nullopt, "标题"},
    };
    for (const auto& c : cases) {
        GeneratorCardParams p;
        p.title_mode = c.title_mode;
        p.main_title = c.main_title;
        p.ref_template_title = c.template_title;
        SCOPED_TRACE(std::string(c.title_mode) + " / " + c.main_title);
        EXPECT_EQ(compute_title_snapshot(p), c.expected);
    }
}

// ---- Canvas and ledger records ----

TEST(CanvasViewportTest, ReadsStoredText) {
    // Empty `expected` stands for failure here, because a viewport read has no successful outcome
    // without a value.
    struct Case {
        const char* text;
        std::optional<CanvasViewport> expected;
        const char* error;  // checked when set; nullptr with no value means "fails with the parser's text"
    };
    // Unlike the card parameters, a viewport has no optional keys: leaving out zoom is an error
    // although the struct has a default for it, and an array must have exactly 3 elements.
    // Whitespace around the value is fine, but other text after it is not. Repeated keys are
    // refused even inside the value of a skipped key, as with "k" under "extra".
    const Case cases[] = {
        {R"({"x":1,"y":2,"zoom":1,"extra":true})", CanvasViewport{1, 2, 1}, nullptr},
        {"[1,2,0.5]", CanvasViewport{1, 2, 0.5}, nullptr},
        {" {\"zoom\":0.25,\"y\":-7.5,\"x\":1e3}\r\n\t", CanvasViewport{1000, -7.5, 0.25}, nullptr},
        {R"({"x":1,"y":2})", std::nullopt, "missing field `zoom`"},
        {R"({"x":1,"y":2,"zoom":1} x)", std::nullopt, nullptr},
        {R"({"x":1,"y":2,"zoom":1}{})", std::nullopt, nullptr},
        {R"({"x":1,"x":2,"y":2,"zoom":1})", std::nullopt, "duplicate field `x`"},
        {R"({"x":1,"y":2,"zoom":1,"extra":{"k":1,"k":2}})", std::nullopt, "duplicate field `k`"},
        {R"({"x":"1","y":2,"zoom":1})", std::nullopt, R"(invalid type: string "1", expected f64)"},
        {R"({"x":null,"y":2,"zoom":1})", std::nullopt, "invalid type: null, expected f64"},
        {R"({"x":1,"y":2,"zoom":1e999})", std::nullopt, "number out of range"},
        {"[1,2]", std::nullopt, "invalid length 2, expected struct CanvasViewport with 3 elements"},
        {"[1,2,3,4]", std::nullopt, "invalid length 4, expected struct CanvasViewport with 3 elements"},
        {"[1,true,3]", std::nullopt, "invalid type: boolean `true`, expected f64"},
        {"60", std::nullopt, "invalid type: integer `60`, expected struct CanvasViewport"},
        {"", std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = read_record_text<CanvasViewport>(c.text);
        if (c.expected) {
            EXPECT_EQ(v, JsonResult<CanvasViewport>(*c.expected));
            continue;
        }
        EXPECT_FALSE(v.has_value());
        // EXPECT_FALSE does not end the test, so `!v` keeps error() from being called on a result
        // that unexpectedly holds a value.
        if (c.error && !v) {
            EXPECT_EQ(v.error(), c.error);
        }
    }
}

TEST(CanvasViewportTest, WritesNumbersWithAFractionAndReadsThemBack) {
    // Whole numbers must be written with ".0", so the text shows a floating-point field even for
    // 60.
    EXPECT_EQ(to_json_text(CanvasViewport{}), R"({"x":60.0,"y":60.0,"zoom":0.9})");
    EXPECT_EQ(to_json_text(CanvasViewport{-3, 0, 2}), R"({"x":-3.0,"y":0.0,"zoom":2.0})");
    // Extremes for the number writer: a very small and a very large exponent, a negative zero, and
    // 0.30000000000000004, which needs 17 significant digits to read back as the same double.
    const CanvasViewport values[] = {{}, {0.1, -12345.678, 1e-7}, {1e300, -0.0, 0.30000000000000004}};
    for (const auto& v : values) {
        const auto back = read_record_text<CanvasViewport>(to_json_text(v));
        // The assertion must stop the test here, since the next line dereferences the result.
        ASSERT_TRUE(back) << to_json_text(v);
        EXPECT_EQ(*back, v) << to_json_text(v);
    }
}

// A missing viewport and a null one both mean that no viewport was sent, which is a success. A
// viewport that is present but malformed must fail and not pass for an absent one.
TEST(CanvasLayoutArgumentsTest, ViewportArgument) {
    struct Case {
        const char* args;
        // With `error` null, an empty value here means a successful read that found no viewport,
        // so `error` alone tells success from failure.
        std::optional<CanvasViewport> expected;
        const char* error;  // nullptr: the read succeeds
    };
    const Case cases[] = {
        {"{}", std::nullopt, nullptr},
        {R"({"viewport":null,"positions":[]})", std::nullopt, nullptr},
        {R"({"viewport":{"x":1,"y":2,"zoom":3}})", CanvasViewport{1, 2, 3}, nullptr},
        {R"({"viewport":[4,5,0.5]})", CanvasViewport{4, 5, 0.5}, nullptr},
        {R"({"viewport":"60,60,0.9"})", std::nullopt,
         R"(invalid type: string "60,60,0.9", expected struct CanvasViewport)"},
        {R"({"viewport":false})", std::nullopt, "invalid type: boolean `false`, expected struct CanvasViewport"},
        {R"({"viewport":{"x":1}})", std::nullopt, "missing field `y`"},
        {R"({"viewport":[1,2]})", std::nullopt, "invalid length 2, expected struct CanvasViewport with 3 elements"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // This reader takes the whole argument object and looks up "viewport" itself, whereas
        // read_positions_argument below is handed the list directly.
        const auto v = read_optional_viewport_argument(Json::parse(c.args));
        if (c.error) {
            EXPECT_EQ(v, JsonResult<std::optional<CanvasViewport>>(json_fail(c.error)));
            continue;
        }
        EXPECT_EQ(v, JsonResult<std::optional<CanvasViewport>>(c.expected));
    }
}

// The list is read whole or not at all: a sound first patch followed by one without nodeKind
// yields just the error. Object and array patches may be mixed in one list, and unknown keys such
// as "extra" are skipped.
TEST(CanvasLayoutArgumentsTest, PositionsArgument) {
    struct Case {
        const char* value;
        std::vector<NodePositionPatch> expected;
        const char* error;  // nullptr: the read succeeds
    };
    // The "sticker" case shows that the reader does not check node kinds, so code that uses the
    // patches can't count on a known kind. A null list is an error here, unlike a null viewport.
    const Case cases[] = {
        {"[]", {}, nullptr},
        {R"([{"id":"gen_1","nodeKind":"generator","posX":1,"posY":2.5,"extra":null},["res_1","result",-3,4]])",
         {{"gen_1", "generator", 1, 2.5}, {"res_1", "result", -3, 4}},
         nullptr},
        {R"([{"id":"x","nodeKind":"sticker","posX":0,"posY":0}])", {{"x", "sticker", 0, 0}}, nullptr},
        {R"({"id":"x","nodeKind":"image","posX":0,"posY":0})", {}, "invalid type: map, expected a sequence"},
        {"null", {}, "invalid type: null, expected a sequence"},
        {R"([{"id":"a","nodeKind":"image","posX":0,"posY":0},{"id":"b","posX":0,"posY":0}])",
         {},
         "missing field `nodeKind`"},
        {R"([{"id":7,"nodeKind":"image","posX":0,"posY":0}])", {}, "invalid type: integer `7`, expected a string"},
        {R"([{"id":"a","nodeKind":"image","posX":"0","posY":0}])", {}, R"(invalid type: string "0", expected f64)"},
        {R"([["a","image",1]])", {}, "invalid length 3, expected struct NodePositionPatch with 4 elements"},
        {R"([["a","image",1,2,3]])", {}, "invalid length 5, expected struct NodePositionPatch with 4 elements"},
        {R"([1])", {}, "invalid type: integer `1`, expected struct NodePositionPatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto patches = read_positions_argument(Json::parse(c.value));
        if (c.error) {
            EXPECT_EQ(patches, JsonResult<std::vector<NodePositionPatch>>(json_fail(c.error)));
            continue;
        }
        EXPECT_EQ(patches, JsonResult<std::vector<NodePositionPatch>>(c.expected));
    }
}

// Params and the source result card are left unset, so this card writes kDefaultParamsText and a
// null sourceResultCardId.
GeneratorCard sample_generator_card() {
    GeneratorCard g;
    g.id = "gen_1";
    g.project_id = "proj_1";
    g.workflow_id = "viral_cover_recreate_v1";
    g.pos_x = 60;
    g.pos_y = 80.5;
    g.created_at = 100;
    g.updated_at = 200;
    return g;
}

// The six optional members from task_id to error_message stay empty, so the tests can check first
// their null form and then their filled form.
ResultCard sample_result_card() {
    ResultCard r;
    r.id = "res_1";
    r.job_id = "job_1";
    r.project_id = "proj_1";
    r.batch_id = "batch_1";
    r.batch_index = 2;
    r.generator_card_id = "gen_1";
    r.aspect_ratio = "3:4";
    r.title_snapshot = "标题";
    r.pos_x = 520;
    r.pos_y = -40.25;
    r.attempt_seq = 3;
    r.revision = 7;
    r.status = "queued";
    r.created_at = 100;
    r.updated_at = 200;
    return r;
}

TEST(CanvasRecordsTest, WritesEveryKeyInOrder) {
    // The largest unsigned 64-bit count must come out as 18446744073709551615; passing it through
    // a signed integer or a double would change it. The negative time shows that stamps are
    // signed.
    CanvasProjectSummary summary{"proj_1", "新项目", 2, std::numeric_limits<std::uint64_t>::max(), -5, 1700000000};
    EXPECT_EQ(to_json_text(summary),
              R"({"id":"proj_1","name":"新项目","generatorCount":2,"resultCount":18446744073709551615,)"
              R"("createdAt":-5,"updatedAt":1700000000})");

    auto card = sample_generator_card();
    EXPECT_EQ(to_json_text(card),
              std::string(R"({"id":"gen_1","projectId":"proj_1","workflowId":"viral_cover_recreate_v1",)"
                          R"("sourceResultCardId":null,"posX":60.0,"posY":80.5,"params":)") +
                  kDefaultParamsText + R"(,"createdAt":100,"updatedAt":200})");
    // The first text had null for this key; setting it must replace the null with a quoted id.
    card.source_result_card_id = "res_9";
    EXPECT_NE(to_json_text(card).find(R"("sourceResultCardId":"res_9")"), std::string::npos);

    GenerationBatch batch;
    batch.id = "batch_1";
    batch.project_id = "proj_1";
    batch.generator_card_id = "gen_1";
    batch.workflow_id = "viral_cover_recreate_v1";
    batch.requires_persona = false;
    batch.batch_index = 3;
    batch.quality_tier = "2K";
    batch.bound_model = "gpt-image-2-6/sunburst-image-to-image";
    batch.resolution = "2K";
    // A real newline and real quotes go in, and the raw string below expects them as the
    // two-character escapes \n and \".
    batch.prompt_snapshot = "line 1\nline \"2\"";
    batch.created_at = 9;
    EXPECT_EQ(to_json_text(batch),
              std::string(R"({"id":"batch_1","projectId":"proj_1","generatorCardId":"gen_1",)"
                          R"("workflowId":"viral_cover_recreate_v1","requiresPersona":false,"batchIndex":3,)"
                          R"("qualityTier":"2K","boundModel":"gpt-image-2-6/sunburst-image-to-image",)"
                          R"("resolution":"2K","promptSnapshot":"line 1\nline \"2\"","paramsSnapshot":)") +
                  kDefaultParamsText + R"(,"createdAt":9})");

    // Filled by position, so the order of the struct's members matters. The numbers differ from
    // one another, which makes two swapped fields visible, and 4294967295 is the largest 32-bit
    // unsigned value.
    CanvasImageCard image{"imgcard_1",           "proj_1", "截图", "16:9", 1920, 4294967295u,
                          "/root/uploads/a.png", 10,       20.75,  1,      2};
    EXPECT_EQ(to_json_text(image),
              R"({"id":"imgcard_1","projectId":"proj_1","title":"截图","aspectRatio":"16:9","naturalWidth":1920,)"
              R"("naturalHeight":4294967295,"localFilePath":"/root/uploads/a.png","posX":10.0,"posY":20.75,)"
              R"("createdAt":1,"updatedAt":2})");
}

TEST(CanvasRecordsTest, ResultCardWritesAbsentValuesAsNull) {
    auto r = sample_result_card();
    // Absent values keep their keys with null, so the set of keys is the same whatever state the
    // card is in.
    EXPECT_EQ(to_json_text(r),
              R"({"id":"res_1","jobId":"job_1","projectId":"proj_1","batchId":"batch_1","batchIndex":2,)"
              R"("generatorCardId":"gen_1","aspectRatio":"3:4","titleSnapshot":"标题","posX":520.0,"posY":-40.25,)"
              R"("attemptSeq":3,"revision":7,"status":"queued","taskId":null,"historyCoverId":null,)"
              R"("localFilePath":null,"exportWarning":null,"errorCode":null,"errorMessage":null,)"
              R"("createdAt":100,"updatedAt":200})");
    r.status = "failed";
    r.task_id = "task_1";
    r.history_cover_id = "hist_1";
    r.local_file_path = "/root/covers/a.png";
    // An empty warning is set, not absent, and must be written as "" instead of null.
    r.export_warning = "";
    r.error_code = "NETWORK_RETRYABLE";
    r.error_message = "网络\t错误";
    // The searched text runs unbroken from status to createdAt, so an extra or moved key between
    // them would also fail.
    EXPECT_NE(to_json_text(r).find(
                  R"("status":"failed","taskId":"task_1","historyCoverId":"hist_1",)"
                  R"("localFilePath":"/root/covers/a.png","exportWarning":"","errorCode":"NETWORK_RETRYABLE",)"
                  R"("errorMessage":"网络\t错误","createdAt")"),
              std::string::npos);
}

TEST(CanvasRecordsTest, SnapshotWritesEmptyListsAndNestedRecords) {
    CanvasProjectSnapshot snap;
    snap.project = {"proj_1", "P", 0, 0, 1, 2};
    // Lists without elements are written as [] and not left out, and the untouched viewport shows
    // its defaults.
    EXPECT_EQ(to_json_text(snap),
              R"({"project":{"id":"proj_1","name":"P","generatorCount":0,"resultCount":0,"createdAt":1,)"
              R"("updatedAt":2},"viewport":{"x":60.0,"y":60.0,"zoom":0.9},"generatorCards":[],"batches":[],)"
              R"("resultCards":[],"imageCards":[]})");

    snap.generator_cards = {sample_generator_card(), sample_generator_card()};
    // Both cards come from the same builder; a new id for the second shows that list order is
    // kept.
    snap.generator_cards[1].id = "gen_2";
    snap.result_cards = {sample_result_card()};
    // The ordered type is needed because the nested card is dumped again below and compared with
    // to_json_text character by character.
    const auto j = OrderedJson::parse(to_json_text(snap));
    ASSERT_EQ(j["generatorCards"].size(), 2u);
    EXPECT_EQ(j["generatorCards"][1]["id"], "gen_2");
    EXPECT_EQ(json_dump(j["resultCards"][0]), to_json_text(sample_result_card()));
    EXPECT_EQ(json_dump(j["batches"]), "[]");
}

// ---- Library records ----

TEST(LibraryRecordsTest, WritesEveryKeyInOrder) {
    PersonaPhoto persona{"per_1", "我", "/root/personas/me.jpg", true, 5};
    EXPECT_EQ(to_json_text(persona),
              R"({"id":"per_1","label":"我","localFilePath":"/root/personas/me.jpg","isDefault":true,"createdAt":5})");

    // The std::nullopt is the export warning, expected as null here and as text once it is set
    // below.
    HistoryCover cover{"hist_1",     "proj_1", "项目 \"A\"", "viral_cover_recreate_v1",
                       "9:16",       "4K",     "标题",       "/root/covers/h.png",
                       std::nullopt, 7};
    EXPECT_EQ(to_json_text(cover),
              R"({"id":"hist_1","projectIdSnapshot":"proj_1","projectNameSnapshot":"项目 \"A\"",)"
              R"("workflowId":"viral_cover_recreate_v1","aspectRatio":"9:16","qualityTier":"4K",)"
              R"("titleSnapshot":"标题","localFilePath":"/root/covers/h.png","exportWarning":null,"createdAt":7})");
    cover.export_warning = "导出失败";
    EXPECT_NE(to_json_text(cover).find(R"("exportWarning":"导出失败","createdAt":7})"), std::string::npos);

    TemplateGroup group{"grp_default", "默认", -1, true, 0, 3};
    EXPECT_EQ(to_json_text(group),
              R"({"id":"grp_default","name":"默认","sortOrder":-1,"isDefault":true,"templateCount":0,"createdAt":3})");

    // The fields not assigned here, such as the 3:4 ratio, the workflow id and "keep_original",
    // must come from the record's own defaults.
    CoverTemplateRecord tpl;
    tpl.id = "tpl_custom_1";
    tpl.group_id = "grp_default";
    tpl.title = "模板";
    tpl.local_asset_path = "/builtin/templates/t.png";
    tpl.created_at = 1;
    tpl.updated_at = 2;
    EXPECT_EQ(to_json_text(tpl),
              R"({"id":"tpl_custom_1","groupId":"grp_default","title":"模板",)"
              R"("localAssetPath":"/builtin/templates/t.png","nativeAspectRatio":"3:4",)"
              R"("recommendedWorkflowId":"viral_cover_recreate_v1","exampleMainTitle":"","exampleSubTitle":"",)"
              R"("defaultPopFx":"keep_original","isBuiltin":false,"createdAt":1,"updatedAt":2})");

    EXPECT_EQ(to_json_text(TemplateLibrarySnapshot{}), R"({"groups":[],"templates":[]})");
    // Building the expectation from the group's own text shows that nesting adds nothing to a
    // record and changes nothing in it.
    const TemplateLibrarySnapshot library{{group}, {}};
    EXPECT_EQ(to_json_text(library), R"({"groups":[)" + to_json_text(group) + R"(],"templates":[]})");

    ProductLogoRecord logo{"logo_custom_1", "Logo", {}, "/root/logos/l.png", false, 1, 2};
    EXPECT_EQ(to_json_text(logo),
              R"({"id":"logo_custom_1","name":"Logo","keywords":[],"localAssetPath":"/root/logos/l.png",)"
              R"("isBuiltin":false,"createdAt":1,"updatedAt":2})");
    logo.keywords = {"剪映", "capcut"};
    EXPECT_NE(to_json_text(logo).find(R"("keywords":["剪映","capcut"])"), std::string::npos);
}

// The fallback is all or nothing: ["a",1] gives an empty list, not just "a". The caller gets no
// error, so damaged text looks the same as a logo without keywords.
TEST(LibraryRecordsTest, StoredKeywordsFallBackToEmpty) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {R"(["剪映","capcut"])", {"剪映", "capcut"}},
        {" [] ", {}},
        {R"(["a",1])", {}},
        {R"("a")", {}},
        {R"({"k":["a"]})", {}},
        {"", {}},
        {"not json", {}},
        {R"(["a"] x)", {}},
        {"null", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ProductLogoRecord::keywords_from_stored(text), expected) << text;
}

}  // namespace
}  // namespace lumacrest
