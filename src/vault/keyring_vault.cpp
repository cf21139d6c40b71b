#include "vault/keyring_vault.h"

#include "util/files.h"
#include "vault/libsecret_keyring_driver.h"

#include <system_error>

namespace lumacrest {

namespace {

constexpr std::string_view kPurgeFailed = "发现旧版遗留明文凭证目录但无法安全清理（";
constexpr std::string_view kReadFailed = "无法读取系统安全钥匙串（请允许钥匙串访问权限）：";
constexpr std::string_view kWriteFailed = "无法写入系统安全钥匙串（为保护密钥安全已拒绝明文落盘）：";
constexpr std::string_view kDeleteFailed = "无法从系统安全钥匙串删除凭据：";

StudioError store_failure(std::string_view prefix, const std::string& store_text) {
    return StudioError::storage(std::string(prefix) + store_text);
}

// Whether anything can be found at the path once links are followed; a dangling link, a path that
// cannot be examined and a missing one all count as nothing.
bool resolves_to_something(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status);
}

}  // namespace

KeyringVault::KeyringVault(std::shared_ptr<KeyringDriver> driver, std::filesystem::path legacy_path,
                           LegacyPurger purger)
    : m_driver(std::move(driver)), m_legacy_path(std::move(legacy_path)), m_purger(std::move(purger)) {}

Result<std::shared_ptr<KeyringVault>> KeyringVault::create(const std::filesystem::path& data_dir) {
    return with_driver_and_purger(data_dir, std::make_shared<LibsecretKeyringDriver>(), default_purge_legacy_dir);
}

Result<std::shared_ptr<KeyringVault>> KeyringVault::with_driver_and_purger(const std::filesystem::path& data_dir,
                                                                           std::shared_ptr<KeyringDriver> driver,
                                                                           LegacyPurger purger) {
    std::shared_ptr<KeyringVault> vault(
        new KeyringVault(std::move(driver), data_dir / kLegacyVaultDirName, std::move(purger)));
    TRY(vault->ensure_legacy_plaintext_purged());
    return vault;
}

Result<void> KeyringVault::ensure_legacy_plaintext_purged() const {
    if (!resolves_to_something(m_legacy_path)) return {};
    auto purged = m_purger(m_legacy_path);
    if (!purged)
        return fail(
            StudioError::storage(std::string(kPurgeFailed) + path_to_text(m_legacy_path) + "）：" + purged.error()));
    return {};
}

Result<std::optional<std::string>> KeyringVault::get_secret(std::string_view account) {
    TRY(ensure_legacy_plaintext_purged());
    auto secret = m_driver->get(account);
    if (!secret) return fail(store_failure(kReadFailed, secret.error()));
    // An empty stored text is no key, whichever store holds it.
    if (*secret && (*secret)->empty()) return std::nullopt;
    return std::move(*secret);
}

Result<void> KeyringVault::set_secret(std::string_view account, std::string_view secret) {
    TRY(ensure_legacy_plaintext_purged());
    // A failed write is final: the key is then not stored anywhere, least of all in a file.
    auto stored = m_driver->set(account, secret);
    if (!stored) return fail(store_failure(kWriteFailed, stored.error()));
    return {};
}

Result<void> KeyringVault::delete_secret(std::string_view account) {
    TRY(ensure_legacy_plaintext_purged());
    auto removed = m_driver->remove(account);
    if (!removed) return fail(store_failure(kDeleteFailed, removed.error()));
    return {};
}

std::expected<void, std::string> default_purge_legacy_dir(const std::filesystem::path& path) {
    if (!resolves_to_something(path)) return {};
    std::error_code ec;
    const auto entry = std::filesystem::symlink_status(path, ec);
    if (ec) return std::unexpected(ec.message());
    if (std::filesystem::is_symlink(entry)) {
        // The link is the legacy entry; its target belongs to someone else and stays untouched.
        std::filesystem::remove(path, ec);
    } else if (std::filesystem::is_directory(entry)) {
        std::filesystem::remove_all(path, ec);
    } else {
        // A plain file (or a device, a socket) is no folder: it is left where it is, and the
        // failure reads as the file system's refusal to remove it as one.
        ec = std::make_error_code(std::errc::not_a_directory);
    }
    if (ec) return std::unexpected(ec.message());
    return {};
}

}  // namespace lumacrest
