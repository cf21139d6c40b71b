/*
 * Builds a small tree of real files, folders and links, then asks the store which path texts it
 * admits as managed assets. Two tests run tables of cases through a shared checker, which expects
 * either the exact canonical path or the exact error. The other two change a managed folder on
 * disk first and check that the answer follows the current state. Since each test has its own
 * fixture object, the cases in a table share one tree and only read it.
 */
#include "support/store_fixture.h"
#include "util/files.h"
#include "util/text.h"

#include <fstream>
#include <variant>

namespace lumacrest::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr std::string_view kBoundary = "安全边界拦截：仅允许访问应用受管图库目录内的图片资产";

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // next step. It does not create folders, hence the call above.
    std::ofstream(file) << "x";
}

// A data root with files inside and beside the managed folders, and a resource root whose
// builtin folder holds a file, a sub-folder and a link that leads out of it.
class PathGuard : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        touch(root() / "covers/a.png");
        touch(root() / "uploads/u.png");
        touch(root() / "personas/p.png");
        // "covers2" begins with "covers", so a plain text prefix test would wrongly let it in.
        // "COVERS" needs a file system that tells case apart; elsewhere it would be the same
        // folder as "covers".
        touch(root() / "covers2/x.png");
        touch(root() / "COVERS/x.png");
        touch(outside());
        fs::create_symlink(outside(), root() / "covers/link_out.png");
        fs::create_symlink(root() / "personas/p.png", root() / "covers/link_in.png");

        touch(builtin_root() / "builtin/t.webp");
        touch(builtin_root() / "builtin/a..b.webp");
        touch(builtin_root() / "builtin/sub/n.png");
        fs::create_symlink(outside(), builtin_root() / "builtin/escape.png");
    }

    // Has to sit beside root(), not under it: the case "uploads/../../elsewhere/outside.png"
    // climbs two levels from uploads and must land on this existing file to be refused at the
    // boundary instead of reported missing.
    fs::path outside() const { return m_dir.path() / "elsewhere/outside.png"; }
    fs::path builtin_root() const { return m_dir.path() / "resources"; }
    // Resolves links in the temporary directory's own path too, so expected and returned paths
    // compare equal. It throws if the path does not exist, so missing files are expected by their
    // text instead.
    static fs::path canon(const fs::path& p) { return fs::canonical(p); }

    Result<fs::path> guard(std::string_view text) const {
        return store->verify_managed_asset_path(text, builtin_root());
    }
};

struct GuardCase {
    std::string name;
    std::string text;
    // The canonical path admitted, or the refusal.
    std::variant<fs::path, StudioError> expected;
};

// A failed ASSERT returns from this helper only, so the loop in the calling test still runs the
// remaining cases, and the trace tells which one failed.
void expect_case(const Result<fs::path>& got, const GuardCase& c) {
    SCOPED_TRACE(c.name);
    if (const auto* path = std::get_if<fs::path>(&c.expected)) {
        ASSERT_TRUE(got.has_value()) << got.error().debug_string();
        EXPECT_EQ(*got, *path);
    } else {
        ASSERT_FALSE(got.has_value()) << "admitted " << *got;
        EXPECT_EQ(got.error(), std::get<StudioError>(c.expected)) << got.error().debug_string();
    }
}

TEST_F(PathGuard, BuiltinPaths) {
    const fs::path t = canon(builtin_root() / "builtin/t.webp");
    // Refusal goes by the text, not by where the path leads: "builtin/sub/../t.webp" would end at
    // a real file inside the folder, and "a..b.webp" exists, yet both are illegal.
    const auto illegal = StudioError::validation("非法的内置模板路径");
    const std::string joined_missing = path_to_text(builtin_root() / "builtin/missing.png");
    // The s suffix keeps all 20 characters; a plain literal would stop at the NUL and leave the 15
    // of "/builtin/t.webp", which is admitted. The expected message uses substr(1) because
    // appending a path with a leading slash would replace builtin_root() altogether.
    const std::string with_nul = "/builtin/t.webp\0.png"s;
    const std::vector<GuardCase> cases = {
        {"leading slash", "/builtin/t.webp", t},
        {"no leading slash", "builtin/t.webp", t},
        {"blanks trimmed", " \t\u3000/builtin/t.webp\n ", t},
        {"sub-folder", "/builtin/sub/n.png", canon(builtin_root() / "builtin/sub/n.png")},
        {"folder itself", "/builtin/", canon(builtin_root() / "builtin")},
        {"climbing out", "/builtin/../outside.png", illegal},
        {"climbing back in", "builtin/sub/../t.webp", illegal},
        {"two dots inside a name", "builtin/a..b.webp", illegal},
        {"backslash", "/builtin/sub\\n.png", illegal},
        {"missing file", "/builtin/missing.png", StudioError::not_found("找不到内置资源文件：" + joined_missing)},
        {"link out of builtin", "/builtin/escape.png", StudioError::validation("内置资源路径越界，已拒绝访问")},
        // The part before the NUL names a real file; it must not be what gets resolved.
        {"NUL byte", with_nul,
         StudioError::not_found("找不到内置资源文件：" + (builtin_root() / with_nul.substr(1)).string())},
        // Only "/builtin/" and "builtin/" are built-in; anything else is a local path.
        {"two leading slashes", "//builtin/t.webp", StudioError::not_found("找不到本地图片文件：//builtin/t.webp")},
        {"capitals", "/BUILTIN/t.webp", StudioError::not_found("找不到本地图片文件：/BUILTIN/t.webp")},
    };
    for (const auto& c : cases) expect_case(guard(c.text), c);
}

