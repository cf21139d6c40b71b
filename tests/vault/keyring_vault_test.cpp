/*
 * Checks how KeyringVault turns a keyring driver's answers into the results its callers see. A
 * driver in memory takes the place of the system store: tests act through the vault, then look at
 * what the driver holds or how often it was called, or make one kind of call fail. Failures must
 * come back as storage errors that put the vault's own message before the driver's text.
 */
#include "vault/keyring_vault.h"

#include "support/assertions.h"
#include "support/memory_keyring_driver.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lumacrest {
namespace {

using test::KeyringCall;

class KeyringVaultTest : public ::testing::Test {
protected:
    // The two references below are bound through keys, so it must be declared, and thus built,
    // before them. gtest makes a new fixture for each test, so stored secrets and call counts do
    // not carry over.
    test::MemoryVault keys;
    KeyringVault& vault = *keys.vault();
    test::MemoryKeyringDriver& driver = *keys.driver();
};

TEST_F(KeyringVaultTest, AnAccountNeverStoredIsNone) {
    EXPECT_EQ(vault.get_secret(kApiKeyAccount), Result<std::optional<std::string>>(std::nullopt));
    // Shows that the answer came from asking the driver, exactly once.
    EXPECT_EQ(driver.calls(KeyringCall::Get), 1);
}

TEST_F(KeyringVaultTest, AnEmptyStoredSecretIsNone) {
    ASSERT_OK(vault.set_secret(kApiKeyAccount, ""));
    // The driver does hold the empty text, so the none below arises on reading and not from a
    // skipped write.
    EXPECT_EQ(driver.stored(kApiKeyAccount), std::optional<std::string>(""));
    EXPECT_EQ(vault.get_secret(kApiKeyAccount), Result<std::optional<std::string>>(std::nullopt));
}

TEST_F(KeyringVaultTest, StoringTwiceReplacesAndDeletingRemoves) {
    ASSERT_OK(vault.set_secret(kApiKeyAccount, "first"));
    // A second account shows that replacing and deleting touch only the account named.
    ASSERT_OK(vault.set_secret("other", "kept"));
    ASSERT_OK(vault.set_secret(kApiKeyAccount, "second"));
    EXPECT_EQ(vault.get_secret(kApiKeyAccount), Result<std::optional<std::string>>("second"));
    ASSERT_OK(vault.delete_secret(kApiKeyAccount));
    EXPECT_EQ(vault.get_secret(kApiKeyAccount), Result<std::optional<std::string>>(std::nullopt));
    EXPECT_EQ(vault.get_secret("other"), Result<std::optional<std::string>>("kept"));
}

TEST_F(KeyringVaultTest, DeletingAnAccountNeverStoredSucceeds) {
    EXPECT_OK(vault.delete_secret(kApiKeyAccount));
    // The delete is passed on even though nothing was stored.
    EXPECT_EQ(driver.calls(KeyringCall::Remove), 1);
}

// Only whether an operation failed and how.
template <typename T>
Result<void> outcome(const Result<T>& result) {
    if (!result) return fail(result.error());
    return {};
}

TEST_F(KeyringVaultTest, StoreFailuresCarryTheStoreTextInTheirOwnMessage) {
    struct Case {
        const char* name;
        KeyringCall call;
        // One signature for all three operations: a read returns an optional text, so outcome
        // drops its value to fit.
        std::function<Result<void>(KeyringVault&)> run;
        const char* message;
    };
    const Case cases[] = {
        {"read", KeyringCall::Get, [](KeyringVault& v) { return outcome(v.get_secret(kApiKeyAccount)); },
         "无法读取系统安全钥匙串（请允许钥匙串访问权限）：store is locked"},
        {"write", KeyringCall::Set, [](KeyringVault& v) { return v.set_secret(kApiKeyAccount, "sk-secret"); },
         "无法写入系统安全钥匙串（为保护密钥安全已拒绝明文落盘）：store is locked"},
        {"delete", KeyringCall::Remove, [](KeyringVault& v) { return v.delete_secret(kApiKeyAccount); },
         "无法从系统安全钥匙串删除凭据：store is locked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        driver.fail_calls(c.call, "store is locked");
        EXPECT_EQ(c.run(vault), Result<void>(fail(StudioError::storage(c.message))));
        // The rows share one driver, so the failure is cleared before the next row, which must
        // fail through its own call alone.
        driver.fail_calls(c.call, std::nullopt);
    }
}

TEST_F(KeyringVaultTest, AFailedWriteLeavesTheKeyNowhere) {
    driver.fail_calls(KeyringCall::Set, "store is locked");
    // The write has to report the failure, not keep the secret somewhere else and succeed. The
    // checks below look in the driver first, then in the data folder.
    ASSERT_FALSE(vault.set_secret(kApiKeyAccount, "sk-secret"));
    EXPECT_EQ(driver.stored(kApiKeyAccount), std::nullopt);
    // Nothing was written beside the data either.
    EXPECT_TRUE(std::filesystem::is_empty(keys.data_dir()));
}

}  // namespace
}  // namespace lumacrest
