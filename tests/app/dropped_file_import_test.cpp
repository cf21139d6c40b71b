/*
 * Checks the commands that import image files by path after the user has dropped them on the
 * window. A path is accepted when it was recorded in the state's list of dropped paths, so tests
 * create a file, record it and then pass its path to a command. The commands make canvas cards,
 * cover templates or a plain copy, and the tests compare the replies with the store's rows and the
 * managed folders. A parameterised part runs each kind of bad path through the three commands to
 * show that the first failure ends an import while earlier results stay.
 */
#include "app_fixture.h"

#include "support/case_names.h"
#include "support/image_fixtures.h"
#include "util/files.h"

#include <filesystem>
#include <set>

namespace lumacrest::test {
namespace {

namespace fs = std::filesystem;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

const char* const kNotDropped = "安全校验未通过：仅允许导入由系统直接拖入的图片文件";

// The file helpers are public because the lambdas in kBadPaths call them from outside the class;
// the counting helpers are used from test bodies alone and can stay protected.
class DroppedFileImports : public AppTest {
public:
    fs::path desktop() const { return m_dir.path() / "desktop"; }

    // Writes the file without recording it as dropped, which is what the refusal of undropped
    // paths needs. The name may contain folders, so the parent is created first.
    fs::path on_desktop(const std::string& name, const Bytes& bytes) {
        const fs::path file = desktop() / name;
        EXPECT_OK(make_directories(file.parent_path()));
        EXPECT_OK(write_file_bytes(file, bytes));
        return file;
    }

    // A file on the user's desktop that the user then dropped on the window; each in a folder of
    // its own, so names may repeat.
    std::string dropped(const std::string& name, const Bytes& bytes) {
        // The counter makes the folder: dropping a.png first and b.png next gives 1/a.png and
        // 2/b.png.
        const fs::path file = on_desktop(std::to_string(++m_drops) + "/" + name, bytes);
        const fs::path paths[] = {file};
        // Without this record the import commands refuse the path with kNotDropped.
        state->os_dropped_paths.record(paths);
        return file.string();
    }

protected:
    // Takes the first listed project, or an empty string when there is none.
    std::string project_id() {
        const auto projects = store->list_projects();
        EXPECT_OK(projects);
        return projects && !projects->empty() ? projects->front().id : "";
    }

    std::size_t files_in(std::string_view folder) {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root() / folder)) ++count;
        return count;
    }

    int m_drops = 0;

    std::int64_t image_cards() { return query_int(*store, "SELECT COUNT(*) FROM canvas_image_cards"); }
    // The one template of the library whose id was not seen before.
    static Json new_template(const Json& library, std::set<std::string>& seen) {
        // Stays null when no id is new. Each id is entered into seen on the way, so a first call
        // with the whole library marks what is already there and later calls return the addition.
        Json found;
        for (const auto& item : library["templates"])
            if (seen.insert(item["id"].get<std::string>()).second) found = item;
        return found;
    }

    std::int64_t custom_templates() {
        return query_int(*store, "SELECT COUNT(*) FROM template_items WHERE is_builtin = 0");
    }
};

// ---- Image cards ----

