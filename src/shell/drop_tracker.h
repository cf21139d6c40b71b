#pragma once

// The course of one drag from another program over the web view, told from the toolkit's
// notifications: which drop event to emit when. The paths of a drag are known only after they
// have been asked for, so an enter waits for them; the toolkit sends a leave just before every
// drop, so a leave waits to see whether a drop follows.

#include <filesystem>
#include <vector>

namespace lumacrest {

struct DropStep {
    enum class Kind { Enter, Over, Drop, Leave };
    Kind kind;
    double x = -1;
    double y = -1;
    std::vector<std::filesystem::path> paths;
    bool operator==(const DropStep&) const = default;
};

// What the glue does after a notification: emit these steps in order, ask for the drag's paths,
// arm the deferred leave.
struct DropReaction {
    std::vector<DropStep> emit;
    bool fetch_paths = false;
    bool defer_leave = false;
    bool operator==(const DropReaction&) const = default;
};

class DropTracker {
public:
    DropReaction motion(double x, double y);
    DropReaction paths_received(std::vector<std::filesystem::path> paths);
    DropReaction leave();
    // The deferred leave's time has come and no drop took it.
    DropReaction leave_elapsed();
    DropReaction drop(double x, double y);

    bool dropping() const { return m_phase == Phase::Dropping; }
    bool active() const { return m_phase != Phase::Idle; }

private:
    enum class Phase {
        Idle,
        AwaitingEnterPaths,  // the first motion asked for the paths
        Entered,
        Dropping,  // the drop asked for the paths
    };
    Phase m_phase = Phase::Idle;
    bool m_leave_pending = false;
    double m_x = -1;
    double m_y = -1;
};

}  // namespace lumacrest
