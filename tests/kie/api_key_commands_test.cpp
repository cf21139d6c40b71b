/*
 * Runs the commands that save a key, refresh the credits and check the connection, against a
 * scripted gateway, an in-memory vault and, for two of the checks, a real probe aimed at a test
 * address. The fixture plants a job that failed with a retryable network code; each test then runs
 * its command and looks at the job again. A command that succeeded must have set that job going,
 * and one that failed must have left it as it was.
 */
#include "kie/bearer_token.h"
#include "kie/generation_orchestrator.h"

#include "support/engine/engine_fixture.h"
#include "support/engine/failed_jobs.h"
#include "support/fake_https_service.h"
#include "workspace/vocabulary.h"

namespace lumacrest::test {
namespace {

const StudioError kInvalidKey = StudioError::validation(std::string(kInvalidApiKeyMessage));

// Every command here ends, on success, by resuming the jobs left waiting for the network; each
// test holds one such job to see whether that happened.
class ApiKeyCommands : public EngineTest {
protected:
    // The entry returned here is the picture of the job before the command; waiting_job_resumed
    // compares against it.
    void SetUp() override {
        EngineTest::SetUp();
        waiting = dispatch_failed_job(*store, make_card(), kNetworkRetryableCode, "task-waiting");
    }

    // Falls back to a readable text, so a missing key shows up in a failed comparison instead of
    // throwing on an empty optional.
    std::string stored_key() const { return memory_vault.driver()->stored(kApiKeyAccount).value_or("(none)"); }

    // Waits for background work first, because a resumed job may still be running when the command
    // returns. An unchanged record means false. A changed one must have succeeded with exactly one
    // more attempt, or the test fails even though the answer is true. The saved picture is not
    // renewed, so within a test a check for false has to come before the step that resumes the
    // job.
    bool waiting_job_resumed() {
        EXPECT_TRUE(wait_until_idle());
        const StoredJob after = read_job(*store, waiting);
        if (after.job == waiting.job) return false;
        EXPECT_EQ(after.job.status, kStatusSucceeded);
        EXPECT_EQ(after.job.attempt_seq, waiting.job.attempt_seq + 1);
        return true;
    }

    // An engine whose connectivity check reaches the fake service instead of the real one.
    std::shared_ptr<GenerationOrchestrator> engine_probing(const KieNetworkConfig& config) {
        OrchestratorOptions options;
        options.runtime = runtime;
        // Captures config by value, because the probe is kept in the engine after this function
        // has returned.
        options.probe = [config](const NetworkSettings& network) { return probe_kie_connectivity(network, config); };
        // Uses the fixture's store, vault and gateway, so this engine sees the same waiting job.
        auto created = GenerationOrchestrator::create(store, memory_vault.vault(), gateway, sink,
                                                      source_resource_root(), std::move(options));
        EXPECT_OK(created);
        return created ? *created : nullptr;
    }

