// The layout rule on snapshots built in memory: no database, so every worked example states its
// cards in load order exactly.
#include "workspace/auto_arrange.h"

#include "support/assertions.h"
#include "workspace/placement.h"
#include "workspace/vocabulary.h"

#include <gmock/gmock.h>

#include <map>
#include <string>

namespace lumacrest::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// A workflow whose generator cards are shorter than those of the default one: 590 against 710 in
// the sums below.
constexpr std::string_view kOther = "cover_retitle_rebg_v1";

// Builds a canvas in memory through chained calls. Each call appends to its own list, so call
// order is load order within a kind, and nothing checks that a named source or generator exists;
// tests use that for missing links.
class Snapshot {
public:
    Snapshot& generator(std::string id, std::string_view workflow = kRecreateWorkflowId,
                        std::optional<std::string> source = std::nullopt, double x = 0, double y = 0) {
        GeneratorCard card;
        card.id = std::move(id);
        card.workflow_id = workflow;
        card.source_result_card_id = std::move(source);
        card.pos_x = x;
        card.pos_y = y;
        m_snapshot.generator_cards.push_back(std::move(card));
        return *this;
    }
    Snapshot& result(std::string id, std::string generator, std::string batch, std::int64_t batch_index,
                     std::string_view ratio = kDefaultAspectRatio, double x = 0, double y = 0) {
        ResultCard card;
        card.id = std::move(id);
        card.generator_card_id = std::move(generator);
        card.batch_id = std::move(batch);
        card.batch_index = batch_index;
        card.aspect_ratio = ratio;
        card.pos_x = x;
        card.pos_y = y;
        m_snapshot.result_cards.push_back(std::move(card));
        return *this;
    }
    // With no size given the card is 516 tall, as the row sums below show (668 - 80 - 72); at 1080
    // by 1440 it is 494.67.
    Snapshot& image(std::string id, std::uint32_t width = 0, std::uint32_t height = 0) {
        CanvasImageCard card;
        card.id = std::move(id);
        card.aspect_ratio = kDefaultAspectRatio;
        card.natural_width = width;
        card.natural_height = height;
        m_snapshot.image_cards.push_back(std::move(card));
        return *this;
    }
    const CanvasProjectSnapshot& get() const { return m_snapshot; }

private:
    CanvasProjectSnapshot m_snapshot;
};

using Positions = std::map<std::string, std::pair<double, double>>;

// Keyed by id, so expected lists are written in id order and not in the order the layout visits
// cards.
Positions positions_of(const std::vector<NodePositionPatch>& patches) {
    Positions out;
    for (const auto& p : patches) out[p.id] = {p.pos_x, p.pos_y};
    return out;
}

Positions arrange(const Snapshot& s) { return positions_of(arrange_canvas(s.get())); }

// Every card's footprint where the layout put it; no two may touch within the card gap.
void expect_no_overlap(const Snapshot& s) {
    const auto& snap = s.get();
    const auto placed = arrange(s);
    std::vector<std::pair<std::string, BBox>> boxes;
    const auto box = [&](const std::string& id, double width, double height) {
        // `at` throws for a card without a patch, so this check suits only snapshots in which
        // every card is placed, which leaves out orphaned results.
        boxes.push_back({id, {placed.at(id).first, placed.at(id).second, width, height}});
    };
    for (const auto& c : snap.generator_cards) box(c.id, kGeneratorCardWidth, generator_card_height(c.workflow_id));
    for (const auto& c : snap.result_cards) box(c.id, kResultCardWidth, card_height_for_ratio(c.aspect_ratio));
    for (const auto& c : snap.image_cards)
        box(c.id, kImageCardWidth, estimate_image_card_height(c.natural_width, c.natural_height, c.aspect_ratio));
    // Each pair is tested once, and the boxes use the same size functions the cards have, not
    // fixed numbers.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes_collide(boxes[i].second, boxes[j].second))
                << boxes[i].first << " and " << boxes[j].first << " overlap";
}

TEST(ArrangeCanvas, EmptySnapshotMovesNothing) { EXPECT_TRUE(arrange_canvas({}).empty()); }

TEST(ArrangeCanvas, EveryCardGetsOnePatchOfItsKind) {
    Snapshot s;
    s.image("img").generator("gen").result("res", "gen", "batch", 1);
    const auto patches = arrange_canvas(s.get());
    std::map<std::string, std::string> kinds;
    for (const auto& p : patches) kinds[p.id] = p.node_kind;
    EXPECT_THAT(kinds, ElementsAre(Pair("gen", "generator"), Pair("img", "image"), Pair("res", "result")));
}

