/*
 * Computes a fresh position for the image, generator and result cards of a canvas snapshot and
 * returns them as patches, leaving the snapshot unchanged. Images go first, because a generator
 * made from an image is placed beside it. Each generator then forms one block with its result
 * rows, which moves as a unit until it is clear of the cards already placed. A cursor runs down
 * the canvas and marks the next free band, while the list of placed boxes serves the collision
 * checks.
 */
#include "workspace/auto_arrange.h"

#include "workspace/placement.h"
#include "workspace/vocabulary.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace lumacrest {

namespace {

constexpr double kArrangeTop = 80;
constexpr double kBlockGap = 72;
constexpr std::size_t kImagesPerRow = 4;

// Larger of the two, where a value that is not a number never wins.
double larger(double current, double candidate) { return candidate > current ? candidate : current; }

// Good for one arrange() call: the patches are moved out at the end, and the cursor and maps are
// not reset. The maps hold views and pointers into the snapshot, which must outlive the arranger.
class CanvasArranger {
public:
    explicit CanvasArranger(const CanvasProjectSnapshot& snapshot) : m_snapshot(snapshot) {}

    std::vector<NodePositionPatch> arrange() {
        for (const auto& card : m_snapshot.result_cards)
            m_results_by_generator[card.generator_card_id].push_back(&card);
        std::unordered_set<std::string_view> sources;
        for (const auto& card : m_snapshot.generator_cards)
            if (card.source_result_card_id) sources.insert(*card.source_result_card_id);

        std::vector<const CanvasImageCard*> linked;
        std::vector<const CanvasImageCard*> free;
        // A generator's source_result_card_id may also hold an image card's id; such images count
        // as linked and get a column of their own, leaving the space to their right for
        // generators.
        for (const auto& card : m_snapshot.image_cards) (sources.contains(card.id) ? linked : free).push_back(&card);
        place_linked_images(linked);
        place_free_images(free);
        for (const auto& card : m_snapshot.generator_cards) place_generator_block(card);
        return std::move(m_patches);
    }

private:
    // A card whose place is still provisional. Block cards are recorded only once the whole block
    // is settled; otherwise the block would collide with itself.
    struct BlockCard {
        std::string_view kind;
        const std::string* id;
        BBox box;
    };

    static double image_height(const CanvasImageCard& card) {
        return estimate_image_card_height(card.natural_width, card.natural_height, card.aspect_ratio);
    }

    void record(std::string_view kind, const std::string& id, const BBox& box) {
        m_patches.push_back({id, std::string(kind), box.x, box.y});
        m_placed.push_back(box);
    }

    void place_image(const CanvasImageCard& card, double x, double y) {
        m_image_places[card.id] = {x, y};
        record(kImageNodeKind, card.id, {x, y, kImageCardWidth, image_height(card)});
    }

    void place_linked_images(const std::vector<const CanvasImageCard*>& cards) {
        for (const auto* card : cards) {
            place_image(*card, kCanvasLeft, m_cursor);
            // With the cursor at 80, an image 300 high moves it to 80 + 300 + 72 = 452.
            m_cursor += image_height(*card) + kBlockGap;
        }
    }

    void place_free_images(const std::vector<const CanvasImageCard*>& cards) {
        for (std::size_t start = 0; start < cards.size(); start += kImagesPerRow) {
            const std::size_t end = std::min(cards.size(), start + kImagesPerRow);
            double row_height = 0;
            for (std::size_t i = start; i < end; ++i) {
                // The column restarts with each row: of six images, the fifth has i = 4 and start
                // = 4, so it returns to the left edge.
                place_image(*cards[i], kCanvasLeft + kResultPitch * static_cast<double>(i - start), m_cursor);
                row_height = larger(row_height, image_height(*cards[i]));
            }
            m_cursor += row_height + kBlockGap;
        }
    }

    // Beside the source image card, on the cursor's band beside the source result card's batch, or
    // on the cursor's band at the left edge.
    std::pair<double, double> generator_place(const GeneratorCard& card) const {
        const std::pair<double, double> fallback{kCanvasLeft, m_cursor};
        if (!card.source_result_card_id) return fallback;
        const std::string& source = *card.source_result_card_id;
        // Several generators from one image all get this same place; clear_block then separates
        // them.
        if (const auto image = m_image_places.find(source); image != m_image_places.end())
            return {image->second.first + kDerivedCardOffset, image->second.second};
        const auto& results = m_snapshot.result_cards;
        const auto found = std::ranges::find(results, source, &ResultCard::id);
        if (found == results.end()) return fallback;
        // Uses the x positions stored in the snapshot, not those assigned during this run.
        double rightmost = -INFINITY;
        for (const auto& r : results)
            if (r.batch_id == found->batch_id) rightmost = larger(rightmost, r.pos_x);
        return {rightmost + kDerivedCardOffset, m_cursor};
    }

