// The reference-upload cache: an address is reused strictly before its expiry, replaced by the
// newest one, and dropped on the service's word only while it is still the stored one.
#include "support/store_fixture.h"

namespace lumacrest::test {
namespace {

using UploadCache = StoreTest;

using Lookup = Result<std::optional<std::string>>;

// The fixture's store is the real one, so these tests check the returned value and, through
// query_int, the rows left in the table behind it.
TEST_F(UploadCache, AddressIsValidStrictlyBeforeItsExpiry) {
    struct Case {
        const char* name;
        std::int64_t expires_at;
        std::int64_t now;
        std::optional<std::string> found;
    };
    // The bound is exclusive: with expiry 1000 the address is found at 999 and missed at 1000. The
    // negative row shows that the two times are only compared, since -6 comes before -5 and no
    // sign is special.
    const Case cases[] = {
        {"long_before", 72'000, 0, "https://u/a"}, {"one_second_before", 1'000, 999, "https://u/a"},
        {"at_expiry", 1'000, 1'000, std::nullopt}, {"after_expiry", 1'000, 5'000, std::nullopt},
        {"negative_times", -5, -6, "https://u/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case stores under the same key, so the row a hit left behind is replaced and the
        // count below can only be 0 or 1.
        ASSERT_OK(store->put_cached_upload_url("key", "https://u/a", c.expires_at));
        EXPECT_EQ(store->get_cached_upload_url("key", c.now), Lookup(c.found));
        // An expired entry is gone, not merely hidden.
        EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM kie_upload_cache"), c.found ? 1 : 0);
    }
}

TEST_F(UploadCache, NewestAddressWins) {
    ASSERT_OK(store->put_cached_upload_url("key", "https://u/old", 100));
    ASSERT_OK(store->put_cached_upload_url("other", "https://u/other", 100));
    ASSERT_OK(store->put_cached_upload_url("key", "https://u/new", 200));
    EXPECT_EQ(store->get_cached_upload_url("key", 150), Lookup("https://u/new"));
    // The lookup at 150 would succeed with any later expiry, so the stored 200 is read directly to
    // show that the expiry was replaced along with the address.
    EXPECT_EQ(query_int(*store, "SELECT expires_at FROM kie_upload_cache WHERE cache_key = 'key'"), 200);
    EXPECT_EQ(store->get_cached_upload_url("other", 50), Lookup("https://u/other"));
}

TEST_F(UploadCache, InvalidationDropsOnlyTheRejectedAddress) {
    ASSERT_OK(store->put_cached_upload_url("key", "https://u/fresh", 100));
    // The right key with another address, then the right address under another key: neither
    // removes the row, and a mismatch counts as success, not as an error.
    ASSERT_OK(store->invalidate_cached_upload_url_if_matches("key", "https://u/rejected"));
    ASSERT_OK(store->invalidate_cached_upload_url_if_matches("other", "https://u/fresh"));
    EXPECT_EQ(store->get_cached_upload_url("key", 0), Lookup("https://u/fresh"));
    ASSERT_OK(store->invalidate_cached_upload_url_if_matches("key", "https://u/fresh"));
    EXPECT_EQ(store->get_cached_upload_url("key", 0), Lookup(std::nullopt));
}

TEST_F(UploadCache, UnknownKeyIsAMissAndChangesNothing) {
    ASSERT_OK(store->put_cached_upload_url("key", "https://u/a", 100));
    // Time 0 is before the stored expiry of 100, so this miss can only come from the key.
    EXPECT_EQ(store->get_cached_upload_url("never", 0), Lookup(std::nullopt));
    EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM kie_upload_cache"), 1);
}

// The lookup answers a miss even when the expired entry cannot be removed.
TEST_F(UploadCache, FailedRemovalOfAnExpiredEntryIsStillAMiss) {
    ASSERT_OK(store->put_cached_upload_url("key", "https://u/a", 100));
    // The trigger aborts each delete on the table, so the removal that a lookup at the expiry
    // itself sets off must fail.
    run_sql(*store,
            "CREATE TRIGGER keep_cache BEFORE DELETE ON kie_upload_cache "
            "BEGIN SELECT RAISE(ABORT, 'read-only cache'); END");
    EXPECT_EQ(store->get_cached_upload_url("key", 100), Lookup(std::nullopt));
    // The row is still there, which proves that the delete was refused and that the miss came from
    // comparing the times.
    EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM kie_upload_cache"), 1);
    // The other failures are reported.
    EXPECT_EQ(store->invalidate_cached_upload_url_if_matches("key", "https://u/a"),
              Result<void>(fail(StudioError::storage("read-only cache"))));
}

}  // namespace
}  // namespace lumacrest::test