TEST(ArrangeCanvas, GeneratorWithOneBatchAndTheNextBlock) {
    Snapshot s;
    // The stored position (900, 900) must have no effect: the first block starts at (80, 80)
    // regardless.
    s.generator("gen_a", kRecreateWorkflowId, std::nullopt, 900, 900).generator("gen_b", kOther);
    s.result("res_1", "gen_a", "batch_a", 1).result("res_2", "gen_a", "batch_a", 1, "9:16");
    s.result("res_3", "gen_a", "batch_a", 1, "16:9");
    // Results start 476 right of their generator and follow every 312. The next block begins at 80
    // + 710 + 72 = 862, so the generator is the tallest card of its block despite the 9:16 result.
    EXPECT_THAT(arrange(s),
                ElementsAre(Pair("gen_a", Pair(80, 80)), Pair("gen_b", Pair(80, 862)), Pair("res_1", Pair(556, 80)),
                            Pair("res_2", Pair(868, 80)), Pair("res_3", Pair(1180, 80))));
}

TEST(ArrangeCanvas, BatchesAreRowsInBatchIndexOrder) {
    Snapshot s;
    // The later batch's cards come first: rows still follow the batch index.
    s.generator("gen_a").result("res_2a", "gen_a", "batch_2", 2, "4:3");
    s.result("res_1a", "gen_a", "batch_1", 1).result("res_2b", "gen_a", "batch_2", 2, "4:3");
    // Rows within a block are 564 apart, and cards of the same batch keep their load order from
    // left to right.
    EXPECT_THAT(arrange(s), ElementsAre(Pair("gen_a", Pair(80, 80)), Pair("res_1a", Pair(556, 80)),
                                        Pair("res_2a", Pair(556, 644)), Pair("res_2b", Pair(868, 644))));
}

TEST(ArrangeCanvas, FreeImageCardsFillRowsOfFour) {
    Snapshot s;
    s.image("img_1").image("img_2").generator("gen_a", kOther);
    // Free images come before generators although the generator has no link to them; their row
    // ends at 596, and 72 more gives 668.
    EXPECT_THAT(arrange(s),
                ElementsAre(Pair("gen_a", Pair(80, 668)), Pair("img_1", Pair(80, 80)), Pair("img_2", Pair(392, 80))));

    // The fifth image starts a second row. The first still takes its height from the default
    // cards, 516, and not from the shorter 1080 by 1440 ones, so that row begins at 668.
    for (int i = 3; i <= 5; ++i) s.image("img_" + std::to_string(i), 1080, 1440);
    const auto placed = arrange(s);
    EXPECT_THAT(placed.at("img_4"), Pair(1016, 80));
    EXPECT_THAT(placed.at("img_5"), Pair(80, 668));
    // Compared with a tolerance because 494.67 is a rounded height.
    EXPECT_NEAR(placed.at("gen_a").second, 668 + 494.67 + 72, 0.005);
}

TEST(ArrangeCanvas, GeneratorBesideItsSourceImageCard) {
    Snapshot s;
    s.image("img_src", 1080, 1440).generator("gen_a", kRecreateWorkflowId, "img_src");
    s.result("res_a", "gen_a", "batch_a", 1);
    // The source image takes the left edge, its generator stands 364 to the right, and the result
    // another 476 on.
    EXPECT_THAT(arrange(s),
                ElementsAre(Pair("gen_a", Pair(444, 80)), Pair("img_src", Pair(80, 80)), Pair("res_a", Pair(920, 80))));
}

TEST(ArrangeCanvas, GeneratorFromResultCardSitsBesideThatBatch) {
    Snapshot s;
    // The stored positions lie far from where the layout puts these cards, (556, 80) and (868,
    // 80), which shows which of the two the derived generator uses.
    s.generator("gen_a").result("res_1", "gen_a", "batch_a", 1, kDefaultAspectRatio, 5000, 5000);
    s.result("res_2", "gen_a", "batch_a", 1, kDefaultAspectRatio, 5312, 5000);
    s.generator("gen_b", kOther, "res_1").generator("gen_c", kOther, "res_gone");
    const auto placed = arrange(s);
    // Beside the batch's rightmost stored card, on the cursor's band; a missing source is ignored.
    EXPECT_THAT(placed.at("gen_b"), Pair(5676, 862));
    // gen_b is 590 tall and still uses up its band, even though it sits far to the right: 862 +
    // 590 + 72 = 1524.
    EXPECT_THAT(placed.at("gen_c"), Pair(80, 862 + 590 + 72));
}

