/*
 * Checks the commands that edit and import templates and logos and the one that lists history
 * covers. Tests prepare groups, ids and rows directly through the store, call a command and
 * compare its reply with what the store returns afterwards, so a command that replied with stale
 * data would fail. Refusals are compared with their exact code and message, and the library, the
 * logos and the folders must then be as before.
 */
#include "app_fixture.h"

#include "support/image_fixtures.h"
#include "util/files.h"

#include <filesystem>

namespace lumacrest::test {
namespace {

namespace fs = std::filesystem;

class LibraryCommands : public AppTest {
protected:
    std::string library_text() { return to_json_text(*store->load_template_library()); }
    std::string logos_text() { return to_json_text(*store->list_product_logos()); }

    // Creates the group through the store, so the command under test is not needed for the setup.
    // The id is found by the name as passed; without a match the result is an empty string.
    std::string new_group(std::string_view name) {
        const auto library = store->create_template_group(name);
        EXPECT_OK(library);
        for (const auto& group : library->groups)
            if (group.name == name) return group.id;
        return "";
    }

    // Needs a library with at least one template, which a fresh store is expected to have.
    std::string a_template_id() { return store->load_template_library()->templates.front().id; }

    std::size_t files_in(std::string_view folder) {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root() / folder)) ++count;
        return count;
    }
};

