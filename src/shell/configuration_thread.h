#pragma once

// The host configuration, with its page table, is built on a thread of its own with a large
// stack, never on the window's thread, and the caller waits for it.

#include <cstddef>
#include <functional>

namespace lumacrest {

inline constexpr std::size_t kConfigurationThreadStack = 8 * 1024 * 1024;

// Runs the work on a new thread with that stack and joins it; false when the thread could not be
// created (the work has not run).
bool run_on_configuration_thread(const std::function<void()>& work);

}  // namespace lumacrest
