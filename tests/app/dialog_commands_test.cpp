/*
 * Drives the commands that open a file or folder chooser and checks what they ask of the window,
 * what they reply and what ends up in the store and on disk. A test writes pictures to a scratch
 * folder, sets the chooser's answer on the window, calls the command and compares the outcome with
 * state read back from the store. The answer must be set before the call: without one the command
 * replies null, as for a cancel. Later steps of a test often rely on rows left by earlier ones, so
 * their order matters.
 */
#include "window_fixture.h"

#include "support/image_fixtures.h"
#include "util/files.h"

#include <filesystem>

namespace lumacrest::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kImageExtensions = {"png", "jpg", "jpeg", "webp"};

class DialogCommands : public WindowTest {
protected:
    // A file the user picks in a dialog.
    fs::path picked(const std::string& name, const Bytes& bytes) {
        // Kept in a pictures folder, which is none of the folders files_in is asked to count, so
        // the originals do not disturb the counts of stored copies.
        const fs::path file = m_dir.path() / "pictures" / name;
        EXPECT_OK(make_directories(file.parent_path()));
        EXPECT_OK(write_file_bytes(file, bytes));
        return file;
    }

    // Counts direct entries; a subfolder counts as one. The folder must exist, because this
    // directory_iterator constructor throws when it cannot open it, so zero means an empty folder
    // and not a missing one.
    std::size_t files_in(std::string_view folder) {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root() / folder)) ++count;
        return count;
    }

    // Leaves out the built-in logos. If the listing fails, EXPECT_OK records it and the caller
    // goes on with an empty list.
    std::vector<ProductLogoRecord> user_logos() {
        const auto all = store->list_product_logos();
        EXPECT_OK(all);
        std::vector<ProductLogoRecord> logos;
        for (const auto& logo : all.value_or(std::vector<ProductLogoRecord>{}))
            if (!logo.is_builtin) logos.push_back(logo);
        return logos;
    }

    std::int64_t user_templates() {
        return query_int(*store, "SELECT COUNT(*) FROM template_items WHERE is_builtin = 0");
    }

    // Needs a successful listing with at least one entry. The tests call it before they add a
    // logo, so it relies on those a fresh store already lists.
    std::string a_logo_id() { return store->list_product_logos()->front().id; }
};

struct DialogCase {
    const char* command;
    Json args;
    std::optional<OpenDialogRequest> open;  // none: the folder picker
};

// Runs the table three times: with no answer set, with answers that name no local file, and with
// the window gone. The snapshots are compared after the first pass, to show that opening and
// cancelling a dialog stores nothing.
TEST_F(DialogCommands, EachOpensItsOwnDialogAndACancelChangesNothing) {
    // The flag in the open request is true for the two commands that accept a list of files and
    // false for the three that take a single one. The folder picker has no request to compare,
    // hence nullopt.
    const DialogCase cases[] = {
        {"pick_and_import_templates_dialog",
         {{"groupId", "grp_default"}},
         OpenDialogRequest{true, {"封面参考图片", kImageExtensions}}},
        {"pick_and_add_product_logo_dialog", Json::object(),
         OpenDialogRequest{true, {"产品 Logo 图片", kImageExtensions}}},
        {"pick_and_replace_product_logo_image_dialog",
         {{"logoId", a_logo_id()}, {"name", "n"}, {"keywords", Json::array()}},
         OpenDialogRequest{false, {"产品 Logo 图片", kImageExtensions}}},
        {"pick_and_add_persona_dialog",
         {{"makeDefault", true}},
         OpenDialogRequest{false, {"出镜人像图片", kImageExtensions}}},
        {"pick_and_import_image_dialog", Json::object(), OpenDialogRequest{false, {"图片文件", kImageExtensions}}},
        {"pick_export_directory_dialog", Json::object(), std::nullopt},
    };
    const std::string logos_before = to_json_text(*store->list_product_logos());
    const std::string library_before = to_json_text(*store->load_template_library());
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.command);
        // The window keeps its requests across cases, so each case compares with the numbers from
        // just before its call.
        const std::size_t opened = window.open_requests().size(), folders = window.folder_requests();
        const CallAnswer answer = call(c.command, c.args);
        EXPECT_EQ(answer.outcome, (CommandOutcome{true, "null"}));
        // The command itself must run on another thread than the test. The check after the loop
        // adds the other half: the calls it makes on the window must still arrive on the window's
        // thread.
        EXPECT_NE(answer.thread, std::this_thread::get_id());
        if (c.open) {
            ASSERT_EQ(window.open_requests().size(), opened + 1);
            EXPECT_EQ(window.open_requests().back(), *c.open);
        } else {
            EXPECT_EQ(window.folder_requests(), folders + 1);
        }
    }
    EXPECT_EQ(to_json_text(*store->list_product_logos()), logos_before);
    EXPECT_EQ(to_json_text(*store->load_template_library()), library_before);
    EXPECT_EQ(*store->list_personas(), std::vector<PersonaPhoto>{});
    for (const auto folder : {"templates", "logos", "personas", "uploads"}) EXPECT_EQ(files_in(folder), 0u) << folder;
    EXPECT_EQ(window.calls_off_the_window_thread(), 0u);

    // Answers that are no local file are cancels for the one-file and folder pickers too.
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.command);
        if (c.open)
            window.answer_open(std::vector<ChosenPath>{std::nullopt});
        else
            window.answer_folder(std::nullopt);
        EXPECT_EQ(call(c.command, c.args).outcome, (CommandOutcome{true, "null"}));
    }

    // Taking the shell away makes each command fail as a refused argument with its own name in the
    // text. This pass has to stay last, since the passes above need the window.
    shell = nullptr;
    for (const DialogCase& c : cases)
        EXPECT_EQ(call(c.command, c.args).outcome, refused("invalid args `app` for command `" + std::string(c.command) +
                                                           "`: the studio's window is not available"));
}

