/*
 * Checks what the orchestrator offers around a dispatch: masking a key for display, reading the
 * key and the network settings, handing out locks and admitting poll attempts. The mask is a free
 * function tested from a table, while the other cases use the engine from EngineTest. The key and
 * settings cases change the vault or the store after the engine was built, so the answers show
 * that the engine reads them when it is called.
 */
#include "kie/generation_orchestrator.h"

#include "support/engine/engine_fixture.h"

#include <thread>

namespace lumacrest::test {
namespace {

// Characters are counted as the page counts them, so the mask reads the same after a reload.
TEST(ApiKeyMask, ShowsFourCharactersAtEachEndOfAKeyLongerThanEight) {
    struct Case {
        const char* name;
        std::string key;
        std::string masked;
    };
    // The middle is always four bullets, however much it hides: nine characters of the first key,
    // one of the second. Up to eight characters nothing is shown, because four at each end would
    // reveal the whole key. Six Chinese characters take 18 bytes in UTF-8 but still count as six.
    const Case cases[] = {
        {"seventeen characters", "sk-abcdefghijklmn", "sk-a••••klmn"},
        {"nine characters", "123456789", "1234••••6789"},
        {"eight characters", "12345678", "••••••••"},
        {"one character", "x", "••••••••"},
        {"six chinese characters are eight or fewer", "密钥密钥密钥", "••••••••"},
        {"nine characters of mixed width", "ab密钥cd密钥e", "ab密钥••••d密钥e"},
        {"an emoji counts once", "😀bcdefgh😀", "😀bcd••••fgh😀"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mask_api_key(c.key), c.masked);
    }
}

class Orchestrator : public EngineTest {};

TEST_F(Orchestrator, TheKeyStatusAndTheRequiredKeyReadTheVault) {
    EXPECT_EQ(engine->api_key_status(), Result<ApiKeyStatus>(ApiKeyStatus{true, "sk-t••••0001"}));
    ASSERT_OK(memory_vault.vault()->set_secret(kApiKeyAccount, "  sk-padded-key-02 \n"));
    EXPECT_EQ(engine->require_api_key(), Result<std::string>("sk-padded-key-02"));

    const StudioError missing = StudioError::api_key_missing(std::string(kMissingApiKeyMessage));
    // U+3000 is the ideographic space, so trimming has to cover more than ASCII whitespace. A
    // blank entry reads the same as a deleted one.
    for (const char* stored : {"", " \u3000\t"}) {
        ASSERT_OK(memory_vault.vault()->set_secret(kApiKeyAccount, stored));
        EXPECT_EQ(engine->api_key_status(), Result<ApiKeyStatus>(ApiKeyStatus{}));
        EXPECT_EQ(engine->require_api_key(), Result<std::string>(fail(missing)));
    }
    ASSERT_OK(memory_vault.vault()->delete_secret(kApiKeyAccount));
    EXPECT_EQ(engine->require_api_key(), Result<std::string>(fail(missing)));
    EXPECT_EQ(to_json_text(ApiKeyStatus{}), R"({"configured":false,"maskedKey":null})");
}

TEST_F(Orchestrator, AVaultFailureIsAnsweredAsItIs) {
    memory_vault.driver()->fail_calls(KeyringCall::Get, "bus gone");
    const auto status = engine->api_key_status();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().kind(), ErrorKind::Storage);
    // A vault that cannot be read must not be reported as a missing key, so both calls pass on the
    // same storage error.
    EXPECT_EQ(engine->require_api_key().error(), status.error());
}

TEST_F(Orchestrator, OneLockPerCardAndPerCacheKey) {
    // The results are compared as pointers: equal ones mean the very same lock, which is what
    // makes two callers exclude each other.
    EXPECT_EQ(engine->lock_for_generator_dispatch("gen_1"), engine->lock_for_generator_dispatch("gen_1"));
    EXPECT_NE(engine->lock_for_generator_dispatch("gen_1"), engine->lock_for_generator_dispatch("gen_2"));
    EXPECT_EQ(engine->lock_for_cache_key("k"), engine->lock_for_cache_key("k"));
    // The two maps are apart: a card id and a cache key of the same text do not share a lock.
    EXPECT_NE(engine->lock_for_generator_dispatch("k"), engine->lock_for_cache_key("k"));
}

TEST_F(Orchestrator, APollAttemptIsEnteredOnceAtATime) {
    EXPECT_TRUE(engine->enter_poll("job_1", 1));
    EXPECT_FALSE(engine->enter_poll("job_1", 1));
    // The job and the attempt number together form the entry, so attempt 2 can start while attempt
    // 1 is still inside. Leaving attempt 1 frees that pair for another entry.
    EXPECT_TRUE(engine->enter_poll("job_1", 2));
    engine->leave_poll("job_1", 1);
    EXPECT_TRUE(engine->enter_poll("job_1", 1));
}

TEST_F(Orchestrator, NetworkSettingsComeFromTheSavedSettings) {
    auto settings = store->get_settings();
    ASSERT_OK(settings);
    settings->proxy_mode = ProxyMode::Manual;
    settings->manual_proxy_url = "socks5://127.0.0.1:1086";
    ASSERT_OK(store->save_settings(*settings));
    EXPECT_EQ(engine->network_settings(),
              Result<NetworkSettings>(NetworkSettings{ProxyMode::Manual, "socks5://127.0.0.1:1086"}));
}

}  // namespace
}  // namespace lumacrest::test