TEST_F(DroppedFileImports, ImageCardsAreLaidOutSideBySideFromTheStart) {
    const std::vector<std::string> paths = {dropped("一.png", make_png(64, 48)), dropped("二.jpg", make_jpeg(30, 40)),
                                            dropped("三.webp", make_webp(90, 160))};
    const Json cards = reply("create_canvas_image_cards_from_paths",
                             {{"projectId", project_id()}, {"paths", paths}, {"startX", 100}, {"startY", 200}});
    ASSERT_EQ(cards.size(), 3u);
    // Cards are 312 apart whatever the image width: 100, then 100 + 312 = 412, then 100 + 2 x 312
    // = 724. The ratios are the reduced sizes, for example 64 x 48 gives 4:3.
    const struct {
        const char* title;
        double x;
        int width;
        const char* ratio;
    } expected[] = {{"一", 100, 64, "4:3"}, {"二", 412, 30, "3:4"}, {"三", 724, 90, "9:16"}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cards[i]["title"], expected[i].title);
        EXPECT_EQ(cards[i]["posX"], expected[i].x);
        EXPECT_EQ(cards[i]["posY"], 200.0);
        EXPECT_EQ(cards[i]["naturalWidth"], expected[i].width);
        EXPECT_EQ(cards[i]["aspectRatio"], expected[i].ratio);
        // A copy in the managed folder; the dropped file itself stays as it was.
        const fs::path copy = cards[i]["localFilePath"].get<std::string>();
        EXPECT_EQ(copy.parent_path(), root() / "uploads");
        EXPECT_EQ(read_file_bytes(copy), read_file_bytes(paths[i]));
    }
    // Compared with freshly made bytes, because the check in the loop would also pass if the
    // original and the copy had changed alike.
    EXPECT_EQ(read_file_bytes(paths[0]), Result<Bytes>(make_png(64, 48)));
}

TEST_F(DroppedFileImports, WithoutBothStartCoordinatesTheStorePlacesEachCard) {
    const std::string path = dropped("a.png", make_png(20, 20));
    // One coordinate alone does not count: with startX 500 and a null or absent startY the card
    // still lands at 80, as it does with no start at all.
    for (const Json& start : {Json{{"startX", 500}, {"startY", nullptr}}, Json{{"startY", 500}}, Json::object()}) {
        SCOPED_TRACE(start.dump());
        Json args = {{"projectId", project_id()}, {"paths", {path}}};
        args.update(start);
        const Json cards = reply("create_canvas_image_cards_from_paths", args);
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(cards[0]["posX"], 80.0);
    }
}

TEST_F(DroppedFileImports, APositionTakenIsMovedDownClearOfTheOtherCard) {
    // One drop serves both imports below, so a recorded path stays usable after its first import.
    const std::string path = dropped("a.png", make_png(20, 20));
    const Json args = {{"projectId", project_id()}, {"paths", {path}}, {"startX", 100}, {"startY", 200}};
    const Json first = reply("create_canvas_image_cards_from_paths", args);
    const Json second = reply("create_canvas_image_cards_from_paths", args);
    EXPECT_EQ(second[0]["posX"], 100.0);
    EXPECT_GT(second[0]["posY"].get<double>(), first[0]["posY"].get<double>());
    // The same dropped file, imported again: a second copy.
    EXPECT_NE(second[0]["localFilePath"], first[0]["localFilePath"]);
}

// ---- Titles ----

