#include "vault/libsecret_keyring_driver.h"

#include "private_session.h"
#include "support/assertions.h"
#include "vault/credential_vault.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <chrono>
#include <thread>
#include <vector>

namespace lumacrest {
namespace {

using namespace std::chrono_literals;

// Only whether a call failed and with which text.
template <typename T>
std::string failure_of(const KeyringResult<T>& result) {
    return result ? "(succeeded)" : result.error();
}

// A call's success, or its store text as the failure.
template <typename T>
::testing::AssertionResult succeeded(const KeyringResult<T>& result) {
    if (result) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << result.error();
}

// What the secret store itself holds for service and account, asked without the driver: label,
// object path and secret of every matching item.
struct StoredItem {
    std::string label;
    std::string object_path;
    std::string secret;
};

std::vector<StoredItem> items_in_store(std::string_view account) {
    std::vector<StoredItem> found;
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    const std::string service(kKeyringServiceName), account_text(account);
    g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account_text.c_str()));
    GError* error = nullptr;
    GList* items = secret_service_search_sync(
        nullptr, nullptr, attributes, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &error);
    g_hash_table_unref(attributes);
    EXPECT_EQ(error, nullptr) << error->message;
    if (error) g_error_free(error);
    for (GList* it = items; it; it = it->next) {
        auto* item = SECRET_ITEM(it->data);
        gchar* label = secret_item_get_label(item);
        SecretValue* value = secret_item_get_secret(item);
        found.push_back(
            {label, g_dbus_proxy_get_object_path(G_DBUS_PROXY(item)), value ? secret_value_get_text(value) : ""});
        if (value) secret_value_unref(value);
        g_free(label);
    }
    g_list_free_full(items, g_object_unref);
    return found;
}

class LibsecretKeyringDriverTest : public test::PrivateSessionTest {
protected:
    explicit LibsecretKeyringDriverTest(std::string_view session = test::kKeyringSession)
        : PrivateSessionTest(session) {}

    // What the driver reads, as one comparable text.
    std::string read(std::string_view account) {
        const auto secret = driver.get(account);
        if (!secret) return "error: " + secret.error();
        return secret->value_or("(none)");
    }

    LibsecretKeyringDriver driver;
};

TEST_F(LibsecretKeyringDriverTest, AnAccountNeverStoredIsNoneAndDeletesCleanly) {
    const auto missing = driver.get(account("never"));
    ASSERT_TRUE(missing) << missing.error();
    EXPECT_EQ(*missing, std::nullopt);
    EXPECT_TRUE(succeeded(driver.remove(account("never"))));
}

TEST_F(LibsecretKeyringDriverTest, StoresReplacesAndDeletesOneItemPerAccount) {
    const auto key = account("key"), other = account("other");
    ASSERT_TRUE(succeeded(driver.set(key, "first")));
    ASSERT_TRUE(succeeded(driver.set(other, "kept")));
    ASSERT_TRUE(succeeded(driver.set(key, "second")));
    EXPECT_EQ(read(key), "second");

    // One item, replaced rather than added, in the default (login) collection, found by the
    // attributes any other Secret Service client would use.
    const auto items = items_in_store(key);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].secret, "second");
    EXPECT_EQ(items[0].label, kKeyringItemLabel);
    EXPECT_TRUE(items[0].object_path.starts_with("/org/freedesktop/secrets/collection/login/")) << items[0].object_path;

    ASSERT_TRUE(succeeded(driver.remove(key)));
    EXPECT_EQ(read(key), "(none)");
    EXPECT_TRUE(items_in_store(key).empty());
    EXPECT_TRUE(succeeded(driver.remove(key))) << "deleting again";
    EXPECT_EQ(read(other), "kept");
}

TEST_F(LibsecretKeyringDriverTest, SecretsComeBackAsTheyWereStored) {
    const std::string long_secret(4096, 'k');
    const std::string cases[] = {
        "sk-live-0123456789abcdef",
        "  密钥 with spaces at both ends  ",
        R"(quotes " ' and \ backslash; $HOME `cmd`)",
        long_secret,
    };
    for (const auto& secret : cases) {
        SCOPED_TRACE(secret.substr(0, 40));
        ASSERT_TRUE(succeeded(driver.set(account("key"), secret)));
        EXPECT_EQ(read(account("key")), secret);
    }
}

TEST_F(LibsecretKeyringDriverTest, AnEmptyStoredSecretIsNone) {
    ASSERT_TRUE(succeeded(driver.set(account("empty"), "")));
    EXPECT_EQ(read(account("empty")), "(none)");
}