// ---- Templates ----

TEST_F(DialogCommands, TemplatesAreStoredOneByOneUntilTheFirstFailure) {
    // Of three files the second is bad. The first stays stored, the third is not reached and the
    // reply carries just the error, so a failure does not undo what came before it.
    const fs::path first = picked("第一.png", make_png(30, 40));
    // Named .png, but its bytes begin with the GIF89a signature, so it is the content that gets it
    // refused and not the extension.
    const fs::path gif = picked("动图.png", Bytes{'G', 'I', 'F', '8', '9', 'a', 16, 0, 16, 0, 0, 0, 0, ';', ';', ';'});
    const fs::path third = picked("第三.png", make_png(30, 40));
    window.answer_open(std::vector<ChosenPath>{first, gif, third});
    EXPECT_EQ(call("pick_and_import_templates_dialog", {{"groupId", "grp_default"}}).outcome,
              failed_with("VALIDATION_ERROR", "不支持的图片编码格式（仅支持 PNG / JPG / WebP）"));
    EXPECT_EQ(user_templates(), 1);
    EXPECT_EQ(query_text(*store, "SELECT title FROM template_items WHERE is_builtin = 0"), "第一");
}

TEST_F(DialogCommands, PickedTemplatesGoIntoTheGroupOrTheDefaultOne) {
    // The expected row is derived from this file: 160 by 90 gives the ratio 16:9, and the name
    // without its extension gives the title. The unknown group id sent below is no error but falls
    // back to grp_default.
    const fs::path file = picked("横幅.webp", make_webp(160, 90));
    // Entries that are no local file are skipped; what is stored is the reply's library.
    window.answer_open(std::vector<ChosenPath>{std::nullopt, file, std::nullopt});
    const CallAnswer answer = call("pick_and_import_templates_dialog", {{"groupId", "grp_none"}});
    EXPECT_EQ(answer.outcome, (CommandOutcome{true, to_json_text(*store->load_template_library())}));
    EXPECT_EQ(query_text(*store, "SELECT group_id FROM template_items WHERE is_builtin = 0"), "grp_default");
    EXPECT_EQ(query_text(*store, "SELECT native_aspect_ratio FROM template_items WHERE is_builtin = 0"), "16:9");
    EXPECT_EQ(query_text(*store, "SELECT title FROM template_items WHERE is_builtin = 0"), "横幅");

    // Nothing local among the entries: nothing stored, null.
    window.answer_open(std::vector<ChosenPath>{std::nullopt, std::nullopt});
    EXPECT_EQ(call("pick_and_import_templates_dialog", {{"groupId", "grp_default"}}).outcome,
              (CommandOutcome{true, "null"}));
    EXPECT_EQ(user_templates(), 1);
}

// ---- Logos ----

