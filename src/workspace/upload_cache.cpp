/*
 * Keeps one download address with its expiry per cache key in `kie_upload_cache`, where a lookup
 * also clears out the expired row it meets.
 */
#include "workspace/upload_cache.h"

namespace lumacrest {

Result<std::optional<std::string>> select_cached_upload_url(const db::Connection& conn, std::string_view cache_key,
                                                            std::int64_t now) {
    {
        // The block ends this statement's life before the DELETE on the same row is prepared.
        auto select = TRY(
            db::Statement::prepare(conn, "SELECT download_url, expires_at FROM kie_upload_cache WHERE cache_key = ?1"));
        select.bind_all(cache_key);
        if (!TRY(select.step())) return std::optional<std::string>{};
        // Strictly later: with an expiry of 100, a `now` of 99 answers the address, while 100
        // falls through to the delete.
        if (TRY(select.int64_strict(1)) > now) return std::optional<std::string>{TRY(select.text_strict(0))};
    }
    // Expired. A failed delete costs nothing: the entry is overwritten or dropped again later.
    if (auto remove = db::Statement::prepare(conn, "DELETE FROM kie_upload_cache WHERE cache_key = ?1")) {
        // The key alone is enough here: the caller's lock spans the read and this delete, so no
        // fresher row can come between.
        remove->bind_all(cache_key);
        (void)remove->run();
    }
    return std::optional<std::string>{};
}

Result<void> upsert_cached_upload_url(const db::Connection& conn, std::string_view cache_key,
                                      std::string_view download_url, std::int64_t expires_at) {
    // The conflict clause relies on `cache_key` being unique; the new expiry replaces the old one
    // even when it is earlier.
    auto upsert = TRY(
        db::Statement::prepare(conn,
                               "INSERT INTO kie_upload_cache (cache_key, download_url, expires_at) VALUES (?1, ?2, ?3) "
                               "ON CONFLICT(cache_key) DO UPDATE SET download_url = excluded.download_url, "
                               "expires_at = excluded.expires_at"));
    upsert.bind_all(cache_key, download_url, expires_at);
    TRY(upsert.run());
    return {};
}

Result<void> delete_cached_upload_url_if_matches(const db::Connection& conn, std::string_view cache_key,
                                                 std::string_view download_url) {
    auto remove =
        TRY(db::Statement::prepare(conn, "DELETE FROM kie_upload_cache WHERE cache_key = ?1 AND download_url = ?2"));
    remove.bind_all(cache_key, download_url);
    TRY(remove.run());
    return {};
}

}  // namespace lumacrest
