#pragma once

#include "error/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumacrest {

// The account under which the service API key is stored.
inline constexpr std::string_view kApiKeyAccount = "vos_mvg_vgt_l9";
// The service every stored credential of the studio belongs to.
inline constexpr std::string_view kKeyringServiceName = "com.lumacrest.studio";

// Where the studio keeps its secrets. Shared by std::shared_ptr between the engine's tasks and the
// command thread and safe to call from several threads at once. Calls may wait on the system's
// secret store, so callers make them from worker threads, never from the window's main loop.
// Every failure is a Storage error.
class CredentialVault {
public:
    virtual ~CredentialVault() = default;

    // The stored secret; none when nothing (or an empty text) is stored for the account.
    virtual Result<std::optional<std::string>> get_secret(std::string_view account) = 0;
    // Creates or replaces the account's secret.
    virtual Result<void> set_secret(std::string_view account, std::string_view secret) = 0;
    // Removes the account's secret; an account with nothing stored is not an error.
    virtual Result<void> delete_secret(std::string_view account) = 0;
};

}  // namespace lumacrest
