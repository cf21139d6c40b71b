/*
 * Puts the upload URL cache behind the connection lock, passing each call to one row function. The
 * caller supplies the current time and the expiry, so no clock is read here.
 */
#include "workspace/upload_cache.h"
#include "workspace/workspace_store.h"

namespace lumacrest {

Result<std::optional<std::string>> WorkspaceStore::get_cached_upload_url(std::string_view cache_key, std::int64_t now) {
    auto guard = TRY(lock_conn());
    return select_cached_upload_url(guard.conn(), cache_key, now);
}

Result<void> WorkspaceStore::put_cached_upload_url(std::string_view cache_key, std::string_view download_url,
                                                   std::int64_t expires_at) {
    auto guard = TRY(lock_conn());
    return upsert_cached_upload_url(guard.conn(), cache_key, download_url, expires_at);
}

Result<void> WorkspaceStore::invalidate_cached_upload_url_if_matches(std::string_view cache_key,
                                                                     std::string_view download_url) {
    auto guard = TRY(lock_conn());
    // Takes the URL as well as the key, so that a caller dropping a stale URL spares a newer one
    // stored since under the same key.
    return delete_cached_upload_url_if_matches(guard.conn(), cache_key, download_url);
}

}  // namespace lumacrest