TEST_F(DialogCommands, TheGivenNameAndKeywordsBelongToTheFirstEntryOnly) {
    struct Expected {
        std::string name;
        std::vector<std::string> keywords;
    };
    struct Case {
        const char* name;
        Json args;
        std::vector<ChosenPath> entries;
        std::vector<Expected> logos;  // newest first
    };
    const fs::path brand = picked("brand.png", make_png(32, 32));
    const fs::path x = picked("x.png", make_png(32, 32));
    const fs::path y = picked("y.jpg", make_jpeg(32, 32));
    // A blank or absent name falls back to the file's stem, and empty, null or absent keywords
    // fall back to the resulting name. With x.png and y.jpg, the name Acme and the keywords a and
    // b, the first logo becomes Acme with a and b, while the second becomes y with the single
    // keyword y.
    const Case cases[] = {
        {"BlankNameNoKeywords", {{"name", "   "}, {"keywords", Json::array()}}, {brand}, {{"brand", {"brand"}}}},
        {"AbsentNameAndKeywords", Json::object(), {brand}, {{"brand", {"brand"}}}},
        {"NameAndKeywordsThenAFileOfItsOwn",
         {{"name", " Acme "}, {"keywords", {"a", "b"}}},
         {x, y},
         {{"y", {"y"}}, {"Acme", {"a", "b"}}}},
        {"NameWithoutKeywords", {{"name", "Acme"}, {"keywords", nullptr}}, {x}, {{"Acme", {"Acme"}}}},
        // The first entry is skipped: nobody takes the name.
        {"FirstEntryNotLocal", {{"name", "Acme"}, {"keywords", {"a"}}}, {std::nullopt, y}, {{"y", {"y"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without user logos. The loop walks a list returned by value, so the
        // deletions do not affect it.
        for (const auto& logo : user_logos()) ASSERT_OK(store->delete_product_logo(logo.id));
        window.answer_open(c.entries);
        const CallAnswer answer = call("pick_and_add_product_logo_dialog", c.args);
        EXPECT_EQ(answer.outcome, (CommandOutcome{true, to_json_text(*store->list_product_logos())}));
        const auto logos = user_logos();
        // With equal sizes and distinct expected names, finding each expected name also rules out
        // an extra logo.
        ASSERT_EQ(logos.size(), c.logos.size());
        // Added within the same second, so their order is not fixed: compare as sets by name.
        for (const Expected& expected : c.logos) {
            const auto found = std::ranges::find(logos, expected.name, &ProductLogoRecord::name);
            ASSERT_NE(found, logos.end()) << expected.name;
            EXPECT_EQ(found->keywords, expected.keywords);
        }
    }
}

TEST_F(DialogCommands, AReplacedLogoImageIsStoredUnderTheLogo) {
    const std::string logo_id = a_logo_id();
    const fs::path file = picked("新图.webp", make_webp(48, 48));
    window.answer_open(std::vector<ChosenPath>{file});
    const CallAnswer answer = call("pick_and_replace_product_logo_image_dialog",
                                   {{"logoId", logo_id}, {"name", " 新名 "}, {"keywords", {"甲;乙"}}});
    const auto logos = store->list_product_logos();
    ASSERT_OK(logos);
    EXPECT_EQ(answer.outcome, (CommandOutcome{true, to_json_text(*logos)}));
    const auto logo = std::ranges::find(*logos, logo_id, &ProductLogoRecord::id);
    ASSERT_NE(logo, logos->end());
    EXPECT_EQ(logo->name, "新名");
    // A single string was sent; the semicolon inside it separates two keywords.
    EXPECT_EQ(logo->keywords, (std::vector<std::string>{"甲", "乙"}));
    EXPECT_EQ(fs::path(logo->local_asset_path).parent_path(), root() / "logos");
    EXPECT_EQ(read_file_bytes(logo->local_asset_path), read_file_bytes(file));

    // An id that names no logo: nothing is written under it.
    window.answer_open(std::vector<ChosenPath>{file});
    EXPECT_EQ(call("pick_and_replace_product_logo_image_dialog",
                   {{"logoId", "logo_none"}, {"name", "n"}, {"keywords", Json::array()}})
                  .outcome,
              failed_with("NOT_FOUND", "未找到目标产品 Logo"));
    // The one file comes from the successful replacement above; a copy left behind by the refused
    // call would make it two.
    EXPECT_EQ(files_in("logos"), 1u);
}

// ---- Portraits, reference images, the export folder ----

TEST_F(DialogCommands, APickedPortraitIsStoredAndMayBecomeTheDefault) {
    const fs::path first = picked("我.png", make_png(32, 32));
    const fs::path second = picked("另一张.jpg", make_jpeg(32, 32));
    window.answer_open(std::vector<ChosenPath>{first});
    const Json added =
        parse_strict_json(call("pick_and_add_persona_dialog", {{"makeDefault", false}}).outcome.json).value();
    EXPECT_EQ(added["label"], "我");
    EXPECT_EQ(added["isDefault"], true);  // the first portrait is the default anyway
    window.answer_open(std::vector<ChosenPath>{second});
    const Json made_default =
        parse_strict_json(call("pick_and_add_persona_dialog", {{"makeDefault", true}}).outcome.json).value();
    EXPECT_EQ(made_default["isDefault"], true);
    const auto personas = store->list_personas();
    ASSERT_OK(personas);
    // The default portrait is listed first, so the second picture has taken the place of the
    // first.
    EXPECT_EQ(personas->front().id, made_default["id"]);

    // Two portraits exist already, and the loop adds eight more for i = 2 to 9, which makes ten.
    // The next one from the dialog would be the eleventh and is refused.
    for (int i = 2; i < 10; ++i) ASSERT_OK(store->add_persona_from_bytes("p", make_png(16, 16), false));
    window.answer_open(std::vector<ChosenPath>{first});
    EXPECT_EQ(call("pick_and_add_persona_dialog", {{"makeDefault", false}}).outcome,
              failed_with("VALIDATION_ERROR", "常用出镜人像库最多保存 10 张照片，请先删除不常用的照片"));
}

TEST_F(DialogCommands, APickedImageIsLookedAtBeforeItIsRead) {
    const fs::path image = picked("参考.jpg", make_jpeg(40, 40));
    // A directory with an image's extension, so its name alone cannot give it away.
    const fs::path folder = m_dir.path() / "pictures" / "folder.png";
    fs::create_directories(folder);
    const fs::path huge = picked("huge.png", make_png(20, 20));
    // 25 x 1024 x 1024 is 26,214,400, so this is one byte over the limit. The file still begins as
    // a real PNG, which leaves its size as the reason for the refusal.
    fs::resize_file(huge, 26'214'401);
    struct Case {
        const char* name;
        fs::path file;
        CommandOutcome outcome;
    };
    const Case cases[] = {
        {"AFolder", folder, failed_with("VALIDATION_ERROR", "图片文件为空或已损坏")},
        {"OverTheLimit", huge, failed_with("VALIDATION_ERROR", "单张图片体积不能超过 25MB")},
        {"Gone", m_dir.path() / "pictures" / "gone.png",
         failed_with("STORAGE_ERROR", "本地存储读写异常：No such file or directory")},
        {"NotAnImage", picked("text.png", Bytes(40, 't')),
         failed_with("VALIDATION_ERROR", "不支持的图片格式（仅支持 PNG / JPG / WebP）")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.answer_open(std::vector<ChosenPath>{c.file});
        EXPECT_EQ(call("pick_and_import_image_dialog").outcome, c.outcome);
        EXPECT_EQ(files_in("uploads"), 0u);
    }
    window.answer_open(std::vector<ChosenPath>{image});
    const CallAnswer answer = call("pick_and_import_image_dialog");
    ASSERT_TRUE(answer.outcome.ok) << answer.outcome.json;
    const fs::path stored = parse_strict_json(answer.outcome.json)->get<std::string>();
    EXPECT_EQ(stored.parent_path(), root() / "uploads");
    EXPECT_EQ(stored.extension(), ".jpg");
    EXPECT_EQ(read_file_bytes(stored), read_file_bytes(image));
}

// The chosen folder goes back as a bare JSON string, and the settings must compare equal before
// and after the call.
TEST_F(DialogCommands, TheExportFolderIsHandedBackAndNotStored) {
    const auto settings_before = store->get_settings();
    ASSERT_OK(settings_before);
    const fs::path folder = m_dir.path() / "导出";
    window.answer_folder(folder);
    EXPECT_EQ(call("pick_export_directory_dialog").outcome, (CommandOutcome{true, refusal_json(folder.string())}));
    EXPECT_EQ(store->get_settings(), settings_before);
    // It takes no state: a studio not yet started answers it too.
    state.reset();
    window.answer_folder(folder);
    EXPECT_EQ(call("pick_export_directory_dialog").outcome, (CommandOutcome{true, refusal_json(folder.string())}));
}

}  // namespace
}  // namespace lumacrest::test
