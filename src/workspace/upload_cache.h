#pragma once

// Temporary addresses of uploaded reference images, reused until they expire. Every function
// expects the connection lock held by the caller; the key is opaque text to the store.

#include "error/result.h"
#include "workspace/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumacrest {

// The stored address while now < its expiry; an expired entry is dropped and answers none.
Result<std::optional<std::string>> select_cached_upload_url(const db::Connection& conn, std::string_view cache_key,
                                                            std::int64_t now);
// The newest address always wins.
Result<void> upsert_cached_upload_url(const db::Connection& conn, std::string_view cache_key,
                                      std::string_view download_url, std::int64_t expires_at);
// Drops the entry only while it still holds this address, so a fresher one stored meanwhile stays.
Result<void> delete_cached_upload_url_if_matches(const db::Connection& conn, std::string_view cache_key,
                                                 std::string_view download_url);

}  // namespace lumacrest
