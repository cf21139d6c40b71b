// What the page may reach: no inline script, local files only inside the studio's own folders,
// and no other origin in the window.

#include "e2e/studio_test.h"

#include "support/image_fixtures.h"

#include <fstream>

namespace lumacrest::test {
namespace {

// The listener is added before anything is inserted, so a violation raised at once is still
// recorded. Without a policy the script would run as soon as it is appended, and the image, whose
// data is no valid picture, would fail to load and fire its onerror. That happens later, hence the
// 300 ms wait before the flags are read.
constexpr std::string_view kInsertInlineScripts = R"js(
const violations = [];
document.addEventListener('securitypolicyviolation', (event) => violations.push(event.violatedDirective));
const script = document.createElement('script');
script.textContent = 'window.__inlineScriptRan = true;';
document.head.appendChild(script);
const image = document.createElement('img');
image.setAttribute('onerror', 'window.__inlineHandlerRan = true;');
image.src = 'data:image/png;base64,AAAA';
document.body.appendChild(image);
await new Promise((resolve) => setTimeout(resolve, 300));
return {
  scriptRan: window.__inlineScriptRan === true,
  handlerRan: window.__inlineHandlerRan === true,
  violations,
};
)js";

TEST_F(StudioTest, InlineScriptPutIntoThePageNeverRuns) {
    PageJson result = page(kInsertInlineScripts);
    EXPECT_EQ(result["scriptRan"], false);
    EXPECT_EQ(result["handlerRan"], false);
    // The policy is what stopped them, not something else.
    EXPECT_FALSE(result["violations"].empty()) << result;
}

// The query is joined after the path has been converted, so it stays a query of the address
// instead of becoming part of the file name.
constexpr std::string_view kLoadLocalImage = R"js(
const [path, query = ''] = args;
return await window.__e2e.loadImage(window.__LUMACREST_SHELL__.convertFileSrc(path) + query);
)js";

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(StudioTest, AssetSchemeServesImagesInsideTheDataRootAndNothingOutside) {
    PageJson import = import_generated_png(20'000, 5, 64);
    ASSERT_TRUE(import["ok"].get<bool>()) << import;
    const std::filesystem::path stored = import["value"].get<std::string>();

    // The same kind of picture outside every served folder, and two ways of pointing at it from
    // inside the data root.
    const std::filesystem::path outside = world.outside_folder() / "outside.png";
    // A real picture, so that a failed load cannot be put down to bad image data.
    write_file(outside, make_png(64, 64));
    const std::filesystem::path link = stored.parent_path() / "link-to-outside.png";
    std::filesystem::create_symlink(outside, link);
    // Joining paths does not resolve the `..` parts, so they are still in the string handed to the
    // page.
    const std::string climbing = (stored.parent_path() / ".." / ".." / ".." / "outside" / "outside.png").string();

    // A cover as large as the service's, for the smaller copies the canvas asks for.
    const std::filesystem::path cover = stored.parent_path() / "large-cover.jpg";
    write_file(cover, make_jpeg(1536, 2048));

    // A height of 0 means the height is not compared. Cases that must not load leave both sizes at
    // 0, since neither is looked at.
    struct Case {
        std::string_view what;
        std::string path;
        std::string query;
        bool loads;
        int width = 0;
        int height = 0;
    };
    // Asking for side=512 bounds the longer side: 2048 shrinks by 4 to 512, and 1536 becomes 384.
    // An image already smaller than the side keeps its width of 64. An unlisted size or an unknown
    // query must fail rather than fall back to the full image. The three outside paths are tried
    // with a query too, because a smaller copy must be refused just as the file itself is.
    const std::vector<Case> cases = {
        {"an imported image", stored.string(), "", true, 64},
        {"a file outside the served folders", outside.string(), "", false},
        {"a link inside the data root to a file outside", link.string(), "", false},
        {"a path that climbs out of the data root", climbing, "", false},
        {"a large cover itself", cover.string(), "", true, 1536, 2048},
        {"a smaller copy of a large cover", cover.string(), "?side=512", true, 384, 512},
        {"the same copy again", cover.string(), "?side=512", true, 384, 512},
        {"a copy of an image smaller than asked", stored.string(), "?side=256", true, 64},
        {"a copy at a size not offered", cover.string(), "?side=500", false},
        {"another query", cover.string(), "?width=512", false},
        {"a copy of a file outside the served folders", outside.string(), "?side=256", false},
        {"a copy through a link to a file outside", link.string(), "?side=256", false},
        {"a copy along a path that climbs out", climbing, "?side=256", false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        PageJson result = page(kLoadLocalImage, PageJson::array({item.path, item.query}));
        EXPECT_EQ(result["loaded"], item.loads) << item.path << item.query << ": " << result;
        if (item.loads) {
            EXPECT_EQ(result["width"], item.width) << result;
            if (item.height) {
                EXPECT_EQ(result["height"], item.height) << result;
            }
        }
    }
}

// Setting the address only starts a navigation, so the script still gets to return the address it
// read beforehand.
constexpr std::string_view kNavigateAway = R"js(
const [target] = args;
const before = String(window.location.href);
window.location.href = target;
return before;
)js";

// Runs as a separate call after the attempt, and waits 500 ms so that a navigation that was let
// through would show in the address.
constexpr std::string_view kWhereIsThePage = R"js(
await new Promise((resolve) => setTimeout(resolve, 500));
return {href: String(window.location.href), desktop: window.__LUMACREST_DESKTOP__ === true};
)js";

TEST_F(StudioTest, NavigationToAnotherOriginLeavesThePageWhereItIs) {
    for (const std::string_view target : {"https://example.com/", "http://127.0.0.1:9/", "file:///etc/hostname"}) {
        SCOPED_TRACE(target);
        PageJson before = page(kNavigateAway, PageJson::array({target}));
        PageJson after = page(kWhereIsThePage);
        // The fields below mean nothing without an object, so the test stops here if the page did
        // not answer with one.
        ASSERT_TRUE(after.is_object()) << "the page is gone";
        EXPECT_EQ(after["href"], before) << after;
        EXPECT_EQ(after["desktop"], true) << after;
        // An unchanged address alone would not show that the page can still reach the backend, so
        // a command is sent after each attempt.
        PageOutcome still_answers = invoke("list_projects");
        EXPECT_TRUE(still_answers.ok) << describe(still_answers);
    }
}

}  // namespace
}  // namespace lumacrest::test