// A generator derived from a linked image card sits beside it; a tall block reaching into the
// rows of free image cards is moved below them.
TEST(ArrangeCanvas, DerivedBlockOverFreeImageRowIsMovedDown) {
    Snapshot s;
    s.image("img_src");
    for (int i = 1; i <= 4; ++i) s.image("img_free" + std::to_string(i));
    s.generator("gen_a", kRecreateWorkflowId, "img_src").result("res_a", "gen_a", "batch_a", 1);
    const auto placed = arrange(s);
    EXPECT_THAT(placed.at("img_src"), Pair(80, 80));
    EXPECT_THAT(placed.at("img_free2"), Pair(392, 668));
    // Beside the source it would be (444, 80), on top of img_free2 at (392, 668).
    EXPECT_THAT(placed.at("gen_a"), Pair(444, 1232));
    EXPECT_THAT(placed.at("res_a"), Pair(920, 1232));
    expect_no_overlap(s);
}

TEST(ArrangeCanvas, DerivedBlocksOfNeighbouringLinkedImagesDoNotStack) {
    Snapshot s;
    s.image("img_1").image("img_2");
    s.generator("gen_1", kRecreateWorkflowId, "img_1").generator("gen_2", kRecreateWorkflowId, "img_2");
    s.generator("gen_3", kOther);
    const auto placed = arrange(s);
    // Linked images stand in a column at the left edge, not in rows of four, which leaves the
    // space beside each for its generator.
    EXPECT_THAT(placed.at("img_2"), Pair(80, 668));
    EXPECT_THAT(placed.at("gen_1"), Pair(444, 80));
    // gen_1 ends at 790 and needs a gap of 24, so 814 is the limit. From 668, three steps of 48
    // give 812, just short, and the fourth gives 860.
    EXPECT_THAT(placed.at("gen_2"), Pair(444, 860));  // beside img_2 it would reach into gen_1
    EXPECT_THAT(placed.at("gen_3"), Pair(80, 860 + 710 + 72));
    expect_no_overlap(s);
}

TEST(ArrangeCanvas, TwoGeneratorsFromOneImageCardDoNotShareAPlace) {
    Snapshot s;
    s.image("img_src").generator("gen_1", kOther, "img_src").generator("gen_2", kOther, "img_src");
    const auto placed = arrange(s);
    EXPECT_THAT(placed.at("gen_1"), Pair(444, 80));
    // Twelve steps reach 656, short of the required 694; the thirteenth gives 704.
    EXPECT_THAT(placed.at("gen_2"), Pair(444, 704));  // first step of 48 that clears 80 + 590 + 24
    expect_no_overlap(s);
}

// Free image rows reaching further down than the nudge goes: the block takes the free band.
TEST(ArrangeCanvas, BlockTheNudgeCannotFreeGoesBelowEverything) {
    Snapshot s;
    s.image("img_src");
    // 68 images make 17 full rows of four, each 588 high with its gap, starting at 668 below the
    // source image.
    for (int i = 0; i < 4 * 17; ++i) s.image("img_free" + std::to_string(i));
    s.generator("gen_a", kRecreateWorkflowId, "img_src");
    // Steps of 48 would have cleared the last row at 10640. The expected 10664 is the start of the
    // next free band, so it shows that the fallback was used.
    EXPECT_THAT(arrange(s).at("gen_a"), Pair(444, 668 + 17 * 588));
    expect_no_overlap(s);
}

TEST(ArrangeCanvas, ResultCardsWithoutTheirGeneratorAreLeftWhereTheyAre) {
    Snapshot s;
    s.generator("gen_a").result("res_orphan", "gen_gone", "batch_x", 1, kDefaultAspectRatio, 7, 9);
    // The orphan gets no patch at all, so a caller that applies the patches leaves it at its
    // stored (7, 9).
    EXPECT_THAT(arrange(s), ElementsAre(Pair("gen_a", Pair(80, 80))));
}

}  // namespace
}  // namespace lumacrest::test