TEST_F(DroppedFileImports, TitlesComeFromTheFileReadOrTheDefault) {
    // A link on the desktop to a file elsewhere is read through its canonical path, and named by it.
    const fs::path target = on_desktop("elsewhere/原图 名字.png", make_png(20, 20));
    fs::create_symlink(target, desktop() / "快捷方式.png");
    // The link's own path is what gets recorded, not the target's. The import must match the link
    // against the record and still take the title from the target's name.
    const fs::path link_paths[] = {desktop() / "快捷方式.png"};
    state->os_dropped_paths.record(link_paths);
    // A target whose name is not UTF-8 gives no title.
    const fs::path odd_target = on_desktop("elsewhere/\xff\xfe.png", make_png(20, 20));
    fs::create_symlink(odd_target, desktop() / "odd_link.png");
    const fs::path odd_paths[] = {desktop() / "odd_link.png"};
    state->os_dropped_paths.record(odd_paths);
    const std::string long_stem(60, 'x');

    // The three commands share one way of deriving a title from the file name but differ in the
    // default for an unusable name and in the length they keep, so each has its own expectation.
    struct Case {
        std::string path;
        std::string card_title;
        std::string ad_hoc_title;
        std::string template_title;
    };
    const Case cases[] = {
        {dropped("  标题  .png", make_png(20, 20)), "标题", "标题", "标题"},
        {dropped("\u3000 .png", make_png(20, 20)), "本地参考图", "拖入参考图", "自定义封面模板"},
        {(desktop() / "快捷方式.png").string(), "原图 名字", "原图 名字", "原图 名字"},
        {(desktop() / "odd_link.png").string(), "本地参考图", "拖入参考图", "自定义封面模板"},
        // The ad-hoc title is whole; the store cuts card titles to 40 characters.
        {dropped(long_stem + ".png", make_png(20, 20)), std::string(40, 'x'), long_stem, std::string(40, 'x')},
        // Blanks the page left around the path are trimmed before the check.
        {"  " + dropped("边.png", make_png(20, 20)) + " ", "边", "边", "边"},
    };
    // Filled with the ids present before the first case, so that new_template picks out the
    // template each case adds.
    std::set<std::string> templates_seen;
    new_template(reply("load_template_library"), templates_seen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Json cards =
            reply("create_canvas_image_cards_from_paths", {{"projectId", project_id()}, {"paths", {c.path}}});
        EXPECT_EQ(cards[0]["title"], c.card_title);
        const Json ad_hoc = reply("import_dropped_ad_hoc_image_from_path", {{"path", c.path}});
        EXPECT_EQ(ad_hoc["title"], c.ad_hoc_title);
        const Json library =
            reply("import_dropped_templates_from_paths", {{"groupId", "grp_default"}, {"paths", {c.path}}});
        EXPECT_EQ(new_template(library, templates_seen)["title"], c.template_title);
    }
}

// ---- Ad-hoc reference images ----

TEST_F(DroppedFileImports, AnAdHocImageIsCopiedWithoutARecord) {
    const std::string path = dropped("参考.webp", make_webp(32, 32));
    const CallAnswer answer = call("import_dropped_ad_hoc_image_from_path", {{"path", path}});
    ASSERT_TRUE(answer.outcome.ok) << answer.outcome.json;
    const Json result = parse_strict_json(answer.outcome.json).value();
    const std::string stored = result["localFilePath"];
    // Compared as text to fix the order of the two keys and the absence of any others;
    // refusal_json supplies the path as a quoted JSON string.
    EXPECT_EQ(answer.outcome.json, R"({"localFilePath":)" + refusal_json(stored) + R"(,"title":"参考"})");
    EXPECT_EQ(fs::path(stored).parent_path(), root() / "uploads");
    EXPECT_TRUE(stored.ends_with(".webp"));
    EXPECT_EQ(read_file_bytes(stored), read_file_bytes(path));
    EXPECT_EQ(image_cards(), 0);
    const Json again = reply("import_dropped_ad_hoc_image_from_path", {{"path", path}});
    EXPECT_NE(again["localFilePath"], result["localFilePath"]);
}

// ---- Templates ----

TEST_F(DroppedFileImports, TemplatesGoIntoTheGroupOrTheDefaultOneAndTheReplyIsTheWholeLibrary) {
    const Json created = reply("create_template_group", {{"name", "我的"}});
    // The reply holds the whole library, so the id of the new group has to be looked up by its
    // name.
    std::string group_id;
    for (const auto& group : created["groups"])
        if (group["name"] == "我的") group_id = group["id"];
    const std::vector<std::string> paths = {dropped("t1.png", make_png(30, 40)), dropped("t2.jpg", make_jpeg(160, 90))};

    const Json into_group = reply("import_dropped_templates_from_paths", {{"groupId", group_id}, {"paths", paths}});
    // Both sides pass through Json before the comparison, so spacing in the reply's text does not
    // matter.
    EXPECT_EQ(into_group.dump(), parse_strict_json(to_json_text(*store->load_template_library()))->dump());
    const Json into_nowhere = reply("import_dropped_templates_from_paths", {{"groupId", "grp_none"}, {"paths", paths}});
    std::map<std::string, std::vector<std::string>> groups_and_ratios;
    for (const auto& item : into_nowhere["templates"])
        if (!item["isBuiltin"].get<bool>()) groups_and_ratios[item["groupId"]].push_back(item["nativeAspectRatio"]);
    EXPECT_EQ(groups_and_ratios[group_id].size(), 2u);
    EXPECT_EQ(groups_and_ratios["grp_default"].size(), 2u);
    // Two keys mean that no template was filed under grp_none. Indexing a map adds missing keys,
    // but such an empty entry would already have failed the size checks above.
    EXPECT_EQ(groups_and_ratios.size(), 2u);
    // Two files imported twice give four copies; importing a path again does not reuse the earlier
    // copy.
    EXPECT_EQ(files_in("templates"), 4u);
}

