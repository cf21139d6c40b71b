#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace lumacrest {

// The result of a secret-store call; its error is the store's own text, never holding a secret.
template <typename T>
using KeyringResult = std::expected<T, std::string>;

// Access to one system secret store, one item per account of the studio's service. Shared by
// std::shared_ptr and safe to call from several threads at once.
class KeyringDriver {
public:
    virtual ~KeyringDriver() = default;

    // The item's secret; none when there is no item or its secret is empty.
    virtual KeyringResult<std::optional<std::string>> get(std::string_view account) = 0;
    // Creates the item or replaces its secret.
    virtual KeyringResult<void> set(std::string_view account, std::string_view secret) = 0;
    // Deletes the item; a missing item counts as success.
    virtual KeyringResult<void> remove(std::string_view account) = 0;
};

}  // namespace lumacrest
