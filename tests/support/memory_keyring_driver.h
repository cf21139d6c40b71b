#pragma once

#include "support/temp_dir.h"
#include "vault/keyring_driver.h"
#include "vault/keyring_vault.h"

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace lumacrest::test {

enum class KeyringCall { Get, Set, Remove };

// A secret store in memory: what it is given it keeps as it is (an empty text too), and each kind
// of call can be made to fail with a store text of the test's choosing.
class MemoryKeyringDriver final : public KeyringDriver {
public:
    KeyringResult<std::optional<std::string>> get(std::string_view account) override;
    KeyringResult<void> set(std::string_view account, std::string_view secret) override;
    KeyringResult<void> remove(std::string_view account) override;

    // From now on every call of that kind fails with the text; none makes it succeed again.
    void fail_calls(KeyringCall call, std::optional<std::string> store_text);
    // Calls made so far, failed ones included.
    int calls(KeyringCall call) const;
    int calls() const;
    // The stored secret, looked at without counting as a call.
    std::optional<std::string> stored(std::string_view account) const;

private:
    static std::size_t slot(KeyringCall call) { return static_cast<std::size_t>(call); }
    // Counts the call; its injected failure, if any.
    std::optional<std::string> begin_call_locked(KeyringCall call);

    mutable std::mutex m_mutex;
    std::map<std::string, std::string, std::less<>> m_items;
    std::array<std::optional<std::string>, 3> m_failures;
    std::array<int, 3> m_calls{};
};

// A KeyringVault over a MemoryKeyringDriver, with the standard legacy purge, in a fresh temporary
// data directory: the vault other modules' tests hand to the code under test.
class MemoryVault {
public:
    MemoryVault();

    const std::filesystem::path& data_dir() const { return m_dir.path(); }
    const std::shared_ptr<MemoryKeyringDriver>& driver() const { return m_driver; }
    const std::shared_ptr<KeyringVault>& vault() const { return m_vault; }

private:
    TempDir m_dir;
    std::shared_ptr<MemoryKeyringDriver> m_driver;
    std::shared_ptr<KeyringVault> m_vault;
};

}  // namespace lumacrest::test
