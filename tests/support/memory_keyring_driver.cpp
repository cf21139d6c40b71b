/*
 * Keeps secrets in a mutex-guarded map and stands in for the system keyring behind a real
 * KeyringVault. get, set and remove each lock, count the call and return an injected failure
 * before they touch the map, so a failed call changes no secret. MemoryVault shares one driver
 * between the vault and the test, which can then inject failures and inspect the store while the
 * vault is in use.
 */
#include "support/memory_keyring_driver.h"

#include <numeric>
#include <stdexcept>

namespace lumacrest::test {

// The caller must already hold m_mutex. The failure is returned as a copy, so it stays in force
// for later calls.
std::optional<std::string> MemoryKeyringDriver::begin_call_locked(KeyringCall call) {
    ++m_calls[slot(call)];
    return m_failures[slot(call)];
}

KeyringResult<std::optional<std::string>> MemoryKeyringDriver::get(std::string_view account) {
    const std::lock_guard lock(m_mutex);
    if (auto failure = begin_call_locked(KeyringCall::Get)) return std::unexpected(std::move(*failure));
    const auto it = m_items.find(account);
    // A missing account is a successful read with no value, distinct from a stored empty text.
    if (it == m_items.end()) return std::nullopt;
    return it->second;
}

KeyringResult<void> MemoryKeyringDriver::set(std::string_view account, std::string_view secret) {
    const std::lock_guard lock(m_mutex);
    if (auto failure = begin_call_locked(KeyringCall::Set)) return std::unexpected(std::move(*failure));
    // An existing secret is overwritten; a plain insert would keep the old one.
    m_items.insert_or_assign(std::string(account), std::string(secret));
    return {};
}

KeyringResult<void> MemoryKeyringDriver::remove(std::string_view account) {
    const std::lock_guard lock(m_mutex);
    if (auto failure = begin_call_locked(KeyringCall::Remove)) return std::unexpected(std::move(*failure));
    // Removing an account that is not there still succeeds.
    if (const auto it = m_items.find(account); it != m_items.end()) m_items.erase(it);
    return {};
}

void MemoryKeyringDriver::fail_calls(KeyringCall call, std::optional<std::string> store_text) {
    const std::lock_guard lock(m_mutex);
    m_failures[slot(call)] = std::move(store_text);
}

int MemoryKeyringDriver::calls(KeyringCall call) const {
    const std::lock_guard lock(m_mutex);
    return m_calls[slot(call)];
}

int MemoryKeyringDriver::calls() const {
    const std::lock_guard lock(m_mutex);
    return std::accumulate(m_calls.begin(), m_calls.end(), 0);
}

// Skipping begin_call_locked lets a test look at the store even while Get is set to fail.
std::optional<std::string> MemoryKeyringDriver::stored(std::string_view account) const {
    const std::lock_guard lock(m_mutex);
    const auto it = m_items.find(account);
    if (it == m_items.end()) return std::nullopt;
    return it->second;
}

MemoryVault::MemoryVault() : m_driver(std::make_shared<MemoryKeyringDriver>()) {
    auto vault = KeyringVault::with_driver_and_purger(m_dir.path(), m_driver, default_purge_legacy_dir);
    // A fresh folder holds no legacy folder, so this cannot fail unless the fixture itself is broken.
    if (!vault) throw std::runtime_error("memory vault: " + vault.error().debug_string());
    m_vault = std::move(*vault);
}

}  // namespace lumacrest::test
