#pragma once

// Runs a call on a thread of its own and waits for it. For calls that must stay off the window's
// thread (the secret store may block or prompt) but whose answer the caller needs before going on.

#include <future>
#include <utility>

namespace lumacrest {

// An exception of the call is rethrown to the caller.
template <typename Call>
auto wait_on_worker(Call&& call) {
    return std::async(std::launch::async, std::forward<Call>(call)).get();
}

}  // namespace lumacrest
