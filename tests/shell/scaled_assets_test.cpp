/*
 * Tests the cache of scaled image copies by itself, then the service that fills it from files on
 * disk. A request for a copy already held is answered before the call returns; otherwise a worker
 * makes the copy, and the answer comes back as a task on the main loop, which the fixture has to
 * run itself. The key joins path, file size, modification time and long side, so a file that has
 * changed no longer finds its old copy.
 */
#include "shell/scaled_assets.h"

#include "delivery/image_pixels.h"
#include "delivery/scaled_image.h"
#include "shell/main_thread_services.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace lumacrest {
namespace {

namespace fs = std::filesystem;

Bytes bytes_of(std::size_t size, std::uint8_t fill) { return Bytes(size, fill); }

// Needs no file on disk. Size and time are fixed, so two calls with the same path and side give
// equal keys.
ScaledAssetKey key_of(const char* path, std::uint32_t side = 512) {
    return {path, 100, fs::file_time_type(std::chrono::seconds(1'700'000'000)), side};
}

TEST(ScaledAssetCache, FindsACopyOnlyUnderItsWholeKey) {
    // Room for 1,048,576 bytes against the 10 stored, so a miss below comes from the key and not
    // from a copy being dropped.
    ScaledAssetCache cache(1 << 20);
    const ScaledAssetKey key = key_of("/data/covers/a.png");
    cache.insert(key, {false, bytes_of(10, 1)});
    const ScaledAsset* found = cache.find(key);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->bytes, bytes_of(10, 1));

    ScaledAssetKey other_side = key, rewritten = key, resized = key, other_file = key;
    other_side.long_side = 1024;
    rewritten.modified += std::chrono::seconds(1);
    resized.size = 101;
    other_file.path = "/data/covers/b.png";
    for (const auto& [what, changed] : {std::pair{"size asked", other_side}, std::pair{"modified", rewritten},
                                        std::pair{"file size", resized}, std::pair{"path", other_file}}) {
        SCOPED_TRACE(what);
        EXPECT_EQ(cache.find(changed), nullptr);
    }
}

TEST(ScaledAssetCache, DropsTheLeastRecentlyUsedOncePastItsBound) {
    ScaledAssetCache cache(100);
    cache.insert(key_of("/a"), {false, bytes_of(40, 1)});
    cache.insert(key_of("/b"), {false, bytes_of(40, 2)});
    ASSERT_NE(cache.find(key_of("/a")), nullptr);  // now /b is the oldest
    // Three times 40 is 120, which is over the bound of 100, so one copy has to go; without /b the
    // total is 80.
    cache.insert(key_of("/c"), {false, bytes_of(40, 3)});
    EXPECT_NE(cache.find(key_of("/a")), nullptr);
    EXPECT_EQ(cache.find(key_of("/b")), nullptr);
    EXPECT_NE(cache.find(key_of("/c")), nullptr);
    EXPECT_EQ(cache.bytes(), 80u);

    // A copy larger than the whole bound is not kept, and pushes nothing out.
    cache.insert(key_of("/d"), {false, bytes_of(101, 4)});
    EXPECT_EQ(cache.find(key_of("/d")), nullptr);
    EXPECT_EQ(cache.bytes(), 80u);
    // Inserting under a key it holds replaces the copy.
    cache.insert(key_of("/a"), {false, bytes_of(10, 5)});
    EXPECT_EQ(cache.find(key_of("/a"))->bytes, bytes_of(10, 5));
    // The replaced copy must come off the total: 80 less 40 plus 10 is 50. Adding without
    // subtracting would give 90.
    EXPECT_EQ(cache.bytes(), 50u);
}

// Covers on disk and the copies of them answered on this thread's main loop, as in the window.
class ScaledAssetsTest : public ::testing::Test {
protected:
    // The stream is a temporary and closes at the end of its statement, so the size and time read
    // for the key afterwards are those of the finished file.
    ScaledAssetKey write(const char* name, const test::Bytes& bytes, std::uint32_t side) {
        const fs::path path = m_dir.path() / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return {path, fs::file_size(path), fs::last_write_time(path), side};
    }

    // The answer and whether it came before request() returned.
    std::pair<std::optional<ScaledAsset>, bool> request(const ScaledAssetKey& key) {
        // The outer optional says whether an answer came, the inner one whether it holds anything.
        // With a single one, "not yet" and "the file is gone" would look alike.
        std::optional<std::optional<ScaledAsset>> answer;
        m_assets.request(key, [&answer](const std::optional<ScaledAsset>& made) { answer = made; });
        const bool at_once = answer.has_value();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!answer && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
        EXPECT_TRUE(answer) << "no answer within 20 s";
        return {answer ? *answer : std::nullopt, at_once};
    }

    // Members are destroyed in reverse order: m_assets goes first, while the main-loop services
    // its tasks call and the directory with the files still exist.
    test::TempDir m_dir;
    MainThreadServices m_main;
    ScaledAssets m_assets{[this](std::function<void()> task) { m_main.run_on_main(std::move(task)); }, 8 << 20, 2};
};

TEST_F(ScaledAssetsTest, AWorkerMakesTheCopyAndTheNextAskIsAnsweredFromTheCacheAtOnce) {
    const auto key = write("cover.jpg", test::make_jpeg(1536, 2048), 512);
    const auto [first, first_at_once] = request(key);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first_at_once);
    ASSERT_FALSE(first->whole_file);
    const auto decoded = decode_webp_rgba(first->bytes);
    ASSERT_TRUE(decoded) << decoded.error();
    // A long side of 2048 brought down to 512 is a factor of 4, and 1536 / 4 is 384, so the
    // proportions are kept.
    EXPECT_EQ(decoded->width, 384u);
    EXPECT_EQ(decoded->height, 512u);

    const auto [second, second_at_once] = request(key);
    EXPECT_TRUE(second_at_once);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->bytes, first->bytes);
}

TEST_F(ScaledAssetsTest, TheFileItselfServesWhenItIsNoLargerOrCannotBeDecodedAndNothingWhenItIsGone) {
    // The long side of 300 is already below the 512 asked for, so there is nothing to scale down.
    const auto small = write("small.png", test::make_png(200, 300), 512);
    // PNG data under a .jpg name. At 800 it is larger than the 256 asked for, so its size cannot
    // be the reason why the whole file serves.
    const auto broken = write("broken.jpg", test::make_png(800, 800), 256);
    ScaledAssetKey gone = small;
    gone.path = m_dir.path() / "gone.png";
    for (const auto& [what, key, whole] : {std::tuple{"no larger", small, true}, std::tuple{"undecodable", broken, true}}) {
        SCOPED_TRACE(what);
        const auto [answer, at_once] = request(key);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->whole_file, whole);
        // `whole_file` takes the place of the bytes: the answer only points to the file and
        // carries no copy of it.
        EXPECT_TRUE(answer->bytes.empty());
    }
    const auto [missing, at_once] = request(gone);
    // An empty answer is kept apart from `whole_file`, since here there is no file left to serve
    // instead.
    EXPECT_FALSE(missing);
}

}  // namespace
}  // namespace lumacrest
