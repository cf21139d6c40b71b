#pragma once

#include "vault/keyring_driver.h"

#include <chrono>
#include <string_view>

namespace lumacrest {

// The label under which stored items appear in the desktop's password manager.
inline constexpr std::string_view kKeyringItemLabel = "Lumacrest Studio API key";

// The desktop session's secret store (GNOME Keyring, KWallet, KeePassXC) over the Secret Service
// API. A credential is the item whose attributes are service = kKeyringServiceName and the
// account; new items go to the default collection. Each call waits on D-Bus for at most the
// time-out, so a store that never answers (an activation that never completes, an unlock prompt
// nobody answers) fails the call instead of holding the thread. The calls block: make them from
// worker threads only. It has no state and is safe to call from several threads at once.
class LibsecretKeyringDriver final : public KeyringDriver {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{5000};

    explicit LibsecretKeyringDriver(std::chrono::milliseconds timeout = kDefaultTimeout) : m_timeout(timeout) {}

    KeyringResult<std::optional<std::string>> get(std::string_view account) override;
    KeyringResult<void> set(std::string_view account, std::string_view secret) override;
    KeyringResult<void> remove(std::string_view account) override;

private:
    const std::chrono::milliseconds m_timeout;
};

}  // namespace lumacrest
