#pragma once

#include "app/app_state.h"
#include "app/command_dispatch.h"
#include "support/engine/engine_fixture.h"
#include "support/engine/fake_kie_gateway.h"
#include "support/engine/manual_task_runtime.h"
#include "support/engine/recording_event_sink.h"
#include "support/memory_keyring_driver.h"
#include "support/store_fixture.h"

#include <atomic>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <thread>

namespace lumacrest {
inline void PrintTo(const CommandOutcome& outcome, std::ostream* out) {
    *out << (outcome.ok ? "ok " : "err ") << outcome.json;
}
}  // namespace lumacrest

namespace lumacrest::test {

// What one call of the page got back.
struct CallAnswer {
    bool found = false;
    CommandOutcome outcome;
    // The thread that answered.
    std::thread::id thread;
    // How many answers arrived, counted once the call had ended.
    std::size_t answers = 0;
};

// The published state over a real store in a temporary data root: the engine with the fake
// service, a vault in memory (no key stored), a recording sink and a runtime the test can wait
// for. The store holds only the project it makes itself, never yet seeded.
// A card of a new project that a dispatch accepts: a built-in reference, a stored portrait, a title.
GeneratorCard make_dispatchable_card(WorkspaceStore& store, std::string_view project_name);

class AppTest : public StoreTest {
protected:
    void SetUp() override;
    void TearDown() override;

    CommandContext context() const { return {state, shell}; }
    // Dispatches the call and waits (10 s at most) for its answer, from whichever thread.
    CallAnswer call(std::string name, Json args = Json::object(), std::optional<Bytes> body = std::nullopt);
    // The reply of a call that must succeed, parsed.
    Json reply(std::string name, Json args = Json::object());
    void store_api_key(std::string_view key = kTestApiKey);
    // A generator card in a new project.
    GeneratorCard make_card();

    MemoryVault memory_vault;
    std::shared_ptr<FakeKieGateway> gateway = std::make_shared<FakeKieGateway>();
    std::shared_ptr<RecordingEventSink> sink = std::make_shared<RecordingEventSink>();
    std::shared_ptr<ManualTaskRuntime> runtime = std::make_shared<ManualTaskRuntime>();
    std::shared_ptr<GenerationOrchestrator> engine;
    std::shared_ptr<AppState> state;
    // The window host the calls get; none for a headless studio.
    ShellServices* shell = nullptr;
};

// Records the thread of every read of the secret store.
class ThreadRecordingVault final : public CredentialVault {
public:
    explicit ThreadRecordingVault(std::shared_ptr<CredentialVault> inner) : m_inner(std::move(inner)) {}
    Result<std::optional<std::string>> get_secret(std::string_view account) override {
        m_reader = std::this_thread::get_id();
        return m_inner->get_secret(account);
    }
    Result<void> set_secret(std::string_view a, std::string_view s) override { return m_inner->set_secret(a, s); }
    Result<void> delete_secret(std::string_view a) override { return m_inner->delete_secret(a); }
    std::thread::id reader() const { return m_reader; }

private:
    std::shared_ptr<CredentialVault> m_inner;
    std::atomic<std::thread::id> m_reader{};
};

// The JSON text of a plain-text refusal.
std::string refusal_json(std::string_view text);
CommandOutcome refused(std::string_view text);
CommandOutcome failed_with(std::string_view code, std::string_view message);

}  // namespace lumacrest::test
