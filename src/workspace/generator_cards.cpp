/*
 * Reads, writes and seeds the generator card rows of a project. An insert checks the coordinates,
 * fills missing parameters, finds a place among the project's boxes and then writes the row and
 * the project flag before one commit. Seeding claims that same flag in a transaction of its own
 * and then goes through the ordinary insert. Deleting a card leaves the flag set, so a project
 * that has had a card is not seeded again.
 */
#include "workspace/generator_cards.h"

#include "util/clock.h"
#include "util/ids.h"
#include "workspace/card_footprints.h"
#include "workspace/portraits.h"
#include "workspace/row_cursor.h"
#include "workspace/settings.h"
#include "workspace/vocabulary.h"

#include <cmath>

namespace lumacrest {

namespace {

// Passed as a requested position, so the starter card still goes through the same placement as any
// other card.
constexpr double kStarterCardX = 80;
constexpr double kStarterCardY = 80;

enum class CardKey { CardId, ProjectId };

// A coordinate that is not a finite number would be stored and poison every later placement.
bool is_bad_coordinate(const std::optional<double>& value) { return value && !std::isfinite(*value); }

// Serves both lookups. The condition is one of two fixed texts and the key is bound, never joined
// into the SQL. `expected` only reserves capacity: with 1 expected and 5 matching rows, all 5 are
// returned.
Result<std::vector<GeneratorCard>> select_cards(const db::Connection& conn, CardKey key_kind, std::string_view key,
                                                std::size_t expected) {
    const std::string where =
        key_kind == CardKey::CardId ? " WHERE id = ?1" : " WHERE project_id = ?1 ORDER BY created_at ASC";
    auto stmt = TRY(
        db::Statement::prepare(conn, "SELECT " + select_columns<GeneratorCard>() + " FROM generator_cards" + where));
    stmt.bind_all(key);
    std::vector<GeneratorCard> cards;
    cards.reserve(expected);
    while (TRY(stmt.step())) cards.push_back(TRY(RowCursor(stmt).next_record<GeneratorCard>()));
    return cards;
}

// The integer of the first row, or none when the query gives no row.
Result<std::optional<std::int64_t>> query_keyed_int(const db::Connection& conn, std::string_view sql,
                                                    std::string_view key) {
    auto stmt = TRY(db::Statement::prepare(conn, sql));
    stmt.bind_all(key);
    if (!TRY(stmt.step())) return std::optional<std::int64_t>{};
    return std::optional<std::int64_t>{TRY(stmt.int64_strict(0))};
}

// Resolves the gaps in place, so the stored card holds actual values and a later change of the
// default persona or the settings does not alter it. Without a default persona the path stays
// unset. Ratios fall back twice: first to the preferred list, then to the single default ratio, so
// they are never empty afterwards.
Result<void> fill_defaults(const db::Connection& conn, GeneratorCardParams& params) {
    if (!params.persona_image_path) {
        if (const auto persona = TRY(select_default_persona(conn)))
            params.persona_image_path = persona->local_file_path;
    }
    if (params.aspect_ratios.empty()) {
        params.aspect_ratios = TRY(select_settings(conn)).preferred_ratios;
        if (params.aspect_ratios.empty()) params.aspect_ratios = {std::string(kDefaultAspectRatio)};
    }
    return {};
}

// Placed and written with the project flag: a failed flag update must not leave a card behind
// that the caller was told does not exist.
Result<void> write_new_card(const db::Connection& conn, GeneratorCard& card, std::optional<double> x,
                            std::optional<double> y) {
    // The boxes are read before the insert, so the new card is not an obstacle to itself. The
    // height depends on the workflow, which must be set on the card by now.
    const auto boxes = TRY(collect_project_bboxes(conn, card.project_id));
    const BBox place = place_new_card(boxes, x, y, kGeneratorCardWidth, generator_card_height(card.workflow_id));
    card.pos_x = place.x;
    card.pos_y = place.y;

    auto insert = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO generator_cards (id, project_id, workflow_id, source_result_card_id, pos_x, pos_y, "
        "params_json, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
    insert.bind_all(card.id, card.project_id, card.workflow_id, card.source_result_card_id, card.pos_x, card.pos_y,
                    to_json_text(card.params), card.created_at, card.updated_at);
    TRY(insert.run());
    // This is the flag seed_starter_card tests; setting it here keeps the starter away from a
    // project whose first card came by another route.
    auto flag =
        TRY(db::Statement::prepare(conn, "UPDATE projects SET seeded_initial_card = 1, updated_at = ?1 WHERE id = ?2"));
    flag.bind_all(card.updated_at, card.project_id);
    TRY(flag.run());
    return {};
}

}  // namespace

Result<std::vector<GeneratorCard>> select_generator_cards(const db::Connection& conn, std::string_view project_id,
                                                          std::size_t expected) {
    return select_cards(conn, CardKey::ProjectId, project_id, expected);
}

Result<std::optional<GeneratorCard>> select_generator_card(const db::Connection& conn, std::string_view card_id) {
    auto cards = TRY(select_cards(conn, CardKey::CardId, card_id, 1));
    if (cards.empty()) return std::optional<GeneratorCard>{};
    return std::optional<GeneratorCard>{std::move(cards.front())};
}

// The position stored is the one the placement answers, so callers should use the returned card
// rather than the coordinates they asked for.
Result<GeneratorCard> insert_generator_card(const db::Connection& conn, NewGeneratorCard request) {
    if (is_bad_coordinate(request.x) || is_bad_coordinate(request.y))
        return fail(StudioError::validation("卡片坐标必须是有效数字"));

    // Opened before the defaults are read, so those reads, the free-space search and both writes
    // belong to one transaction.
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    TRY(fill_defaults(conn, request.params));
    GeneratorCard card;
    card.id = new_id("gen_");
    card.project_id = std::move(request.project_id);
    card.workflow_id = std::move(request.workflow_id);
    card.source_result_card_id = std::move(request.source_card_id);
    card.params = std::move(request.params);
    card.created_at = card.updated_at = now_epoch_sec();
    // Only the other members of the request were moved from above; x and y are still valid to
    // read.
    TRY(write_new_card(conn, card, request.x, request.y));
    TRY(tx.commit());
    return card;
}

// Stores the parameters as given: fill_defaults is not run here, so an empty ratio list stays
// empty. Project, position, source and creation time are left alone.
Result<void> update_generator_card_row(const db::Connection& conn, std::string_view card_id,
                                       std::string_view workflow_id, const GeneratorCardParams& params,
                                       bool remember_ratios) {
    auto update = TRY(db::Statement::prepare(
        conn, "UPDATE generator_cards SET workflow_id = ?1, params_json = ?2, updated_at = ?3 WHERE id = ?4"));
    update.bind_all(workflow_id, to_json_text(params), now_epoch_sec(), card_id);
    // SQLite counts a matched row as changed even when its values stay the same, so zero means
    // that no card has this id.
    if (TRY(update.run()) == 0) return fail(StudioError::not_found("未找到该生成器卡"));
    // Remembering is a convenience: its failure never undoes the card update.
    if (remember_ratios && !params.aspect_ratios.empty()) (void)remember_preferred_ratios(conn, params.aspect_ratios);
    return {};
}

Result<void> delete_generator_card_row(const db::Connection& conn, std::string_view card_id) {
    TRY(db::run_statement(conn, "DELETE FROM generator_cards WHERE id = ?1", card_id));
    return {};
}

// Answers none, without an error, when the project is unknown, already marked or already has
// generator cards.
Result<std::optional<GeneratorCard>> seed_starter_card(const db::Connection& conn, std::string_view project_id,
                                                       std::string_view workflow_id,
                                                       const GeneratorCardParams& params) {
    {
        // The block ends this transaction before insert_generator_card begins its own, since
        // SQLite refuses a BEGIN inside an open transaction.
        auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
        const auto flag =
            TRY(query_keyed_int(conn, "SELECT seeded_initial_card FROM projects WHERE id = ?1", project_id));
        if (!flag) return std::optional<GeneratorCard>{};
        const auto cards =
            TRY(query_keyed_int(conn, "SELECT COUNT(*) FROM generator_cards WHERE project_id = ?1", project_id));
        // Flag 0 with 0 cards goes on to seed. Flag 1 with 0 cards, as after deleting the last
        // one, gives none. Flag 0 with 3 cards also gives none and leaves the flag at 0.
        if (*flag != 0 || cards.value_or(0) > 0) return std::optional<GeneratorCard>{};
        auto mark = TRY(db::Statement::prepare(conn, "UPDATE projects SET seeded_initial_card = 1 WHERE id = ?1"));
        mark.bind_all(project_id);
        TRY(mark.run());
        TRY(tx.commit());
    }
    // The flag is already set: a failure here is reported and the starter card is not tried again.
    NewGeneratorCard starter{
        std::string(project_id), std::string(workflow_id), kStarterCardX, kStarterCardY, params, std::nullopt};
    return std::optional<GeneratorCard>{TRY(insert_generator_card(conn, std::move(starter)))};
}

}  // namespace lumacrest
