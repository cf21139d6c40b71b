#pragma once

// Calls into the window from any thread: the call is handed to the window's thread and the caller
// waits there for its answer. On the window's thread itself the call runs at once, so its answer
// is there before the wait begins.

#include "app/command_dispatch.h"

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>

namespace lumacrest {

// How a hand-over ended without an answer.
enum class HandOverEnd {
    TimedOut,   // no answer within the limit; one that comes later is dropped
    Abandoned,  // the call ended, or was dropped unrun, without answering
};

template <typename Answer>
using AnswerReply = std::function<void(Answer)>;

namespace hand_over_detail {

// Delivers the first answer; dropped without one, it tells the waiting side that none will come.
template <typename Answer>
class AnswerSender {
public:
    explicit AnswerSender(std::promise<std::optional<Answer>> promise) : m_promise(std::move(promise)) {}
    AnswerSender(const AnswerSender&) = delete;
    AnswerSender& operator=(const AnswerSender&) = delete;
    ~AnswerSender() {
        if (!m_sent.exchange(true)) m_promise.set_value(std::nullopt);
    }
    void send(Answer answer) {
        if (!m_sent.exchange(true)) m_promise.set_value(std::move(answer));
    }

private:
    std::promise<std::optional<Answer>> m_promise;
    std::atomic<bool> m_sent{false};
};

}  // namespace hand_over_detail

// Runs `start` on the window's thread with the reply it is to call, at once or later (when a
// dialog closes), and waits for that reply: without a limit, or at most `limit`. Everything
// `start` uses must be its own: the caller may have stopped waiting when it runs.
template <typename Answer>
std::expected<Answer, HandOverEnd> hand_over_to_window(ShellServices& shell,
                                                       std::function<void(AnswerReply<Answer>)> start,
                                                       std::optional<std::chrono::milliseconds> limit = std::nullopt) {
    std::promise<std::optional<Answer>> promise;
    std::future<std::optional<Answer>> answered = promise.get_future();
    // Only the task holds the sender, so its end without a reply is seen here.
    auto sender = std::make_shared<hand_over_detail::AnswerSender<Answer>>(std::move(promise));
    shell.run_on_main([start = std::move(start), sender = std::move(sender)]() mutable {
        start([sender](Answer answer) { sender->send(std::move(answer)); });
    });
    if (limit && answered.wait_for(*limit) != std::future_status::ready) return std::unexpected(HandOverEnd::TimedOut);
    std::optional<Answer> answer = answered.get();
    if (!answer) return std::unexpected(HandOverEnd::Abandoned);
    return std::move(*answer);
}

}  // namespace lumacrest
