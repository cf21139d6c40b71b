#include "util/clock.h"
#include "workspace/placement.h"
#include "workspace/workspace_store.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace lumacrest {

namespace {

constexpr double kArrangeTop = 80;
constexpr double kBlockGap = 72;
constexpr std::size_t kImagesPerRow = 4;

bool viewport_is_finite(const std::optional<CanvasViewport>& viewport) {
    return !viewport || (std::isfinite(viewport->x) && std::isfinite(viewport->y) && std::isfinite(viewport->zoom));
}

bool patches_are_finite(std::span<const NodePositionPatch> patches) {
    return std::ranges::all_of(patches, [](const NodePositionPatch& p) {
        return std::isfinite(p.pos_x) && std::isfinite(p.pos_y);
    });
}

// Larger of the two, where a value that is not a number never wins.
double larger(double current, double candidate) { return candidate > current ? candidate : current; }

// Lays a snapshot out again from top to bottom: image cards first (those that some generator card
// was derived from in one column, the others in rows of four), then one block per generator card
// with its result rows beside it. Derived blocks sit next to their source; one that would land on
// a card already placed is moved down by the nudge rule, so the layout never stacks cards.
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
        for (const auto& card : m_snapshot.image_cards) (sources.contains(card.id) ? linked : free).push_back(&card);
        place_linked_images(linked);
        place_free_images(free);
        for (const auto& card : m_snapshot.generator_cards) place_generator_block(card);
        return std::move(m_patches);
    }

private:
    struct BlockCard {
        const char* kind;
        const std::string* id;
        BBox box;
    };

    static double image_height(const CanvasImageCard& card) {
        return estimate_image_card_height(card.natural_width, card.natural_height, card.aspect_ratio);
    }

    void record(const char* kind, const std::string& id, const BBox& box) {
        m_patches.push_back({id, kind, box.x, box.y});
        m_placed.push_back(box);
    }

    void place_image(const CanvasImageCard& card, double x, double y) {
        m_image_places[card.id] = {x, y};
        record("image", card.id, {x, y, kImageCardWidth, image_height(card)});
    }

    void place_linked_images(const std::vector<const CanvasImageCard*>& cards) {
        for (const auto* card : cards) {
            place_image(*card, kCanvasLeft, m_cursor);
            m_cursor += image_height(*card) + kBlockGap;
        }
    }

    void place_free_images(const std::vector<const CanvasImageCard*>& cards) {
        for (std::size_t start = 0; start < cards.size(); start += kImagesPerRow) {
            const std::size_t end = std::min(cards.size(), start + kImagesPerRow);
            double row_height = 0;
            for (std::size_t i = start; i < end; ++i) {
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
        if (const auto image = m_image_places.find(source); image != m_image_places.end())
            return {image->second.first + kDerivedCardOffset, image->second.second};
        const auto& results = m_snapshot.result_cards;
        const auto found = std::ranges::find(results, source, &ResultCard::id);
        if (found == results.end()) return fallback;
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
        for (const auto* result : group->second)
            if (row_of_batch.emplace(result->batch_id, batches.size()).second)
                batches.emplace_back(result->batch_index, result->batch_id);
        std::ranges::stable_sort(batches, {}, &std::pair<std::int64_t, std::string_view>::first);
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
        block.push_back({"generator", &card.id, {gx, gy, kGeneratorCardWidth, card_height}});
        double row_top = gy;
        const double column = gx + kResultColumnOffset;
        for (const auto& row : result_rows(card)) {
            double row_height = 0;
            for (std::size_t i = 0; i < row.size(); ++i) {
                const double height = card_height_for_ratio(row[i]->aspect_ratio);
                block.push_back({"result", &row[i]->id,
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
        m_cursor = larger(m_cursor, bottom + kBlockGap);
    }

    const CanvasProjectSnapshot& m_snapshot;
    std::unordered_map<std::string_view, std::vector<const ResultCard*>> m_results_by_generator;
    std::unordered_map<std::string_view, std::pair<double, double>> m_image_places;
    std::vector<NodePositionPatch> m_patches;
    std::vector<BBox> m_placed;
    double m_cursor = kArrangeTop;
};

}  // namespace

Result<void> WorkspaceStore::save_canvas_layout_locked(const db::Connection& conn, std::string_view project_id,
                                                       const std::optional<CanvasViewport>& viewport,
                                                       std::span<const NodePositionPatch> patches) {
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    const std::int64_t now = now_epoch_sec();
    if (viewport) {
        auto update = TRY(db::Statement::prepare(conn,
            "UPDATE projects SET viewport_json = ?1, updated_at = ?2 WHERE id = ?3"));
        update.bind_all(viewport->to_json_text(), now, project_id);
        TRY(update.run());
    } else {
        auto touch = TRY(db::Statement::prepare(conn, "UPDATE projects SET updated_at = ?1 WHERE id = ?2"));
        touch.bind_all(now, project_id);
        TRY(touch.run());
    }

    auto move_image = TRY(db::Statement::prepare(conn,
        "UPDATE canvas_image_cards SET pos_x = ?1, pos_y = ?2, updated_at = ?3 WHERE id = ?4 AND project_id = ?5"));
    auto move_result = TRY(db::Statement::prepare(conn,
        "UPDATE result_cards SET pos_x = ?1, pos_y = ?2, updated_at = ?3 WHERE id = ?4 AND project_id = ?5"));
    auto move_generator = TRY(db::Statement::prepare(conn,
        "UPDATE generator_cards SET pos_x = ?1, pos_y = ?2, updated_at = ?3 WHERE id = ?4 AND project_id = ?5"));
    for (const auto& patch : patches) {
        db::Statement* move = patch.node_kind == "image"       ? &move_image
                              : patch.node_kind == "result"    ? &move_result
                              : patch.node_kind == "generator" ? &move_generator
                                                               : nullptr;
        if (!move) continue;
        TRY(move->reset());
        move->bind_all(patch.pos_x, patch.pos_y, now, patch.id, project_id);
        TRY(move->run());
    }
    return tx.commit();
}

Result<void> WorkspaceStore::save_canvas_layout(std::string_view project_id,
                                                const std::optional<CanvasViewport>& viewport,
                                                std::span<const NodePositionPatch> patches) {
    // Not-a-number and infinite values would be stored and break every later placement.
    if (!viewport_is_finite(viewport)) return fail(StudioError::validation("画布视图参数必须是有效数字"));
    if (!patches_are_finite(patches)) return fail(StudioError::validation("卡片坐标必须是有效数字"));
    auto guard = TRY(lock_conn());
    return save_canvas_layout_locked(guard.conn(), project_id, viewport, patches);
}

Result<CanvasProjectSnapshot> WorkspaceStore::auto_arrange_project(std::string_view project_id) {
    const auto snapshot = TRY(load_project(project_id));
    const auto patches = CanvasArranger(snapshot).arrange();
    {
        auto guard = TRY(lock_conn());
        TRY(save_canvas_layout_locked(guard.conn(), project_id, std::nullopt, patches));
    }
    return load_project(project_id);
}

}  // namespace lumacrest