TEST_F(LibsecretKeyringDriverTest, TextsHoldingNulAreRefusedBeforeTheStoreSeesThem) {
    // Handed on as C strings they would be cut short and another item or secret would be stored.
    const std::string_view cut_secret("abc\0def", 7), cut_account("key\0other", 9);
    EXPECT_EQ(failure_of(driver.set(account("key"), cut_secret)), "系统密钥服务无法保存含有空字符的文本");
    EXPECT_EQ(failure_of(driver.set(cut_account, "secret")), "系统密钥服务无法保存含有空字符的文本");
    EXPECT_EQ(failure_of(driver.get(cut_account)), "系统密钥服务无法保存含有空字符的文本");
    EXPECT_EQ(failure_of(driver.remove(cut_account)), "系统密钥服务无法保存含有空字符的文本");
    EXPECT_TRUE(items_in_store(account("key")).empty());
    EXPECT_TRUE(items_in_store("key").empty());
}

TEST_F(LibsecretKeyringDriverTest, ConcurrentCallsFromSeveralThreadsKeepAccountsApart) {
    constexpr int kThreads = 4, kRounds = 8;
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const auto mine = account("thread-" + std::to_string(t));
            for (int round = 0; round < kRounds && failures[t].empty(); ++round) {
                const std::string secret = "secret-" + std::to_string(t) + "-" + std::to_string(round);
                if (auto stored = driver.set(mine, secret); !stored)
                    failures[t] = "set: " + stored.error();
                else if (auto read = driver.get(mine); !read || *read != secret)
                    failures[t] = "get: " + (read ? read->value_or("(none)") : read.error());
                else if (auto shared = driver.get(account("shared")); !shared)
                    failures[t] = "get shared: " + shared.error();
            }
            if (auto removed = driver.remove(mine); !removed && failures[t].empty())
                failures[t] = "remove: " + removed.error();
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
}

// A keyring that the test locks; nothing here can unlock it again (there is no prompt to answer).
class LibsecretLockedKeyringTest : public LibsecretKeyringDriverTest {
protected:
    LibsecretLockedKeyringTest() : LibsecretKeyringDriverTest(test::kLockableKeyringSession) {}

    static void lock_every_collection() {
        GError* error = nullptr;
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
        ASSERT_NE(service, nullptr) << error->message;
        GList* collections = secret_service_get_collections(service);
        const int locked = secret_service_lock_sync(service, collections, nullptr, nullptr, &error);
        g_list_free_full(collections, g_object_unref);
        g_object_unref(service);
        ASSERT_GT(locked, 0) << (error ? error->message : "nothing was locked");
    }
};

TEST_F(LibsecretLockedKeyringTest, ALockedItemIsAFailureNeitherMissingNorDeleted) {
    const auto key = account("key");
    ASSERT_TRUE(succeeded(driver.set(key, "sk-stored")));
    ASSERT_NO_FATAL_FAILURE(lock_every_collection());

    // Read as missing, the studio would ask for a key it has; deleted in name only, the key
    // would be back once the keyring is unlocked.
    EXPECT_EQ(read(key), "error: 钥匙串中的凭据已锁定，未能解锁");
    EXPECT_EQ(failure_of(driver.remove(key)), "钥匙串中的凭据已锁定，未能解锁");
    EXPECT_NE(failure_of(driver.set(key, "sk-new")), "(succeeded)");
    EXPECT_EQ(items_in_store(key).size(), 1u);
    // An account never stored is still plainly missing.
    EXPECT_EQ(read(account("never")), "(none)");
    EXPECT_TRUE(succeeded(driver.remove(account("never"))));
}

// A session bus on which no program provides the secret store.
class LibsecretWithoutSecretServiceTest : public test::PrivateSessionTest {
protected:
    LibsecretWithoutSecretServiceTest() : PrivateSessionTest(test::kNoSecretServiceSession) {}
};

TEST_F(LibsecretWithoutSecretServiceTest, EveryCallFailsAtOnceWithTheBusText) {
    // Had any call waited, it would end with the time-out's text instead of the bus's own.
    LibsecretKeyringDriver driver(2000ms);
    const std::string failures[] = {
        failure_of(driver.get(account("key"))),
        failure_of(driver.set(account("key"), "secret")),
        failure_of(driver.remove(account("key"))),
    };
    for (const auto& failure : failures) {
        EXPECT_NE(failure, "系统密钥服务没有在 2000 毫秒内响应");
        EXPECT_NE(failure.find("org.freedesktop.secrets"), std::string::npos) << failure;
    }
}

// A session bus on which the secret store's activation starts and never completes: without a
// bound, each call would wait for the bus's own time-out of 25 seconds.
class LibsecretStalledSecretServiceTest : public test::PrivateSessionTest {
protected:
    LibsecretStalledSecretServiceTest() : PrivateSessionTest(test::kStalledSecretServiceSession) {}
};

TEST_F(LibsecretStalledSecretServiceTest, EveryCallEndsAtItsTimeOut) {
    LibsecretKeyringDriver driver(300ms);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failure_of(driver.get(account("key"))), "系统密钥服务没有在 300 毫秒内响应");
    EXPECT_EQ(failure_of(driver.set(account("key"), "secret")), "系统密钥服务没有在 300 毫秒内响应");
    EXPECT_EQ(failure_of(driver.remove(account("key"))), "系统密钥服务没有在 300 毫秒内响应");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

}  // namespace
}  // namespace lumacrest
