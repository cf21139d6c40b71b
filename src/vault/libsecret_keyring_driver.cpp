#include "vault/libsecret_keyring_driver.h"

#include "util/text.h"
#include "vault/credential_vault.h"
#include "vault/deadline_cancellable.h"

#include <libsecret/secret.h>

#include <memory>

namespace lumacrest {

namespace {

// Items are found by service and account alone, whichever program stored them.
const SecretSchema* credential_schema() {
    static const SecretSchema schema = [] {
        SecretSchema built{};
        built.name = "com.lumacrest.studio.Credential";
        built.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        built.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        built.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return built;
    }();
    return &schema;
}

// A literal, so its data ends in NUL.
const char* const kServiceName = kKeyringServiceName.data();

constexpr std::string_view kLockedText = "钥匙串中的凭据已锁定，未能解锁";
constexpr std::string_view kNulText = "系统密钥服务无法保存含有空字符的文本";

// The error a call left, freed however the call ends.
class CallError {
public:
    CallError() = default;
    ~CallError() {
        if (m_error) g_error_free(m_error);
    }
    CallError(const CallError&) = delete;
    CallError& operator=(const CallError&) = delete;

    GError** slot() { return &m_error; }
    const GError* get() const { return m_error; }

private:
    GError* m_error = nullptr;
};

struct PasswordFree {
    void operator()(gchar* password) const { secret_password_free(password); }
};
struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

// One operation on the store: its account as a C string and the deadline every call it makes
// shares.
class StoreCall {
public:
    StoreCall(std::string_view account, std::chrono::milliseconds timeout)
        : m_account(account), m_timeout(timeout), m_deadline(timeout) {}

    const char* account() const { return m_account.c_str(); }
    GCancellable* cancellable() const { return m_deadline.cancellable(); }

    // The store's text for a failed call; a call cut off by the time-out says so. Never holds
    // the secret: D-Bus errors name methods and objects, not the values sent.
    std::string failure_text(const CallError& error) const {
        if (m_deadline.expired() && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
            return "系统密钥服务没有在 " + std::to_string(m_timeout.count()) + " 毫秒内响应";
        if (!error.get() || !error.get()->message) return "系统密钥服务没有说明原因";
        return to_valid_utf8(error.get()->message);
    }

    // After a lookup that found nothing, or a clear, whether an item is still there: one that
    // the call could not reach because its collection is locked and stayed locked.
    KeyringResult<bool> item_remains() const {
        const std::unique_ptr<GHashTable, HashTableUnref> attributes(
            secret_attributes_build(credential_schema(), "service", kServiceName, "account", account(), nullptr));
        CallError error;
        GList* items = secret_service_search_sync(nullptr, credential_schema(), attributes.get(), SECRET_SEARCH_ALL,
                                                  cancellable(), error.slot());
        if (error.get()) return std::unexpected(failure_text(error));
        const bool found = items != nullptr;
        g_list_free_full(items, g_object_unref);
        return found;
    }

private:
    const std::string m_account;
    const std::chrono::milliseconds m_timeout;
    const DeadlineCancellable m_deadline;
};

// The store takes C strings: a NUL inside a text would silently cut it short.
bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

KeyringResult<std::optional<std::string>> LibsecretKeyringDriver::get(std::string_view account) {
    if (holds_nul(account)) return std::unexpected(std::string(kNulText));
    const StoreCall call(account, m_timeout);
    CallError error;
    // Unlocks a locked item if the user agrees (the store may prompt); nothing comes back for a
    // missing item and for one that stays locked alike.
    const std::unique_ptr<gchar, PasswordFree> password(
        secret_password_lookup_sync(credential_schema(), call.cancellable(), error.slot(), "service", kServiceName,
                                    "account", call.account(), nullptr));
    if (error.get()) return std::unexpected(call.failure_text(error));
    if (password) {
        if (*password == '\0') return std::nullopt;
        return std::string(password.get());
    }
    const auto locked = call.item_remains();
    if (!locked) return std::unexpected(locked.error());
    if (*locked) return std::unexpected(std::string(kLockedText));
    return std::nullopt;
}

KeyringResult<void> LibsecretKeyringDriver::set(std::string_view account, std::string_view secret) {
    if (holds_nul(account) || holds_nul(secret)) return std::unexpected(std::string(kNulText));
    const StoreCall call(account, m_timeout);
    const std::string secret_text(secret);
    const std::string label(kKeyringItemLabel);
    CallError error;
    // Replaces the item with the same attributes, if there is one; a locked collection is
    // unlocked first or the call fails.
    const gboolean stored = secret_password_store_sync(credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       secret_text.c_str(), call.cancellable(), error.slot(), "service",
                                                       kServiceName, "account", call.account(), nullptr);
    if (!stored) return std::unexpected(call.failure_text(error));
    return {};
}

KeyringResult<void> LibsecretKeyringDriver::remove(std::string_view account) {
    if (holds_nul(account)) return std::unexpected(std::string(kNulText));
    const StoreCall call(account, m_timeout);
    CallError error;
    // Deletes the unlocked items; FALSE without an error means it deleted none.
    secret_password_clear_sync(credential_schema(), call.cancellable(), error.slot(), "service", kServiceName,
                               "account", call.account(), nullptr);
    if (error.get()) return std::unexpected(call.failure_text(error));
    // A locked item is still there: deleting it did not happen and must not look as if it had.
    const auto locked = call.item_remains();
    if (!locked) return std::unexpected(locked.error());
    if (*locked) return std::unexpected(std::string(kLockedText));
    return {};
}

}  // namespace lumacrest
