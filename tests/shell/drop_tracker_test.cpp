/*
 * Drives DropTracker through drag signals in different orders and compares the whole reaction to a
 * call: the steps to emit, whether to fetch the paths and whether to hold back a leave. A motion
 * or a drop first asks for the paths, and the Enter or Drop step follows when paths_received
 * brings them. A leave waits for leave_elapsed, so that a drop arriving in between can cancel it.
 * The last test covers the decoding of a URI list into such paths.
 */
#include "shell/drop_tracker.h"

#include "shell/uri_list_paths.h"

#include <gtest/gtest.h>

namespace lumacrest {
namespace {

using Kind = DropStep::Kind;
namespace fs = std::filesystem;

const std::vector<fs::path> kPaths = {"/home/me/a.png", "/home/me/notes.txt"};

DropReaction emits(std::vector<DropStep> steps) {
    return DropReaction{.emit = std::move(steps), .fetch_paths = false, .defer_leave = false};
}
DropReaction fetches() { return DropReaction{.emit = {}, .fetch_paths = true, .defer_leave = false}; }
DropReaction defers_leave() { return DropReaction{.emit = {}, .fetch_paths = false, .defer_leave = true}; }

TEST(DropTrackerTest, AnEnterWaitsForThePathsAndCarriesTheLatestPosition) {
    DropTracker tracker;
    EXPECT_EQ(tracker.motion(10, 20), fetches());
    EXPECT_EQ(tracker.motion(11, 21), DropReaction{});  // asked once, still waiting
    // The Enter carries 11, 21 from the latest motion, not the 10, 20 that started the fetch. The
    // paths go with it, and the Over steps that follow carry none.
    EXPECT_EQ(tracker.paths_received(kPaths), emits({{Kind::Enter, 11, 21, kPaths}}));
    EXPECT_EQ(tracker.motion(30, 40), emits({{Kind::Over, 30, 40, {}}}));
    EXPECT_EQ(tracker.motion(31, 41), emits({{Kind::Over, 31, 41, {}}}));
}

TEST(DropTrackerTest, TheLeaveJustBeforeADropIsNeverSent) {
    DropTracker tracker;
    tracker.motion(10, 20);
    tracker.paths_received(kPaths);
    // The toolkit's order on a drop: leave, then drop.
    EXPECT_EQ(tracker.leave(), defers_leave());
    // The paths are fetched anew for the drop, although the Enter already had them.
    EXPECT_EQ(tracker.drop(50, 60), fetches());
    EXPECT_TRUE(tracker.dropping());
    EXPECT_EQ(tracker.paths_received(kPaths), emits({{Kind::Drop, 50, 60, kPaths}}));
    // The leave held back earlier still elapses, but the drop has cancelled it, so nothing may be
    // sent.
    EXPECT_EQ(tracker.leave_elapsed(), DropReaction{});
    EXPECT_FALSE(tracker.active());
}

TEST(DropTrackerTest, ARealLeaveIsSentWhenNoDropFollows) {
    DropTracker tracker;
    tracker.motion(10, 20);
    tracker.paths_received(kPaths);
    tracker.motion(12, 22);
    EXPECT_EQ(tracker.leave(), defers_leave());
    // A Leave has no position and reports -1, -1. It is sent once: the second call finds nothing
    // pending.
    EXPECT_EQ(tracker.leave_elapsed(), emits({{Kind::Leave, -1, -1, {}}}));
    EXPECT_EQ(tracker.leave_elapsed(), DropReaction{});
    // The next drag starts afresh.
    EXPECT_EQ(tracker.motion(5, 6), fetches());
    EXPECT_EQ(tracker.paths_received({"/b.webp"}), emits({{Kind::Enter, 5, 6, {"/b.webp"}}}));
}

TEST(DropTrackerTest, ADragThatLeftBeforeItsPathsArrivedWasNeverAnnounced) {
    DropTracker tracker;
    tracker.motion(10, 20);
    tracker.leave();
    // No Enter was emitted, so a Leave would have no counterpart; paths that arrive afterwards are
    // ignored too.
    EXPECT_EQ(tracker.leave_elapsed(), DropReaction{});
    EXPECT_EQ(tracker.paths_received(kPaths), DropReaction{});
}

TEST(DropTrackerTest, ComingBackBeforeTheLeaveWasSentLeavesAndEntersAgain) {
    DropTracker tracker;
    tracker.motion(10, 20);
    tracker.paths_received(kPaths);
    tracker.leave();
    // One reaction does two things here: it sends the held-back Leave of the old drag and asks for
    // the paths of the new one.
    DropReaction back = emits({{Kind::Leave, -1, -1, {}}});
    back.fetch_paths = true;
    EXPECT_EQ(tracker.motion(1, 2), back);
    EXPECT_EQ(tracker.paths_received(kPaths), emits({{Kind::Enter, 1, 2, kPaths}}));
}

TEST(DropTrackerTest, ADropWithoutEarlierMotionStillDelivers) {
    DropTracker tracker;
    EXPECT_EQ(tracker.leave(), DropReaction{});  // nothing under way
    EXPECT_EQ(tracker.drop(7, 8), fetches());
    EXPECT_EQ(tracker.paths_received({}), emits({{Kind::Drop, 7, 8, {}}}));
    EXPECT_EQ(tracker.paths_received(kPaths), DropReaction{});  // stray data after the drop
}

TEST(UriListPathsTest, DecodesFileUrisToTheFileNamesOwnBytes) {
    const auto paths = paths_from_uri_list(
        "file:///home/me/a%20b.png\r\n"
        "# a comment line\r\n"
        "file:///home/me/%E5%B0%81%E9%9D%A2.webp\r\n"
        "https://example.com/remote.png\r\n"
        "file:///home/me/bad%FFname.jpg\r\n"
        "file:///home/me/nul%00.png\r\n");
    // The comment line, the https address and the name with a zero byte are left out. `%FF` is not
    // valid UTF-8 but stays as a single byte, since a Linux file name may hold it.
    const std::vector<fs::path> expected = {"/home/me/a b.png", "/home/me/封面.webp", "/home/me/bad\xFFname.jpg"};
    EXPECT_EQ(paths, expected);
    EXPECT_TRUE(paths_from_uri_list("").empty());
}

}  // namespace
}  // namespace lumacrest