// ---- Paths that fail, for each command: the first failure ends it, what came before it stays ----

struct BadPath {
    const char* name;
    // A function and not a path, because the table is built before a fixture exists and the file
    // has to be made inside the running test.
    std::function<std::string(DroppedFileImports&)> make;
    CommandOutcome outcome;
};

struct PathCommand {
    const char* name;
    // The arguments for the paths; one path only for the ad-hoc import.
    std::function<Json(const std::string& project_id, const std::vector<std::string>& paths)> args;
    // Decides whether the bad path is sent between two good ones or by itself, and so how many
    // stored files are expected.
    bool takes_several;
};

const PathCommand kPathCommands[] = {
    {"create_canvas_image_cards_from_paths",
     [](const std::string& project, const std::vector<std::string>& paths) {
         return Json{{"projectId", project}, {"paths", paths}, {"startX", 0}, {"startY", 0}};
     },
     true},
    {"import_dropped_templates_from_paths",
     [](const std::string&, const std::vector<std::string>& paths) {
         return Json{{"groupId", "grp_default"}, {"paths", paths}};
     },
     true},
    {"import_dropped_ad_hoc_image_from_path",
     [](const std::string&, const std::vector<std::string>& paths) {
         return Json{{"path", paths.front()}};
     },
     false},
};

class FailingPaths : public DroppedFileImports, public ::testing::WithParamInterface<BadPath> {};

// The three commands share one store within a test, so the checks use differences from the counts
// taken just before each call and not absolute numbers.
TEST_P(FailingPaths, EndTheImportKeepingWhatCameBefore) {
    const BadPath& bad = GetParam();
    for (const PathCommand& command : kPathCommands) {
        SCOPED_TRACE(command.name);
        const std::string good = dropped("good.png", make_png(20, 20));
        const std::string after = dropped("after.png", make_png(24, 24));
        // Made anew for each command, as some of the bad paths are files that were removed or
        // replaced after being recorded.
        const std::string bad_path = bad.make(*this);
        const std::size_t uploads = files_in("uploads"), templates = files_in("templates");
        const std::int64_t cards = image_cards(), items = custom_templates();

        // The bad path sits in the middle: good.png shows that earlier work is kept, and after.png
        // that nothing later is done. An import that went on would leave two results instead of
        // one.
        const std::vector<std::string> paths = command.takes_several ? std::vector<std::string>{good, bad_path, after}
                                                                     : std::vector<std::string>{bad_path};
        EXPECT_EQ(call(command.name, command.args(project_id(), paths)).outcome, bad.outcome);

        const std::size_t kept = command.takes_several ? 1 : 0;
        const bool cards_command = std::string_view(command.name) == "create_canvas_image_cards_from_paths";
        const bool templates_command = std::string_view(command.name) == "import_dropped_templates_from_paths";
        EXPECT_EQ(image_cards(), cards + (cards_command ? 1 : 0));
        EXPECT_EQ(custom_templates(), items + (templates_command ? 1 : 0));
        // Cards keep their files in uploads and templates in templates, so the sum of both folders
        // serves all three commands.
        EXPECT_EQ(files_in("uploads") + files_in("templates"), uploads + templates + kept);
    }
}

