// The built-in data files and pictures under resources/builtin, as the page serves them and the
// backend carries them: rows, orders, values and key orders of the four catalogs, the limits of
// the logo keywords, and every picture through the image gate at its size.

#include "delivery/image_gate.h"
#include "support/store_fixture.h"
#include "util/files.h"
#include "util/text.h"
#include "workspace/builtin_catalogs.h"

#include <gmock/gmock.h>

#include <fstream>
#include <map>
#include <set>

namespace lumacrest::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;

// The catalogs are read below this folder, and the picture tests pass it to the store as the root
// for stored paths.
const fs::path kResourceRoot = LUMACREST_RESOURCE_ROOT;

// Binary mode keeps line endings as they are, which the byte and size comparisons rely on. A file
// that cannot be opened records a failure and yields empty text, so the caller fails on its own
// check as well.
std::string read_resource(const std::string& relative) {
    std::ifstream in(kResourceRoot / relative, std::ios::binary);
    EXPECT_TRUE(in) << relative;
    return {std::istreambuf_iterator<char>(in), {}};
}

// The ordered JSON type keeps keys as written in the file; the plain one would sort them and make
// the key order checks meaningless. Text that does not parse records a failure and gives an empty
// array, so the caller's row count check then ends the test before any row is indexed.
OrderedJson catalog(const std::string& name) {
    const std::string text = read_resource("builtin/" + name);
    EXPECT_TRUE(is_valid_utf8(text)) << name;
    try {
        const auto value = OrderedJson::parse(text);
        EXPECT_TRUE(value.is_array()) << name;
        return value;
    } catch (const std::exception& e) {
        ADD_FAILURE() << name << ": " << e.what();
        return OrderedJson::array();
    }
}