TEST_F(PathGuard, LocalPaths) {
    const fs::path a = canon(root() / "covers/a.png");
    // Applies to paths that exist. A missing one gives the not-found error even outside the
    // managed folders, as "//builtin/t.webp" does in the test above.
    const auto boundary = StudioError::validation(std::string(kBoundary));
    const std::string a_text = (root() / "covers/a.png").string();
    const std::string a_then_nul = a_text + "\0/../../elsewhere/outside.png"s;
    const std::string missing = (root() / "covers/missing.png").string();
    // Only "covers" and "COVERS" are created, so "Covers" names nothing where case matters.
    const std::string other_case = (root() / "Covers/a.png").string();
    // Links are judged by their target: link_in.png sits in covers but is admitted as
    // personas/p.png, while link_out.png is refused. The relative case depends on the working
    // directory, which fs::relative uses as its base.
    const std::vector<GuardCase> cases = {
        {"file in covers", a_text, a},
        {"blanks trimmed", "  " + a_text + " \r\n", a},
        {"file in uploads", (root() / "uploads/u.png").string(), canon(root() / "uploads/u.png")},
        {"step up that stays inside", (root() / "uploads/../covers/a.png").string(), a},
        {"relative text", fs::relative(root() / "covers/a.png").string(), a},
        {"link to another managed folder", (root() / "covers/link_in.png").string(), canon(root() / "personas/p.png")},
        {"managed folder itself", (root() / "covers").string(), canon(root() / "covers")},
        {"step up and out", (root() / "uploads/../../elsewhere/outside.png").string(), boundary},
        {"link out of covers", (root() / "covers/link_out.png").string(), boundary},
        {"sibling with a longer name", (root() / "covers2/x.png").string(), boundary},
        {"folder in capitals", (root() / "COVERS/x.png").string(), boundary},
        {"database file", (root() / kDatabaseFileName).string(), boundary},
        {"data root", root().string(), boundary},
        {"file elsewhere", outside().string(), boundary},
        {"folder elsewhere", outside().parent_path().string(), boundary},
        {"missing file", missing, StudioError::not_found("找不到本地图片文件：" + missing)},
        {"folder name in other case", other_case, StudioError::not_found("找不到本地图片文件：" + other_case)},
        {"NUL byte", a_then_nul, StudioError::not_found("找不到本地图片文件：" + a_then_nul)},
        {"empty", "", StudioError::validation("图片路径不能为空")},
        {"only white space", " \t\u3000\u2028 ", StudioError::validation("图片路径不能为空")},
    };
    for (const auto& c : cases) expect_case(guard(c.text), c);
}

TEST_F(PathGuard, MissingManagedFolderIsSkipped) {
    // One managed folder that cannot be resolved must not make the call fail for files in the
    // others.
    fs::remove_all(root() / "covers");
    const auto admitted = guard((root() / "uploads/u.png").string());
    ASSERT_TRUE(admitted.has_value()) << admitted.error().debug_string();
    EXPECT_EQ(*admitted, canon(root() / "uploads/u.png"));
}

TEST_F(PathGuard, FoldersAreResolvedOnEveryCall) {
    // Makes one successful call before the folders change, so that anything remembered from it
    // would show up below.
    ASSERT_TRUE(guard((root() / "covers/a.png").string()).has_value());
    // A managed folder replaced by a link to elsewhere now admits what the link leads to: the
    // folders are resolved at each call, never remembered from an earlier one.
    fs::remove_all(root() / "logos");
    fs::create_symlink(outside().parent_path(), root() / "logos");
    const auto through_link = guard((root() / "logos/outside.png").string());
    ASSERT_TRUE(through_link.has_value()) << through_link.error().debug_string();
    EXPECT_EQ(*through_link, canon(outside()));
}

}  // namespace
}  // namespace lumacrest::test