// Apart from the first entry, the paths are recorded as dropped, and apart from notes.txt they end
// in .png. Each therefore gets past the earlier checks and fails for the reason its name gives,
// with that reason's own message.
const BadPath kBadPaths[] = {
    {"NeverDropped", [](DroppedFileImports& t) { return t.on_desktop("other.png", make_png(20, 20)).string(); },
     failed_with("VALIDATION_ERROR", kNotDropped)},
    {"NotAnImageName", [](DroppedFileImports& t) { return t.dropped("notes.txt", bytes_of("hello")); },
     failed_with("VALIDATION_ERROR", "仅支持 PNG / JPG / WebP 格式的图片文件")},
    {"RemovedAfterTheDrop",
     [](DroppedFileImports& t) {
         const std::string path = t.dropped("gone.png", make_png(20, 20));
         fs::remove(path);
         return path;
     },
     failed_with("STORAGE_ERROR", "本地存储读写异常：No such file or directory")},
    {"ReplacedByAFolder",
     [](DroppedFileImports& t) {
         // Recorded while it was still a file. The path stays in the record after the swap, so the
         // refusal has to come from looking at what is on disk at import time.
         const std::string path = t.dropped("folder.png", make_png(20, 20));
         fs::remove(path);
         fs::create_directory(path);
         return path;
     },
     failed_with("VALIDATION_ERROR", "图片文件为空或已损坏")},
    {"OverTheSizeLimit",
     [](DroppedFileImports& t) {
         const std::string path = t.dropped("huge.png", make_png(20, 20));
         // One byte more than 25 x 1024 x 1024 = 26,214,400, the largest size that fits the limit.
         fs::resize_file(path, 26'214'401);
         return path;
     },
     failed_with("VALIDATION_ERROR", "单张图片体积不能超过 25MB")},
    {"TextNamedPng", [](DroppedFileImports& t) { return t.dropped("fake.png", bytes_of("just some text here")); },
     failed_with("VALIDATION_ERROR", "不支持的图片格式（仅支持 PNG / JPG / WebP）")},
    {"GifNamedPng",
     [](DroppedFileImports& t) {
         // The explicit length of 16 keeps the zero bytes, at which a plain C string would end.
         // The GIF signature earns another message than plain text does.
         return t.dropped("anim.png", bytes_of(std::string_view("GIF89a\x10\0\x10\0\0\0\0;;;;;", 16)));
     },
     failed_with("VALIDATION_ERROR", "不支持的图片编码格式（仅支持 PNG / JPG / WebP）")},
};

// Seven bad paths, each tried with three commands, give seven tests and 21 failing calls.
INSTANTIATE_TEST_SUITE_P(EveryCommand, FailingPaths, ::testing::ValuesIn(kBadPaths), case_name);

// An empty list is an error with its own text for each command, not a success with an empty reply.
// The ad-hoc import takes a single path and has no such case.
TEST_F(DroppedFileImports, AnEmptyListStoresNothing) {
    EXPECT_EQ(
        call("create_canvas_image_cards_from_paths", {{"projectId", project_id()}, {"paths", Json::array()}}).outcome,
        failed_with("VALIDATION_ERROR", "未检测到可导入的 PNG / JPG / WebP 图片文件"));
    EXPECT_EQ(
        call("import_dropped_templates_from_paths", {{"groupId", "grp_default"}, {"paths", Json::array()}}).outcome,
        failed_with("VALIDATION_ERROR", "未检测到可保存的 PNG / JPG / WebP 封面模板图片"));
    EXPECT_EQ(image_cards(), 0);
    EXPECT_EQ(custom_templates(), 0);
}

TEST_F(DroppedFileImports, AProjectThatIsGoneFailsInTheStore) {
    const std::string path = dropped("a.png", make_png(20, 20));
    const CommandOutcome outcome =
        call("create_canvas_image_cards_from_paths", {{"projectId", "proj_none"}, {"paths", {path}}}).outcome;
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(image_cards(), 0);
    // The image is good and was dropped, so a copy could have been made before the store refused
    // the project; none may remain.
    EXPECT_EQ(files_in("uploads"), 0u);
}

}  // namespace
}  // namespace lumacrest::test
