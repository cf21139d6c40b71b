// What the page reads of the self-update: the found updates it holds by handle, the check's reply
// and the progress events of an install.

#include "app/pushed_events.h"
#include "shell/update_offers.h"
#include "shell/update_wire.h"
#include "util/json.h"

#include <gtest/gtest.h>

namespace lumacrest {
namespace {

// Offers made here differ only in their version, so comparing a found offer with offer_of("0.2.0")
// checks every field and shows which one was held.
UpdateOffer offer_of(std::string version) {
    return UpdateOffer{
        .version = std::move(version),
        .notes = "修复若干问题",
        .date = "2025-02-01T08:00:00Z",
        .asset_url = "https://updates.example.test/lumacrest.tar.gz",
        .signature = "c2lnbmF0dXJl",
    };
}

TEST(UpdateOffersTest, HandlesNameTheirOwnOfferUntilReleasedAndAreNeverReused) {
    UpdateOffers offers;
    const auto first = offers.hold(offer_of("0.2.0"));
    const auto second = offers.hold(offer_of("0.3.0"));
    EXPECT_NE(first, second);
    // find only looks: the offer stays held, and the release further down still succeeds.
    EXPECT_EQ(offers.find(first), offer_of("0.2.0"));
    EXPECT_EQ(offers.find(second), offer_of("0.3.0"));

    EXPECT_TRUE(offers.release(first));
    EXPECT_EQ(offers.find(first), std::nullopt);
    EXPECT_FALSE(offers.release(first)) << "a second release of one handle holds nothing";
    EXPECT_EQ(offers.find(second), offer_of("0.3.0")) << "releasing one handle keeps the others";

    // A check after a release never hands out a handle an earlier page may still hold.
    const auto third = offers.hold(offer_of("0.4.0"));
    // Checked against the released handle as well as the live one: a page that still has the old
    // number must not reach the new offer.
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_FALSE(offers.release(0)) << "no offer is held under 0";
    // Three were held and one released, so two are left; the two refused releases took nothing
    // away.
    EXPECT_EQ(offers.size(), 2u);
}

// The replies are compared as whole texts, so key order and number form are fixed too, not just
// the values.
TEST(UpdateWireTest, TheCheckReplyCarriesHandleVersionsNotesAndDate) {
    EXPECT_EQ(update_offer_reply(3, "0.1.2", offer_of("0.2.0")),
              R"({"rid":3,"currentVersion":"0.1.2","version":"0.2.0","body":"修复若干问题",)"
              R"("date":"2025-02-01T08:00:00Z"})");
    // The least an offer can carry. Empty notes stay an empty text and a missing date becomes
    // null; both keys are still written, so the page finds the same fields each time.
    UpdateOffer bare = offer_of("1.0.0-rc.1");
    bare.notes = "";
    bare.date = std::nullopt;
    EXPECT_EQ(update_offer_reply(1, "0.1.2", bare),
              R"({"rid":1,"currentVersion":"0.1.2","version":"1.0.0-rc.1","body":"","date":null})");
}

TEST(UpdateWireTest, ProgressEventsAreStartedChunksAndFinished) {
    EXPECT_EQ(kUpdateProgressEvent, "lumacrest://update-progress");
    EXPECT_TRUE(is_valid_event_name(kUpdateProgressEvent));
    // 209,715,200 is 200 MiB. It must come out as a plain JSON integer, with no digit grouping or
    // exponent.
    EXPECT_EQ(update_started_payload(209'715'200), R"({"event":"Started","contentLength":209715200})");
    // A download whose length is not known says null, which differs from a length of 0.
    EXPECT_EQ(update_started_payload(std::nullopt), R"({"event":"Started","contentLength":null})");
    EXPECT_EQ(update_chunk_payload(16'384), R"({"event":"Progress","chunkLength":16384})");
    EXPECT_EQ(update_finished_payload(), R"({"event":"Finished"})");
}

}  // namespace
}  // namespace lumacrest