    LedgerEntry waiting;
};

TEST_F(ApiKeyCommands, SavingVerifiesAndStoresTheKeyWithoutItsBlanks) {
    auto settings = store->get_settings();
    ASSERT_OK(settings);
    settings->proxy_mode = ProxyMode::Manual;
    settings->manual_proxy_url = "http://127.0.0.1:8118";
    ASSERT_OK(store->save_settings(*settings));
    gateway->script_credits(CreditBalance{42.5});

    // The typed key has an ASCII blank and an ideographic space in front and a tab and line feed
    // behind; all four have to go before the key is sent or stored.
    EXPECT_EQ(engine->save_and_verify_api_key(" \u3000sk-new-key-2024\t\n"),
              Result<CreditBalance>(CreditBalance{42.5}));
    const auto calls = gateway->calls();
    ASSERT_FALSE(calls.empty());
    // Only the first call is looked at, since the resumed job can add calls of its own.
    EXPECT_EQ(calls[0].call, GatewayCall::Credits);
    EXPECT_EQ(calls[0].api_key, "sk-new-key-2024");
    EXPECT_EQ(calls[0].network, (NetworkSettings{ProxyMode::Manual, "http://127.0.0.1:8118"}));
    EXPECT_EQ(stored_key(), "sk-new-key-2024");
    EXPECT_TRUE(waiting_job_resumed());
}

TEST_F(ApiKeyCommands, AKeyOfTheWrongFormNeverReachesTheService) {
    struct Case {
        const char* name;
        std::string typed;
    };
    // The length counts in bytes after trimming: the second row is 14 bytes as typed but 7 once
    // its blanks are gone. The delete row is split into two literals because a hex escape swallows
    // all hex digits after it, so "\x7f2024" would be read as one escape.
    const Case cases[] = {
        {"seven bytes", "1234567"},
        {"seven bytes inside blanks", "   1234567 \u3000"},
        {"blank", " \t "},
        {"line break inside", "sk-new-key\r\n2024"},
        {"delete inside",
         "sk-new-key\x7f"
         "2024"},
        {"c1 control inside", "sk-new-key\u00852024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine->save_and_verify_api_key(c.typed), Result<CreditBalance>(fail(kInvalidKey)));
    }
    EXPECT_TRUE(gateway->calls().empty());
    EXPECT_EQ(stored_key(), kTestApiKey);
    // Has to stand before the eight-byte key is saved, as that success resumes the job.
    EXPECT_FALSE(waiting_job_resumed());

    // Eight bytes is the shortest key that is tried.
    EXPECT_OK(engine->save_and_verify_api_key(" 12345678 "));
    EXPECT_EQ(stored_key(), "12345678");
}

TEST_F(ApiKeyCommands, AKeyThatCannotBeVerifiedLeavesTheStoredKeyInPlace) {
    const StudioError refusals[] = {
        StudioError::api_key_missing("Kie API Key 无效或已失效，请核对后重新粘贴"),
        StudioError::network("connection reset"),
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.debug_string());
        gateway->script_credits(fail(refusal));
        EXPECT_EQ(engine->save_and_verify_api_key("sk-rejected-key-9"), Result<CreditBalance>(fail(refusal)));
    }
    // Two refusals give two calls, so a failed check is not tried again, not even after a network
    // error.
    EXPECT_EQ(gateway->count(GatewayCall::Credits), 2u);
    EXPECT_EQ(stored_key(), kTestApiKey);
    EXPECT_FALSE(waiting_job_resumed());
}

TEST_F(ApiKeyCommands, AVaultThatCannotStoreTheKeyFailsTheSave) {
    // Only the vault's write fails, so the key passes its form check and the save ends with a
    // Storage error.
    memory_vault.driver()->fail_calls(KeyringCall::Set, "keyring is locked");
    const auto saved = engine->save_and_verify_api_key("sk-new-key-2024");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind(), ErrorKind::Storage);
    EXPECT_EQ(stored_key(), kTestApiKey);
    EXPECT_FALSE(waiting_job_resumed());
}

TEST_F(ApiKeyCommands, ARefreshResumesTheWaitingJobsOnlyAfterASuccess) {
    // The failure comes first on purpose: once the job has been resumed, its record stays changed
    // and could no longer show that a refresh did nothing.
    gateway->script_credits(fail(StudioError::network("connection reset")));
    EXPECT_EQ(engine->refresh_credits(), Result<CreditBalance>(fail(StudioError::network("connection reset"))));
    EXPECT_FALSE(waiting_job_resumed());

    gateway->script_credits(CreditBalance{7});
    EXPECT_EQ(engine->refresh_credits(), Result<CreditBalance>(CreditBalance{7}));
    EXPECT_TRUE(waiting_job_resumed());
    for (const auto& call : gateway->calls())
        if (call.call == GatewayCall::Credits) {
            EXPECT_EQ(call.api_key, kTestApiKey);
        }
}

TEST_F(ApiKeyCommands, ARefreshWithoutAKeyAsksForOne) {
    ASSERT_OK(memory_vault.vault()->delete_secret(kApiKeyAccount));
    EXPECT_EQ(engine->refresh_credits(),
              Result<CreditBalance>(fail(StudioError::api_key_missing(std::string(kMissingApiKeyMessage)))));
    EXPECT_TRUE(gateway->calls().empty());
    EXPECT_FALSE(waiting_job_resumed());
}

TEST_F(ApiKeyCommands, AServiceThatAnswersAtAllIsReachableAndResumesTheWaitingJobs) {
    FakeHttpsService service;
    // A 401 still counts as reachable, since an answer of whatever status shows that the way to
    // the service is open.
    service.on("GET", std::string(kProbePath), FakeReply::json(401, R"({"code":401,"msg":"no key"})"));
    // The saved settings name a proxy nobody runs: the check uses the settings it is given.
    auto settings = store->get_settings();
    ASSERT_OK(settings);
    settings->proxy_mode = ProxyMode::Manual;
    settings->manual_proxy_url = "http://127.0.0.1:1";
    ASSERT_OK(store->save_settings(*settings));

    const auto probing = engine_probing(service.network_config());
    ASSERT_TRUE(probing);
    const auto result = probing->test_network_connectivity({ProxyMode::Direct, ""});
    ASSERT_OK(result);
    EXPECT_TRUE(result->reachable);
    EXPECT_EQ(result->status_code, 401);
    EXPECT_EQ(service.requests().size(), 1u);
    EXPECT_TRUE(waiting_job_resumed());
}

TEST_F(ApiKeyCommands, AServiceThatDoesNotAnswerResumesNothing) {
    // The CA file is a real one, so the client can be built and the failure comes from the
    // connection to port 1.
    const TestCertificates certificates;
    const auto probing = engine_probing(test_network_config(1, certificates.ca_file()));
    ASSERT_TRUE(probing);
    const auto result = probing->test_network_connectivity({ProxyMode::Direct, ""});
    // An unreachable service is a result, not an error: reachable is false and the status code is
    // absent.
    ASSERT_OK(result);
    EXPECT_FALSE(result->reachable);
    EXPECT_EQ(result->status_code, std::nullopt);
    EXPECT_FALSE(waiting_job_resumed());
}

// The studio's own probe: the client cannot be built, so there is no result to answer.
TEST_F(ApiKeyCommands, AnUnusableManualProxyFailsTheCheckWithoutAResult) {
    // The first proxy is blank, and the second has a port above 65535, the highest there is.
    for (const char* proxy : {"   ", "http://me:pw@proxy:99999"}) {
        SCOPED_TRACE(proxy);
        const auto result = engine->test_network_connectivity({ProxyMode::Manual, proxy});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), ErrorKind::Validation);
    }
    EXPECT_FALSE(waiting_job_resumed());
}

}  // namespace
}  // namespace lumacrest::test
