/*
 * Checks the `clear_kie_api_key` command: its reply, what is left in the vault, the threads that
 * touch the vault, and that jobs stay as they were. The tests send the command through the
 * fixture's `call` or `reply`, which wait for the answer. Where a test needs another vault, it
 * builds a second engine over it and puts that into `state->orchestrator` before the call.
 */
#include "app_fixture.h"

#include "support/engine/failed_jobs.h"

namespace lumacrest::test {
namespace {

class ApiKeyClearing : public AppTest {
protected:
    std::optional<std::string> stored_key() const { return memory_vault.driver()->stored(kApiKeyAccount); }
};

TEST_F(ApiKeyClearing, RemovesTheKeyAndReportsItGone) {
    // The second round starts with an empty vault, so clearing nothing must answer the same as
    // clearing a key.
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "a key stored" : "no key stored");
        if (stored) store_api_key();
        EXPECT_EQ(call("clear_kie_api_key").outcome,
                  (CommandOutcome{true, R"({"configured":false,"maskedKey":null})"}));
        EXPECT_EQ(stored_key(), std::nullopt);
    }
}

TEST_F(ApiKeyClearing, AVaultFailureIsTheReplyAndTheKeyStays) {
    struct Case {
        const char* name;
        KeyringCall failing;
        std::optional<std::string> key_after;
        CommandOutcome outcome;
    };
    // The command deletes first and reads the status afterwards, so a failing delete leaves the
    // key in place while a failing read finds it already gone.
    const Case cases[] = {
        {"DeleteFails", KeyringCall::Remove, std::string(kTestApiKey),
         failed_with("STORAGE_ERROR", "本地存储读写异常：无法从系统安全钥匙串删除凭据：the keyring is locked")},
        // The key is gone; reading the status again is what failed.
        {"StatusReadFails", KeyringCall::Get, std::nullopt,
         failed_with("STORAGE_ERROR",
                     "本地存储读写异常：无法读取系统安全钥匙串（请允许钥匙串访问权限）：the keyring is locked")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryVault vault;
        OrchestratorOptions options;
        options.runtime = runtime;
        auto engine_over_it =
            GenerationOrchestrator::create(store, vault.vault(), gateway, sink, source_resource_root(), options);
        ASSERT_OK(engine_over_it);
        state->orchestrator = *engine_over_it;
        // Stored before the failure is armed, so the set-up cannot run into it.
        ASSERT_OK(vault.vault()->set_secret(kApiKeyAccount, kTestApiKey));
        vault.driver()->fail_calls(c.failing, "the keyring is locked");
        EXPECT_EQ(call("clear_kie_api_key").outcome, c.outcome);
        EXPECT_EQ(vault.driver()->stored(kApiKeyAccount), c.key_after);
        // Puts the fixture's engine back, so the state does not go on holding one built over this
        // round's vault.
        state->orchestrator = engine;
    }
}

// Records the thread of every call of the secret store.
class CallThreadVault final : public CredentialVault {
public:
    explicit CallThreadVault(std::shared_ptr<CredentialVault> inner) : m_inner(std::move(inner)) {}
    Result<std::optional<std::string>> get_secret(std::string_view account) override {
        note();
        return m_inner->get_secret(account);
    }
    // Passes through unrecorded: `threads()` lists reads and deletes alone.
    Result<void> set_secret(std::string_view a, std::string_view s) override { return m_inner->set_secret(a, s); }
    Result<void> delete_secret(std::string_view account) override {
        note();
        return m_inner->delete_secret(account);
    }
    // Answers a copy made under the lock, so the caller can walk it while other threads still
    // record.
    std::vector<std::thread::id> threads() const {
        const std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    void note() {
        const std::lock_guard lock(m_mutex);
        m_threads.push_back(std::this_thread::get_id());
    }
    std::shared_ptr<CredentialVault> m_inner;
    mutable std::mutex m_mutex;
    std::vector<std::thread::id> m_threads;
};

TEST_F(ApiKeyClearing, NeitherVaultCallRunsOnTheCallingThread) {
    store_api_key();
    auto recording = std::make_shared<CallThreadVault>(memory_vault.vault());
    OrchestratorOptions options;
    options.runtime = runtime;
    auto recorded = GenerationOrchestrator::create(store, recording, gateway, sink, source_resource_root(), options);
    ASSERT_OK(recorded);
    state->orchestrator = *recorded;
    const CallAnswer answer = call("clear_kie_api_key");
    // The test's thread only waits once the dispatch has returned, so an answer on this thread was
    // given during the dispatch.
    EXPECT_EQ(answer.thread, std::this_thread::get_id());
    // One delete and one status read. The fixed count also keeps the loop below from passing on an
    // empty list.
    ASSERT_EQ(recording->threads().size(), 2u);
    for (const std::thread::id thread : recording->threads()) EXPECT_NE(thread, std::this_thread::get_id());
}

TEST_F(ApiKeyClearing, NoJobIsResumedOrStopped) {
    store_api_key();
    const GeneratorCard card = make_card();
    // A retryable failure with a task id, whose result card is then deleted: a job that a resume
    // could have continued.
    const LedgerEntry orphan = dispatch_failed_job(*store, card, "NETWORK_RETRYABLE", "task-1");
    ASSERT_OK(store->delete_result_card(orphan.card.id));
    reply("clear_kie_api_key");
    // Work started by the command would show only after it has run, so the checks wait for the
    // runtime to go idle.
    ASSERT_TRUE(runtime->wait_until_idle());
    EXPECT_EQ(read_job(*store, orphan).job, orphan.job);
    EXPECT_TRUE(gateway->calls().empty());
}

}  // namespace
}  // namespace lumacrest::test