TEST_F(LibraryCommands, EditsReplyWithTheLibraryAfterThem) {
    const std::string group = new_group("旧名");
    const std::string item = a_template_id();
    struct Case {
        const char* command;
        Json args;
    };
    // The cases run in order on the same group and template, and each reply must equal the library
    // as read right after that call. The checks below the loop then see their combined result,
    // with the blanks around the names trimmed.
    const Case cases[] = {
        {"rename_template_group", {{"groupId", group}, {"name", " 新名 "}}},
        {"rename_template_group", {{"groupId", "grp_default"}, {"name", "默认的新名字"}}},
        {"rename_template_item", {{"templateId", item}, {"title", " 改过的标题 "}}},
        {"move_template_item", {{"templateId", item}, {"targetGroupId", group}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const CallAnswer answer = call(c.command, c.args);
        EXPECT_EQ(answer.outcome, (CommandOutcome{true, library_text()}));
    }
    const auto library = store->load_template_library();
    ASSERT_OK(library);
    const auto renamed_group = std::ranges::find(library->groups, group, &TemplateGroup::id);
    ASSERT_NE(renamed_group, library->groups.end());
    EXPECT_EQ(renamed_group->name, "新名");
    const auto moved = std::ranges::find(library->templates, item, &CoverTemplateRecord::id);
    ASSERT_NE(moved, library->templates.end());
    EXPECT_EQ(moved->title, "改过的标题");
    EXPECT_EQ(moved->group_id, group);
}

TEST_F(LibraryCommands, StoreRefusalsArriveUnchangedAndChangeNothing) {
    const std::string group = new_group("甲");
    // Exists so that renaming the first group to this name collides.
    new_group("乙");
    const std::string item = a_template_id();
    const auto logos = store->list_product_logos();
    ASSERT_OK(logos);
    const std::string logo = logos->front().id;
    struct Case {
        const char* command;
        Json args;
        CommandOutcome outcome;
    };
    // Each entry breaks one rule while its other arguments are valid, so the expected message can
    // come from that rule alone. Three bytes count as an empty or damaged image, whereas twenty
    // bytes of text are refused for their format.
    const Case cases[] = {
        {"rename_template_group",
         {{"groupId", group}, {"name", "  "}},
         failed_with("VALIDATION_ERROR", "分组名称不能为空")},
        {"rename_template_group",
         {{"groupId", group}, {"name", "乙"}},
         failed_with("VALIDATION_ERROR", "已存在同名分组「乙」")},
        {"rename_template_group",
         {{"groupId", "grp_none"}, {"name", "丙"}},
         failed_with("NOT_FOUND", "未找到目标模板分组")},
        {"rename_template_item",
         {{"templateId", item}, {"title", "\u3000"}},
         failed_with("VALIDATION_ERROR", "模板名称不能为空")},
        {"rename_template_item",
         {{"templateId", "tpl_none"}, {"title", "x"}},
         failed_with("NOT_FOUND", "未找到目标模板")},
        {"move_template_item",
         {{"templateId", item}, {"targetGroupId", "grp_none"}},
         failed_with("NOT_FOUND", "目标分组不存在")},
        {"move_template_item",
         {{"templateId", "tpl_none"}, {"targetGroupId", group}},
         failed_with("NOT_FOUND", "未找到待移动的模板")},
        {"update_product_logo",
         {{"logoId", logo}, {"name", " "}, {"keywords", {"k"}}},
         failed_with("VALIDATION_ERROR", "产品 Logo 名称不能为空")},
        {"update_product_logo",
         {{"logoId", "logo_none"}, {"name", "n"}, {"keywords", Json::array()}},
         failed_with("NOT_FOUND", "未找到目标产品 Logo")},
        {"import_custom_template_bytes",
         {{"groupId", group}, {"title", "t"}, {"bytes", {1, 2, 3}}},
         failed_with("VALIDATION_ERROR", "图片文件为空或已损坏")},
        {"import_product_logo_bytes",
         {{"name", "n"}, {"keywords", Json::array()}, {"bytes", Bytes(20, 'x')}},
         failed_with("VALIDATION_ERROR", "不支持的图片格式（仅支持 PNG / JPG / WebP）")},
    };
    // Taken after the groups were created, so the setup itself does not count as a change.
    const std::string library_before = library_text(), logos_before = logos_text();
    for (const Case& c : cases) {
        // The inner parentheses make a std::string first; two C strings cannot be joined with a
        // plus.
        SCOPED_TRACE(c.command + (" " + c.args.dump()));
        EXPECT_EQ(call(c.command, c.args).outcome, c.outcome);
        EXPECT_EQ(library_text(), library_before);
        EXPECT_EQ(logos_text(), logos_before);
    }
    EXPECT_EQ(files_in("templates"), 0u);
    EXPECT_EQ(files_in("logos"), 0u);
}

TEST_F(LibraryCommands, ImportedTemplateBytesAreReadBackWithTheLibrary) {
    const std::string group = new_group("导入");
    struct Case {
        std::string group_id;
        std::string title;
        std::string stored_group;
        std::string stored_title;
    };
    // Title and group fall back separately: an empty title becomes the default one within the
    // given group, and an unknown group becomes grp_default while the title is kept.
    const Case cases[] = {
        {group, "  横版  ", group, "横版"},
        {group, "", group, "自定义封面模板"},
        {"grp_none", "无处可去", "grp_default", "无处可去"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const CallAnswer answer = call("import_custom_template_bytes",
                                       {{"groupId", c.group_id}, {"title", c.title}, {"bytes", make_png(160, 90)}});
        EXPECT_EQ(answer.outcome, (CommandOutcome{true, library_text()}));
        const auto library = store->load_template_library();
        ASSERT_OK(library);
        // The newest user template: the one just stored.
        const auto item = std::ranges::find_if(library->templates, [](const auto& t) { return !t.is_builtin; });
        ASSERT_NE(item, library->templates.end());
        EXPECT_EQ(item->group_id, c.stored_group);
        EXPECT_EQ(item->native_aspect_ratio, "16:9");
        EXPECT_EQ(item->title, c.stored_title);
        // Leaves no user template behind, so the search for the first one that is not built in
        // finds the right one in the next case.
        ASSERT_OK(store->delete_template_item(item->id));
    }
}

TEST_F(LibraryCommands, LogosAreImportedAndEditedWithTheirKeywordsNormalisedByTheStore) {
    const std::string long_name(40, 'n');
    const Json imported = reply("import_product_logo_bytes",
                                {{"name", long_name}, {"keywords", Json::array()}, {"bytes", make_png(64, 64)}});
    EXPECT_EQ(imported.dump(), parse_strict_json(logos_text())->dump());
    const Json added = imported[0];
    EXPECT_EQ(added["name"], std::string(32, 'n'));
    // The keyword is the stored name and not the one sent: 40 letters are cut to 32 before the
    // name stands in for the missing keywords.
    EXPECT_EQ(added["keywords"], Json::array({std::string(32, 'n')}));
    EXPECT_EQ(fs::path(added["localAssetPath"].get<std::string>()).parent_path(), root() / "logos");

    // The full-width comma splits the first string into 甲 and 乙, the second string is trimmed to 甲
    // and dropped as a duplicate, and 丙 is added, which leaves three keywords in order of first
    // appearance.
    const Json updated = reply("update_product_logo",
                               {{"logoId", added["id"]}, {"name", " 新品牌 "}, {"keywords", {"甲，乙", " 甲 ", "丙"}}});
    EXPECT_EQ(updated.dump(), parse_strict_json(logos_text())->dump());
    ASSERT_EQ(updated[0]["id"], added["id"]);
    EXPECT_EQ(updated[0]["name"], "新品牌");
    EXPECT_EQ(updated[0]["keywords"], Json::array({"甲", "乙", "丙"}));
    // The picture is not changed by an edit.
    EXPECT_EQ(updated[0]["localAssetPath"], added["localAssetPath"]);
    EXPECT_EQ(files_in("logos"), 1u);
}

TEST_F(LibraryCommands, HistoryCoversAreListedWithTheFiltersAsGiven) {
    struct Cover {
        const char* id;
        const char* project;
        const char* project_name;
        const char* ratio;
        const char* title;
        int created_at;
    };
    // Rising creation times make the expected order, newest first, the reverse of this table.
    const Cover covers[] = {
        {"hist_1", "proj_a", "春季", "3:4", "Big Sale", 100},
        {"hist_2", "proj_a", "春季", "16:9", "夏日", 200},
        {"hist_3", "proj_b", "秋季 SALE", "3:4", "其他", 300},
    };
    for (const Cover& c : covers)
        run_sql(
            *store,
            "INSERT INTO history_covers (id, project_id_snapshot, project_name_snapshot, workflow_id, aspect_ratio, "
            "quality_tier, title_snapshot, local_file_path, export_warning, created_at) "
            "VALUES (?1, ?2, ?3, 'viral_cover_recreate_v1', ?4, '2K', ?5, '/x.png', NULL, ?6)",
            c.id, c.project, c.project_name, c.ratio, c.title, c.created_at);
    // Keeps the order of the reply, so the comparisons below check the sorting as well as the
    // filters.
    const auto ids = [](const Json& listed) {
        std::vector<std::string> out;
        for (const auto& cover : listed) out.push_back(cover["id"]);
        return out;
    };
    struct Case {
        Json args;
        std::vector<std::string> expected;
    };
    // Null, blank and the word all mean no filter, and values are trimmed. Filters combine: proj_a
    // has two covers and 3:4 has two, but only hist_1 meets both. The search ignores case and
    // looks at titles and project names, so sale finds Big Sale in hist_1 and 秋季 SALE in hist_3.
    const Case cases[] = {
        {Json::object(), {"hist_3", "hist_2", "hist_1"}},
        {{{"aspectRatio", nullptr}, {"projectId", nullptr}, {"searchQuery", nullptr}}, {"hist_3", "hist_2", "hist_1"}},
        {{{"aspectRatio", "all"}, {"projectId", " all "}}, {"hist_3", "hist_2", "hist_1"}},
        {{{"aspectRatio", " 3:4 "}}, {"hist_3", "hist_1"}},
        {{{"projectId", "proj_a"}, {"aspectRatio", "3:4"}}, {"hist_1"}},
        {{{"searchQuery", "sale"}}, {"hist_3", "hist_1"}},
        {{{"searchQuery", "  "}}, {"hist_3", "hist_2", "hist_1"}},
        {{{"searchQuery", "不存在"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        const Json listed = reply("list_history_covers", c.args);
        EXPECT_EQ(ids(listed), c.expected);
    }
    // Called without arguments, the reply must match the store's unfiltered list character by
    // character, fields included, where the cases above looked at ids.
    EXPECT_EQ(call("list_history_covers").outcome.json,
              to_json_text(*store->list_history_covers(std::nullopt, std::nullopt, std::nullopt)));
}

}  // namespace
}  // namespace lumacrest::test