    // The card's result rows, one per batch in batch-index order, each row in snapshot order.
    std::vector<std::vector<const ResultCard*>> result_rows(const GeneratorCard& card) const {
        std::vector<std::vector<const ResultCard*>> rows;
        const auto group = m_results_by_generator.find(card.id);
        if (group == m_results_by_generator.end()) return rows;
        std::vector<std::pair<std::int64_t, std::string_view>> batches;
        std::unordered_map<std::string_view, std::size_t> row_of_batch;
        // Only a batch's first result adds an entry, so that result's batch_index decides the
        // order of the whole batch.
        for (const auto* result : group->second)
            if (row_of_batch.emplace(result->batch_id, batches.size()).second)
                batches.emplace_back(result->batch_index, result->batch_id);
        std::ranges::stable_sort(batches, {}, &std::pair<std::int64_t, std::string_view>::first);
        // Sorting changed the order, so the row numbers are renewed: batches first seen with
        // indices 2 and 0 had rows 0 and 1, and now have 1 and 0.
        for (std::size_t i = 0; i < batches.size(); ++i) row_of_batch[batches[i].second] = i;
        rows.resize(batches.size());
        for (const auto* result : group->second) rows[row_of_batch[result->batch_id]].push_back(result);
        return rows;
    }

    bool collides_with_placed(const std::vector<BlockCard>& block) const {
        return std::ranges::any_of(block, [&](const BlockCard& c) {
            return std::ranges::any_of(m_placed, [&](const BBox& placed) { return boxes_collide(placed, c.box); });
        });
    }

    // Moves the block down as one until it is clear of every card placed so far. Everything placed
    // ends at least one block gap above the cursor, so a block on the cursor's band is clear, and
    // the band is also where a block goes that the nudge could not free.
    void clear_block(std::vector<BlockCard>& block) {
        const double top = block.front().box.y;
        if (!(top < m_cursor)) return;
        std::vector<BBox> candidates;
        candidates.reserve(block.size());
        for (const auto& c : block) candidates.push_back(c.box);
        // The nudge's result is read as the new y of the first box, the generator card. Applying
        // the difference to every card keeps the block's inner layout.
        double shift = nudge_y_until_free(m_placed, std::move(candidates)) - top;
        for (auto& c : block) c.box.y += shift;
        if (collides_with_placed(block)) {
            shift = m_cursor - block.front().box.y;
            for (auto& c : block) c.box.y += shift;
        }
    }

    void place_generator_block(const GeneratorCard& card) {
        const auto [gx, gy] = generator_place(card);
        std::vector<BlockCard> block;
        const double card_height = generator_card_height(card.workflow_id);
        block.push_back({kGeneratorNodeKind, &card.id, {gx, gy, kGeneratorCardWidth, card_height}});
        // The first result row is level with the generator card's top; each later row starts below
        // the tallest card of the row before.
        double row_top = gy;
        const double column = gx + kResultColumnOffset;
        for (const auto& row : result_rows(card)) {
            double row_height = 0;
            for (std::size_t i = 0; i < row.size(); ++i) {
                const double height = card_height_for_ratio(row[i]->aspect_ratio);
                block.push_back({kResultNodeKind,
                                 &row[i]->id,
                                 {column + kResultPitch * static_cast<double>(i), row_top, kResultCardWidth, height}});
                row_height = larger(row_height, height);
            }
            row_top += row_height + kNudgeStep;
        }
        clear_block(block);
        double bottom = -INFINITY;
        for (const auto& c : block) {
            bottom = larger(bottom, c.box.y + c.box.height);
            record(c.kind, *c.id, c.box);
        }
        // A block beside an image may end above the cursor, which must not move back up. With the
        // cursor at 752, a block ending at 400 leaves it there, while one ending at 900 moves it
        // to 972.
        m_cursor = larger(m_cursor, bottom + kBlockGap);
    }

    const CanvasProjectSnapshot& m_snapshot;
    std::unordered_map<std::string_view, std::vector<const ResultCard*>> m_results_by_generator;
    std::unordered_map<std::string_view, std::pair<double, double>> m_image_places;
    std::vector<NodePositionPatch> m_patches;
    // Holds the same cards as m_patches, with their sizes, for collision tests.
    std::vector<BBox> m_placed;
    double m_cursor = kArrangeTop;
};

}  // namespace

std::vector<NodePositionPatch> arrange_canvas(const CanvasProjectSnapshot& snapshot) {
    return CanvasArranger(snapshot).arrange();
}

}  // namespace lumacrest
