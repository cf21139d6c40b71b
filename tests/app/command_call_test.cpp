/*
 * Checks how a command's answer is completed and written. A CommandResponder passes one
 * CommandOutcome to its completion, whether that comes from a reply, a failure, a refusal or its
 * own destruction, and envelope_text wraps such an outcome for the caller. The tests collect the
 * outcomes and close scopes on purpose, because the destructor is part of the behaviour.
 */
#include "app/command_call.h"

#include "app_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumacrest::test {
namespace {

// The JSON text goes into the envelope as it stands and is not parsed again: 1.0 remains 1.0, and
// a failure may be a string or an object.
TEST(EnvelopeText, WrapsTheReplyOrTheFailureValue) {
    EXPECT_EQ(envelope_text({true, "null"}), R"({"ok":null})");
    EXPECT_EQ(envelope_text({true, R"({"credits":1.0})"}), R"({"ok":{"credits":1.0}})");
    EXPECT_EQ(envelope_text({false, R"("Command x not found")"}), R"({"err":"Command x not found"})");
    EXPECT_EQ(envelope_text({false, R"({"code":"NOT_FOUND","message":"m"})"}),
              R"({"err":{"code":"NOT_FOUND","message":"m"}})");
}

// Collects what a responder completes with.
struct Completions {
    std::vector<CommandOutcome> received;
    CommandResponder responder(std::string command) {
        // The callback keeps a pointer to this object, so Completions has to outlive the
        // responders it hands out.
        return CommandResponder(std::move(command), [this](CommandOutcome outcome) { received.push_back(outcome); });
    }
};

// The first answer wins, and the later calls are dropped without an error. The inner scope ends
// before the check, so the destructor is shown to add nothing either.
TEST(CommandResponder, AnswersExactlyOnce) {
    Completions completions;
    {
        auto responder = completions.responder("load_project");
        responder.reply_json(R"({"a":1})");
        responder.fail(StudioError::not_found("late"));
        responder.refuse("later");
    }
    EXPECT_EQ(completions.received, (std::vector<CommandOutcome>{{true, R"({"a":1})"}}));
}

TEST(CommandResponder, WritesFailuresAsTheirPayloadAndRefusalsAsJsonStrings) {
    Completions completions;
    completions.responder("a").fail(StudioError::storage("磁盘已满"));
    completions.responder("b").fail(StudioError::network("超时"));
    // The quote and the line break must arrive escaped, as a refusal is sent as a JSON string.
    completions.responder("c").refuse("a \"quoted\"\nline");
    EXPECT_EQ(completions.received,
              (std::vector<CommandOutcome>{failed_with("STORAGE_ERROR", "本地存储读写异常：磁盘已满"),
                                           failed_with("NETWORK_ERROR", "网络请求失败：超时"),
                                           {false, R"("a \"quoted\"\nline")"}}));
}

TEST(CommandResponder, OneDroppedUnansweredAnswersForTheCommand) {
    Completions completions;
    { auto responder = completions.responder("retry_result_card"); }
    EXPECT_EQ(completions.received,
              (std::vector<CommandOutcome>{refused("Command retry_result_card ended without a reply")}));
}

TEST(CommandResponder, AMovedResponderAnswersOnlyWhereItWentTo) {
    Completions completions;
    auto first = completions.responder("fetch_kie_credits");
    {
        // Moving hands over the duty to answer. Nothing may be received at this point, and the one
        // answer comes when second is destroyed.
        CommandResponder second(std::move(first));
        EXPECT_TRUE(completions.received.empty());
    }
    EXPECT_EQ(completions.received.size(), 1u);
    first.reply_json("1");  // moved from: it has nothing left to complete
    EXPECT_EQ(completions.received,
              (std::vector<CommandOutcome>{refused("Command fetch_kie_credits ended without a reply")}));
}

// The responder counts as answered even though its completion threw. Otherwise the destructor
// would call the completion again, and an exception leaving a destructor ends the program by
// default.
TEST(CommandResponder, ACompletionThatThrowsStillCountsAsTheAnswer) {
    int calls = 0;
    {
        CommandResponder responder("x", [&](CommandOutcome) {
            ++calls;
            throw std::runtime_error("the page is gone");
        });
        EXPECT_THROW(responder.reply_json("1"), std::runtime_error);
    }
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace lumacrest::test