// Returns keys in file order, so comparing the list checks three things at once: no key missing,
// none extra, none moved.
std::vector<std::string> keys_of(const OrderedJson& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// A list entry that is not a string makes `get` throw, which fails the test that called this.
std::vector<std::string> texts_of(const OrderedJson& list) {
    std::vector<std::string> texts;
    for (const auto& v : list) texts.push_back(v.get<std::string>());
    return texts;
}

TEST(BuiltinData, BackendCarriesTheSeedListsByteForByte) {
    // Compares the text and not the parsed values, so even a change of white space in the file
    // must reach the embedded copy.
    EXPECT_EQ(builtin_templates_json(), read_resource("builtin/templates.json"));
    EXPECT_EQ(builtin_logos_json(), read_resource("builtin/logos.json"));
    // The sizes the page's table is known by.
    EXPECT_EQ(builtin_logos_json().size(), 11'890u);
    // An exact byte count: any edit to the models file, even one that leaves all values the same,
    // needs this number changed too. The same holds for the logos above.
    EXPECT_EQ(read_resource("builtin/models.json").size(), 5'407u);
}

TEST(BuiltinData, WorkflowRows) {
    const auto rows = catalog("workflows.json");
    // Fatal on purpose, since the loop below indexes a fixed table by the row number.
    ASSERT_EQ(rows.size(), 2u);
    // Both workflows offer the same two tiers, so one expected object serves both rows. 2K is
    // written before 1K because the comparison depends on order.
    const OrderedJson tiers = OrderedJson::parse(R"json({
        "2K": {"model": "gpt-image-2-6/sunburst-image-to-image", "resolution": "2K", "label": "2K 高清成片 (Sunburst)"},
        "1K": {"model": "gpt-image-2-6/flare-image-to-image", "resolution": "1K", "label": "1K 极速草稿 (Flare)"}})json");
    struct Row {
        const char* workflow_id;
        const char* title;
        const char* subtitle;
        bool requires_persona;
    };
    const Row expected[] = {
        {"viral_cover_recreate_v1", "模板/参考图换人 + 改新标题",
         "把爆款模板占位人替换为你本人，随新标题动态调整表情、图标与花字", true},
        {"cover_retitle_rebg_v1", "免传人像直接改模板",
         "保持原图人物身份免传第二张照，随新标题动态调整表情、图标与花字", false},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const auto& want = expected[i];
        SCOPED_TRACE(want.workflow_id);
        EXPECT_THAT(keys_of(row),
                    ElementsAreArray({"workflow_id", "title", "subtitle", "requires_persona", "quality_models",
                                      "default_quality", "aspect_ratios", "default_ratios"}));
        // A missing key falls back to an empty text and shows up as an ordinary mismatch, so the
        // remaining checks of the row still run.
        EXPECT_EQ(row.value("workflow_id", ""), want.workflow_id);
        EXPECT_EQ(row.value("title", ""), want.title);
        EXPECT_EQ(row.value("subtitle", ""), want.subtitle);
        // The fallback is the opposite of the expected value. If true is wanted and the key is
        // missing, the call gives false and the check fails; a fixed fallback would hide the gap
        // in half of the cases.
        EXPECT_EQ(row.value("requires_persona", !want.requires_persona), want.requires_persona);
        // Ordered comparison: the tiers and the keys of each tier in the listed order.
        EXPECT_EQ(row.value("quality_models", OrderedJson()), tiers);
        EXPECT_EQ(row.value("default_quality", ""), "2K");
        // Array order counts as well: a list with the same four ratios in another order would
        // fail.
        EXPECT_EQ(row.value("aspect_ratios", OrderedJson()), OrderedJson::parse(R"(["3:4", "4:3", "16:9", "9:16"])"));
        EXPECT_EQ(row.value("default_ratios", OrderedJson()), OrderedJson::parse(R"(["3:4"])"));
    }
}

TEST(BuiltinData, ModelRows) {
    const auto rows = catalog("models.json");
    ASSERT_EQ(rows.size(), 10u);
    struct Row {
        const char* model_id;
        const char* vendor;
        const char* name;
        const char* tier_badge;
        bool chinese_typography_warning;
        double extra_credit_per_ref_image;
        int max_ref_images;
        // All offered resolutions with their credits, in file order, flattened to one text such as
        // "1K 6, 2K 10, 4K 16", so that one comparison covers the whole list.
        const char* resolutions;
        const char* description;
    };
    // Row order is part of what is tested: entry i is compared with row i of the file, so a new
    // model must be added at the same position in both.
    const Row expected[] = {
        {"gpt-image-2-6/sunburst-image-to-image", "OpenAI", "GPT Image 2.6 Sunburst", "主力默认", false, 0, 16,
         "1K 6, 2K 10, 4K 16", "人像融合自然、构图审美稳、中英文字与光影质感均衡"},
        {"gpt-image-2-6/flare-image-to-image", "OpenAI", "GPT Image 2.6 Flare", "Flash 极速", false, 0, 16,
         "1K 6, 2K 10, 4K 16", "OpenAI 高速轻量变体，适合快速试稿与批量出图"},
        {"nano-banana-pro", "Google", "Nano Banana Pro", "旗舰主力", false, 0, 10, "1K 18, 2K 18, 4K 24",
         "中文长标题排版、多产品 Logo 还原与复杂描述理解最强"},
        {"nano-banana-2-1", "Google", "Nano Banana 2.1", "Flash 极速", false, 0, 10, "1K 4, 2K 6, 4K 9",
         "Google 最新 Flash 高性价比模型，文字与一致性表现优异"},
        {"seedream/5-5-image-to-image", "字节跳动", "即梦 Seedream 5.5", "最新主力", false, 0, 10, "1K 3.6, 2K 6.3",
         "字节旗舰，中文网感花字、国内人物审美与本土品牌认知极佳"},
        {"seedream/5-flash-image-to-image", "字节跳动", "即梦 Seedream 5.0 Flash", "Flash 极速", false, 0, 10,
         "1K 3.24, 2K 3.24", "字节超快低价模型，支持中文花字与高频批量跑图"},
        {"kling-4-0/image", "快手可灵", "Kling Image 4.0", "旗舰主力", false, 0.8, 9, "2K 16, 4K 24",
         "快手可灵 4.0 旗舰原生 2K/4K，多图元素融合与商业质感强"},
        {"minimax-h3/image-edit", "MiniMax", "海螺 MiniMax H3 Image", "高速主力", false, 0, 16,
         "1K 1.8, 2K 1.8, 4K 5.5", "海螺 H3 多图编辑，1K/2K 超低单价且支持最高 16 张参考图"},
        {"flux-2/pro-image-to-image", "BFL", "Flux 2 Pro", "写实主力", true, 0, 8, "1K 5, 2K 7",
         "写实皮肤光影极强（注：中文汉字易乱码，推荐搭配无字底图）"},
        {"flux-3/klein-edit-image", "BFL", "Flux 3 Klein", "Flash 极速", true, 0, 10, "1K 1.6, 2K 2.5, 4K 6.5",
         "Flux 3 极速超低价图像编辑（中文汉字建议搭配无字底图）"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const auto& want = expected[i];
        SCOPED_TRACE(want.model_id);
        EXPECT_THAT(keys_of(row),
                    ElementsAreArray({"model_id", "vendor", "name", "tier_badge", "description", "is_default",
                                      "chinese_typography_warning", "extra_credit_per_ref_image", "free_ref_images",
                                      "max_ref_images", "resolutions"}));
        EXPECT_EQ(row.value("model_id", ""), want.model_id);
        EXPECT_EQ(row.value("vendor", ""), want.vendor);
        EXPECT_EQ(row.value("name", ""), want.name);
        EXPECT_EQ(row.value("tier_badge", ""), want.tier_badge);
        EXPECT_EQ(row.value("description", ""), want.description);
        // The first row alone is the default.
        EXPECT_EQ(row.value("is_default", i != 0), i == 0);
        EXPECT_EQ(row.value("chinese_typography_warning", !want.chinese_typography_warning),
                  want.chinese_typography_warning);
        // -1 appears in no expected row, so a missing key cannot pass as a price of 0.
        EXPECT_EQ(row.value("extra_credit_per_ref_image", -1.0), want.extra_credit_per_ref_image);
        // Checked separately because reading the value as an int would also accept 0.0 and turn it
        // into 0.
        EXPECT_TRUE(row.at("free_ref_images").is_number_integer());
        EXPECT_EQ(row.value("free_ref_images", -1), 0);
        EXPECT_TRUE(row.at("max_ref_images").is_number_integer());
        EXPECT_EQ(row.value("max_ref_images", -1), want.max_ref_images);
        std::string resolutions;
        for (const auto& r : row.at("resolutions")) {
            EXPECT_THAT(keys_of(r), ElementsAreArray({"resolution", "credits"}));
            if (!resolutions.empty()) resolutions += ", ";
            // `dump` writes the number as JSON does, so 6 gives "6" and 3.6 gives "3.6", while a
            // credit stored as 6.0 would give "6.0" and fail. `at` throws if either key is
            // missing.
            resolutions += r.at("resolution").get<std::string>() + " " + r.at("credits").dump();
        }
        EXPECT_EQ(resolutions, want.resolutions);
    }
}

TEST(BuiltinData, TemplateRows) {
    // These are the rows behind the embedded template list, which is compared byte for byte above;
    // here their meaning is checked.
    const auto rows = catalog("templates.json");
    ASSERT_EQ(rows.size(), 6u);
    struct Row {
        const char* template_id;
        const char* title;
        const char* category;
        const char* example_main_title;
        const char* example_sub_title;
    };
    const Row expected[] = {
        {"tpl_cutout_001", "手绘数据故事四宫格", "手绘干货流", "如何用数据讲好你的故事", "分享20个常用数据动态图"},
        {"tpl_cutout_002", "蓝黄手绘四步流程流", "手绘干货流", "零基础学AI高效上手", "使用感受与应用场景分享"},
        {"tpl_cutout_003", "黄红黑双图标演示流", "工具测评流", "国产大模型也能生成高阶动效卡", "预制动效卡一键直出"},
        {"tpl_cutout_004", "紫黑手绘开源评测流", "工具测评流", "AI视频动效编辑台开源啦！", "从随机生成到可控编辑"},
        {"tpl_cutout_005", "爆款避坑四步对照流", "避坑复刻流", "新手学AIGC别再死磕提示词", "分享复刻爆款最有效的方法"},
        {"tpl_cutout_006", "黑橙绿阶梯演进流", "干货教程流", "口播视频剪辑的邪修玩法", "不用蒙版·不打关键帧"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const auto& want = expected[i];
        SCOPED_TRACE(want.template_id);
        EXPECT_THAT(keys_of(row), ElementsAreArray({"template_id", "title", "category", "native_aspect_ratio",
                                                    "local_asset_path", "recommended_workflow_id", "example_main_title",
                                                    "example_sub_title", "default_pop_fx"}));
        EXPECT_EQ(row.value("template_id", ""), want.template_id);
        EXPECT_EQ(row.value("title", ""), want.title);
        EXPECT_EQ(row.value("category", ""), want.category);
        EXPECT_EQ(row.value("native_aspect_ratio", ""), "3:4");
        // The path follows from the id: tpl_cutout_001 must point to
        // /builtin/templates/tpl_cutout_001.webp. The picture test below relies on the same naming
        // when it compares the folder with the rows.
        EXPECT_EQ(row.value("local_asset_path", ""), "/builtin/templates/" + std::string(want.template_id) + ".webp");
        // The same for all six rows, and equal to the id of the first row in the workflows
        // catalog.
        EXPECT_EQ(row.value("recommended_workflow_id", ""), "viral_cover_recreate_v1");
        EXPECT_EQ(row.value("example_main_title", ""), want.example_main_title);
        EXPECT_EQ(row.value("example_sub_title", ""), want.example_sub_title);
        EXPECT_EQ(row.value("default_pop_fx", ""), "keep_original");
    }
}

struct LogoRow {
    const char* id;
    const char* name;
};

// In file order, as the test compares by position. Two spellings carry rules: a "·" in the name
// limits the logo to one keyword, and an id ending in "_wordmark" changes the picture size
// expected of it.
const LogoRow kLogoRows[] = {
    {"logo_doubao_work", "豆包工作"},
    {"logo_doubao", "豆包"},
    {"logo_xiaodou", "小豆"},
    {"logo_doubao_ime", "豆包输入法"},
    {"logo_doubao_aixue", "豆包爱学"},
    {"logo_jimeng", "即梦AI"},
    {"logo_coze", "扣子"},
    {"logo_feishu", "飞书"},
    {"logo_maoxiang", "猫箱"},
    {"logo_xinghui", "星绘"},
    {"logo_xiaoyunque", "小云雀"},
    {"logo_jianying", "剪映"},
    {"logo_capcut", "CapCut"},
    {"logo_gauth", "Gauth"},
    {"logo_trae", "TRAE"},
    {"logo_trae_solo", "TRAE SOLO CN"},
    {"logo_trae_favicon", "TRAE·官网方标"},
    {"logo_dola", "Dola"},
    {"logo_coze_intl", "Coze国际版"},
    {"logo_dreamina", "Dreamina"},
    {"logo_volcengine", "火山引擎"},
    {"logo_jichuang", "即创"},
    {"logo_bytedance_seed", "ByteDance Seed"},
    {"logo_chatgpt", "ChatGPT"},
    {"logo_codex", "OpenAI Codex"},
    {"logo_claude", "Claude"},
    {"logo_gemini", "Gemini"},
    {"logo_antigravity", "Antigravity"},
    {"logo_kimi", "Kimi"},
    {"logo_workbuddy", "WorkBuddy"},
    {"logo_baidudazi", "百度搭子"},
    {"logo_qwen_work", "千问办公"},
    {"logo_wechat", "微信"},
    {"logo_cc_switch", "CC Switch"},
    {"logo_mcp", "MCP"},
    {"logo_obsidian", "Obsidian"},
    {"logo_pi", "Pi"},
    {"logo_deepseek_harness", "DeepSeek Harness"},
    {"logo_openclaw", "OpenClaw"},
    {"logo_hermes", "Hermes"},
    {"logo_opencode", "OpenCode"},
    {"logo_nodejs", "Node.js"},
    {"logo_github", "GitHub"},
    {"logo_baidu", "百度"},
    {"logo_doubao_work_web", "豆包工作·官网头像标"},
    {"logo_doubao_work_ring", "豆包工作·蓝色环形标"},
    {"logo_doubao_work_wordmark", "豆包工作·中文字标"},
    {"logo_doubao_classic", "豆包·经典头像标"},
    {"logo_feishu_app", "飞书·圆角应用标"},
    {"logo_jimeng_wordmark", "即梦AI·官网横标"},
    {"logo_dreamina_wordmark", "Dreamina·横向字标"},
    {"logo_workbuddy_wordmark", "WorkBuddy·横向字标"},
    {"logo_baidudazi_wordmark", "百度搭子·横向字标"},
    {"logo_qwen_work_wordmark", "千问办公·矢量字标"},
    {"logo_deepseek", "DeepSeek"},
    {"logo_cursor", "Cursor"},
    {"logo_grok", "Grok"},
    {"logo_qwen", "通义千问"},
    {"logo_yuanbao", "腾讯元宝"},
    {"logo_kling", "可灵AI"},
    {"logo_minimax", "海螺AI"},
    {"logo_douyin", "抖音"},
    {"logo_xiaohongshu", "小红书"},
    {"logo_bilibili", "B站"},
    {"logo_notion", "Notion"},
};

TEST(BuiltinData, LogoRowsAndTheirKeywords) {
    const auto rows = catalog("logos.json");
    ASSERT_EQ(rows.size(), std::size(kLogoRows));
    // The check above ties the file to the table; this one fixes the number, so a row added to
    // both still needs a deliberate change here.
    ASSERT_EQ(rows.size(), 65u);
    std::size_t keyword_count = 0;
    std::map<std::string, std::vector<std::string>> keywords_by_id;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const auto& want = kLogoRows[i];
        SCOPED_TRACE(want.id);
        EXPECT_THAT(keys_of(row), ElementsAreArray({"id", "name", "keywords", "local_asset_path"}));
        EXPECT_EQ(row.value("id", ""), want.id);
        EXPECT_EQ(row.value("name", ""), want.name);
        // Like the templates, the path is derived from the id, with .png as the extension:
        // logo_kimi gives /builtin/logos/logo_kimi.png.
        EXPECT_EQ(row.value("local_asset_path", ""), "/builtin/logos/" + std::string(want.id) + ".png");
        const auto keywords = texts_of(row.at("keywords"));
        EXPECT_GE(keywords.size(), 1u);
        EXPECT_LE(keywords.size(), 8u);
        // Made anew for each logo, so duplicates are caught within one list only; two logos may
        // share a keyword without failing here.
        std::set<std::string> seen;
        for (const auto& keyword : keywords) {
            SCOPED_TRACE(keyword);
            // Only ASCII letters are folded; Chinese text passes through this comparison
            // unchanged.
            EXPECT_EQ(keyword, ascii_lowercase(keyword));
            // Counts characters, not bytes: 飞书待办 is 4 here, though it takes 12 bytes in UTF-8. The
            // longest one listed below, "google antigravity", is exactly 18.
            EXPECT_LE(count_code_points(keyword), 18u);
            EXPECT_FALSE(is_blank(keyword));
            // Blanks inside a keyword are fine, as in "trae cn"; only those at either end fail.
            EXPECT_EQ(keyword, trim_copy(keyword));
            EXPECT_TRUE(seen.insert(keyword).second) << "given twice";
        }
        // A variant mark answers to one keyword, which names the mark.
        if (std::string_view(want.name).find("·") != std::string_view::npos) {
            // TRAE·官网方标 falls under this rule. Coze国际版 has no dot in its name, so it may have up
            // to eight keywords.
            EXPECT_EQ(keywords.size(), 1u);
        }
        keyword_count += keywords.size();
        keywords_by_id[want.id] = keywords;
    }
    // The sum over all logos, so adding or dropping a single keyword fails here even when every
    // limit above still holds.
    EXPECT_EQ(keyword_count, 123u);

    // Complete lists for a few logos, compared in order. The first has eight keywords, the most
    // allowed, and the last is a variant mark with its single one.
    const std::pair<const char*, std::vector<std::string>> telling[] = {
        {"logo_chatgpt", {"chatgpt", "openai", "gpt-6", "gpt-5", "gpt-4", "gpt6", "gpt5", "gpt4"}},
        {"logo_feishu", {"飞书", "feishu", "lark", "妙搭", "飞书待办"}},
        {"logo_antigravity", {"antigravity", "anti gravity", "anti-gravity", "google antigravity", "反重力"}},
        {"logo_trae", {"trae", "trae cn", "trae国内版"}},
        {"logo_doubao_work_wordmark", {"豆包工作字标"}},
    };
    for (const auto& [id, keywords] : telling) {
        SCOPED_TRACE(id);
        // An id that was not in the file gives an empty list through `[]`, which differs from each
        // list expected here.
        EXPECT_EQ(keywords_by_id[id], keywords);
    }
}

// The pictures, read where the backend reads them: below the built-in root, through the guard.
class BuiltinImages : public StoreTest {
protected:
    // Takes a stored path through three steps: the store resolves it below the resource root, the
    // bytes are read, and the image gate inspects them. Each step records its own failure, and a
    // failed one ends in an empty inspection, so the caller's size check fails too instead of
    // crashing.
    ImageInspection inspect(const std::string& stored_path) {
        const auto file = store->verify_managed_asset_path(stored_path, kResourceRoot);
        EXPECT_TRUE(file.has_value()) << stored_path << ": " << file.error().debug_string();
        // Leaves before the result is dereferenced, since the expectation above records a failure
        // but does not stop the function.
        if (!file) return {};
        const auto bytes = read_file_bytes(*file);
        EXPECT_TRUE(bytes.has_value()) << stored_path;
        if (!bytes) return {};
        const auto inspected = validate_and_inspect_image_bytes(*bytes);
        EXPECT_TRUE(inspected.has_value()) << stored_path << ": " << inspected.error().debug_string();
        return inspected.value_or(ImageInspection{});
    }

    // Lists whatever the folder holds, without filtering by extension, so a stray file shows up in
    // the comparison with the catalog.
    static std::set<std::string> files_in(const std::string& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(kResourceRoot / "builtin" / folder))
            names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(BuiltinImages, EveryTemplatePassesTheGateAt3By4) {
    std::set<std::string> named;
    for (const auto& row : catalog("templates.json")) {
        const std::string id = row.at("template_id");
        SCOPED_TRACE(id);
        const auto image = inspect(row.at("local_asset_path"));
        // One picture is smaller than the rest. 704 by 938 is 3:4 only to the nearest pixel (704 *
        // 4 / 3 is 938.67), while 1080 by 1440 is exact, so sizes are compared and not a ratio.
        const bool small = id == "tpl_cutout_004";
        EXPECT_EQ(image, (ImageInspection{"webp", small ? 704u : 1080u, small ? 938u : 1440u}));
        named.insert(id + ".webp");
    }
    // Equality works both ways: a row without its file fails, and so does a file that no row
    // names.
    EXPECT_EQ(files_in("templates"), named);
}

TEST_F(BuiltinImages, EveryLogoPassesTheGateAsASquareOrAWordMark) {
    std::set<std::string> named;
    int word_marks = 0;
    for (const auto& row : catalog("logos.json")) {
        const std::string id = row.at("id");
        SCOPED_TRACE(id);
        const auto image = inspect(row.at("local_asset_path"));
        EXPECT_EQ(image.extension, "png");
        if (id.ends_with("_wordmark")) {
            ++word_marks;
            // Word marks share a height and vary in width, so at 200 high they must be more than
            // 400 wide.
            EXPECT_EQ(image.height, 200u);
            EXPECT_GT(image.width, 2 * image.height);
        } else {
            EXPECT_EQ(image.width, image.height);
            // Being square is not enough; only these two sizes pass, and the width is printed when
            // another turns up.
            EXPECT_TRUE(image.width == 256 || image.width == 320) << image.width;
        }
        named.insert(id + ".png");
    }
    // Guards the suffix test itself: an id renamed away from "_wordmark" would otherwise just move
    // to the square branch.
    EXPECT_EQ(word_marks, 6);
    EXPECT_EQ(files_in("logos"), named);
}

TEST_F(BuiltinImages, AppIconIsASquarePng) {
    // No catalog lists the icon, so its path is written out here; it goes through the same path
    // check and gate as the others.
    EXPECT_EQ(inspect("/builtin/app-icon.png"), (ImageInspection{"png", 256, 256}));
}

}  // namespace
}  // namespace lumacrest::test
