#pragma once

#include "vault/credential_vault.h"
#include "vault/keyring_driver.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace lumacrest {

// Removes a legacy plain-text credential folder; an error text when it cannot.
using LegacyPurger = std::function<std::expected<void, std::string>(const std::filesystem::path&)>;

// The folder in which an earlier version of the studio kept credentials as plain text.
inline constexpr std::string_view kLegacyVaultDirName = ".vault";

// The vault over the system secret store. Before it is handed out, and again before every
// operation, it makes sure the legacy plain-text folder in the data directory is gone, so no
// secret is ever read while a plain-text copy may still lie on disk. It keeps no copy of any
// secret and no state that changes: concurrent calls reach the store independently.
class KeyringVault final : public CredentialVault {
public:
    // Over the system secret store (libsecret) with default_purge_legacy_dir.
    static Result<std::shared_ptr<KeyringVault>> create(const std::filesystem::path& data_dir);
    // Fails, and hands out no vault, when the legacy folder exists and cannot be removed.
    static Result<std::shared_ptr<KeyringVault>> with_driver_and_purger(const std::filesystem::path& data_dir,
                                                                        std::shared_ptr<KeyringDriver> driver,
                                                                        LegacyPurger purger);

    // Nothing to do when the legacy path (followed through links) cannot be found; otherwise the
    // purge function must remove it.
    Result<void> ensure_legacy_plaintext_purged() const;

    Result<std::optional<std::string>> get_secret(std::string_view account) override;
    Result<void> set_secret(std::string_view account, std::string_view secret) override;
    Result<void> delete_secret(std::string_view account) override;

private:
    KeyringVault(std::shared_ptr<KeyringDriver> driver, std::filesystem::path legacy_path, LegacyPurger purger);

    const std::shared_ptr<KeyringDriver> m_driver;
    const std::filesystem::path m_legacy_path;
    const LegacyPurger m_purger;
};

// The standard purge: succeeds when the path (followed through links) cannot be found; removes a
// folder with everything in it; removes a symbolic link itself and never what it points to; any
// other file is not a folder and stays, with the file system's text.
std::expected<void, std::string> default_purge_legacy_dir(const std::filesystem::path& path);

}  // namespace lumacrest
