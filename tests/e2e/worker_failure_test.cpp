// An asynchronous command whose work fails still answers the page, and the window goes on
// answering the next calls.

#include "e2e/studio_test.h"

namespace lumacrest::test {
namespace {

struct FailingWork {
    std::string_view what;
    std::string_view command;
    PageJson args;
    // An ErrorPayload of this code, or else this plain-text refusal.
    std::string_view code;
    std::string_view refusal = {};
};

TEST_F(StudioTest, FailedAsynchronousWorkAnswersAndTheWindowKeepsWorking) {
    // The service refuses every key.
    service.on("GET", "/api/v1/chat/credit", FakeReply::json(401, "<html>unauthorised</html>"));
    const std::vector<FailingWork> cases = {
        {"credits without a stored key", "fetch_kie_credits", PageJson::object(), "API_KEY_MISSING"},
        {"a key the service refuses", "save_kie_api_key", {{"apiKey", "sk-refused-key-0001"}}, "API_KEY_MISSING"},
        {"an argument the worker refuses", "test_network_connectivity", PageJson::object(), "",
         "invalid args `network` for command `test_network_connectivity`: command test_network_connectivity missing "
         "required key network"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        PageOutcome outcome = invoke(item.command, item.args);
        EXPECT_FALSE(outcome.ok) << describe(outcome);
        if (item.code.empty()) {
            EXPECT_EQ(outcome.value, item.refusal);
        } else {
            EXPECT_TRUE(outcome.value.is_object()) << describe(outcome);
            EXPECT_EQ(keys_of(outcome.value), (std::vector<std::string>{"code", "message"}));
            EXPECT_EQ(outcome.value["code"], item.code);
            EXPECT_TRUE(outcome.value["message"].is_string());
        }
        PageOutcome next = invoke("list_projects");
        EXPECT_TRUE(next.ok) << describe(next);
    }
    // The refused key was never stored.
    EXPECT_EQ(bootstrap()["apiKey"]["configured"], false);
}

}  // namespace
}  // namespace lumacrest::test
