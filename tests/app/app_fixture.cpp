/*
 * Builds the application state that command tests run against and turns an asynchronous command
 * into a blocking call. `call` dispatches with a responder that collects answers in a shared
 * block, waits for the first one, then waits until the workers have let go of the state before it
 * counts them. `reply` adds the demand that the call succeeds and parses its JSON. The free
 * functions make a card ready for dispatch and the exact JSON of expected failures.
 */
#include "app_fixture.h"

#include "support/image_fixtures.h"
#include "util/files.h"
#include "util/json_writer.h"
#include "workspace/vocabulary.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace lumacrest::test {

namespace {

// Shared ownership keeps this alive for a responder that fires after `call` has given up waiting.
// A list, not a single slot, lets a second answer be noticed.
struct Answers {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<CommandOutcome, std::thread::id>> received;
};

// Waits until nothing but the fixture holds the state: every worker of a call has ended.
bool wait_until_released(const std::shared_ptr<AppState>& state) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A test that keeps its own copy of the pointer holds the count above one, and the wait then
    // runs to its deadline and fails.
    while (state.use_count() > 1) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

void AppTest::SetUp() {
    // Comes first because the engine below is created over the base fixture's `store`.
    StoreTest::SetUp();
    OrchestratorOptions options;
    options.runtime = runtime;
    auto created = GenerationOrchestrator::create(store, memory_vault.vault(), gateway, sink, source_resource_root(),
                                                  std::move(options));
    ASSERT_OK(created);
    engine = std::move(*created);
    state = std::make_shared<AppState>();
    state->store = store;
    state->orchestrator = engine;
}

void AppTest::TearDown() {
    // Workers go first, since one still running could hand the runtime more work; the store is
    // torn down only after both are quiet.
    EXPECT_TRUE(wait_until_released(state));
    EXPECT_TRUE(runtime->wait_until_idle());
    StoreTest::TearDown();
}

CallAnswer AppTest::call(std::string name, Json args, std::optional<Bytes> body) {
    auto answers = std::make_shared<Answers>();
    // `name` is passed unmoved here because the dispatch below still needs it.
    CommandResponder responder(name, [answers](CommandOutcome outcome) {
        const std::lock_guard lock(answers->mutex);
        answers->received.emplace_back(std::move(outcome), std::this_thread::get_id());
        answers->arrived.notify_all();
    });
    CallAnswer answer;
    answer.found =
        dispatch_command(context(), {std::move(name), std::move(args), std::move(body)}, std::move(responder));
    {
        std::unique_lock lock(answers->mutex);
        // The predicate also covers an answer given during the dispatch itself: the list is then
        // already filled and the wait ends at once.
        const bool arrived =
            answers->arrived.wait_for(lock, std::chrono::seconds(10), [&] { return !answers->received.empty(); });
        EXPECT_TRUE(arrived) << "no answer";
        if (!arrived) return answer;
        std::tie(answer.outcome, answer.thread) = answers->received.front();
    }
    // Runs with the mutex released, as a worker about to answer again needs it. Counting only
    // after this wait catches a late second answer.
    EXPECT_TRUE(wait_until_released(state));
    const std::lock_guard lock(answers->mutex);
    answer.answers = answers->received.size();
    return answer;
}

Json AppTest::reply(std::string name, Json args) {
    const CallAnswer answer = call(name, std::move(args));
    EXPECT_TRUE(answer.outcome.ok) << name << ": " << answer.outcome.json;
    auto parsed = parse_strict_json(answer.outcome.json);
    EXPECT_TRUE(parsed.has_value()) << answer.outcome.json;
    return parsed ? *parsed : Json();
}

// A failed assertion leaves only this function; the calling test goes on.
void AppTest::store_api_key(std::string_view key) { ASSERT_OK(memory_vault.vault()->set_secret(kApiKeyAccount, key)); }

GeneratorCard make_dispatchable_card(WorkspaceStore& store, std::string_view project_name) {
    const auto project = store.create_project(project_name);
    EXPECT_OK(project);
    const std::string portrait = (store.data_root() / "personas" / "me.png").string();
    // The portrait is a real PNG written under the data root, as the card stores only its path.
    EXPECT_OK(write_file_bytes(portrait, make_png(32, 32)));
    GeneratorCardParams params;
    params.ref_image_source = "/builtin/templates/tpl_cutout_001.webp";
    params.persona_image_path = portrait;
    params.main_title = "三分钟看懂";
    // `EXPECT_OK` does not stop the function, so the empty id avoids reading a project that was
    // not made.
    const auto card = store.create_generator_card({.project_id = project ? project->project.id : "",
                                                   .workflow_id = std::string(kRecreateWorkflowId),
                                                   .x = 80.0,
                                                   .y = 80.0,
                                                   .params = params});
    EXPECT_OK(card);
    return card ? *card : GeneratorCard{};
}

GeneratorCard AppTest::make_card() { return make_dispatchable_card(*store, "命令测试"); }

// Writes the text as a quoted JSON string: `say "hi"` becomes `"say \"hi\""`.
std::string refusal_json(std::string_view text) {
    std::string json;
    JsonWriter(json).value(text);
    return json;
}

CommandOutcome refused(std::string_view text) { return {false, refusal_json(text)}; }

CommandOutcome failed_with(std::string_view code, std::string_view message) {
    // Both parts are escaped on their own, so code `A` and message `b` give
    // `{"code":"A","message":"b"}`; the comparison is on text, which makes the key order matter.
    return {false, R"({"code":)" + refusal_json(code) + R"(,"message":)" + refusal_json(message) + "}"};
}

}  // namespace lumacrest::test
