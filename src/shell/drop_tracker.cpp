#include "shell/drop_tracker.h"

namespace lumacrest {

DropReaction DropTracker::motion(double x, double y) {
    DropReaction reaction;
    if (m_leave_pending) {
        // The pointer came back before the leave was sent: that drag left, a new one enters.
        reaction = leave_elapsed();
    }
    m_x = x;
    m_y = y;
    switch (m_phase) {
    case Phase::Idle:
        m_phase = Phase::AwaitingEnterPaths;
        reaction.fetch_paths = true;
        break;
    case Phase::Entered: reaction.emit.push_back({DropStep::Kind::Over, x, y, {}}); break;
    case Phase::AwaitingEnterPaths:
    case Phase::Dropping: break;
    }
    return reaction;
}

DropReaction DropTracker::paths_received(std::vector<std::filesystem::path> paths) {
    DropReaction reaction;
    if (m_phase == Phase::AwaitingEnterPaths) {
        m_phase = Phase::Entered;
        reaction.emit.push_back({DropStep::Kind::Enter, m_x, m_y, std::move(paths)});
    } else if (m_phase == Phase::Dropping) {
        m_phase = Phase::Idle;
        reaction.emit.push_back({DropStep::Kind::Drop, m_x, m_y, std::move(paths)});
    }
    return reaction;
}

DropReaction DropTracker::leave() {
    if (m_phase == Phase::Idle || m_phase == Phase::Dropping) return {};
    m_leave_pending = true;
    return DropReaction{.emit = {}, .fetch_paths = false, .defer_leave = true};
}

DropReaction DropTracker::leave_elapsed() {
    if (!m_leave_pending) return {};
    m_leave_pending = false;
    const bool entered = m_phase == Phase::Entered;
    m_phase = Phase::Idle;
    m_x = m_y = -1;
    DropReaction reaction;
    // A drag whose paths never arrived was never announced, so it has nothing to take back.
    if (entered) reaction.emit.push_back({DropStep::Kind::Leave, -1, -1, {}});
    return reaction;
}

DropReaction DropTracker::drop(double x, double y) {
    // The leave just before a drop is the toolkit's, not the user's.
    m_leave_pending = false;
    m_phase = Phase::Dropping;
    m_x = x;
    m_y = y;
    return DropReaction{.emit = {}, .fetch_paths = true, .defer_leave = false};
}

}  // namespace lumacrest
