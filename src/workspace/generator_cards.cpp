#include "util/clock.h"
#include "util/ids.h"
#include "workspace/card_footprints.h"
#include "workspace/workspace_store.h"

#include <algorithm>
#include <cmath>

namespace lumacrest {

namespace {

constexpr std::string_view kStarterFlagSet = "UPDATE projects SET seeded_initial_card = 1 WHERE id = ?1";
constexpr double kStarterCardX = 80;
constexpr double kStarterCardY = 80;

// A coordinate that is not a finite number would be stored and poison every later placement.
bool is_bad_coordinate(const std::optional<double>& value) { return value && !std::isfinite(*value); }

// The integer of the first row, or none when the query gives no row.
Result<std::optional<std::int64_t>> query_keyed_int(const db::Connection& conn, std::string_view sql,
                                                    std::string_view key) {
    auto stmt = TRY(db::Statement::prepare(conn, sql));
    stmt.bind_all(key);
    if (!TRY(stmt.step())) return std::optional<std::int64_t>{};
    return std::optional<std::int64_t>{TRY(stmt.int64_strict(0))};
}

Result<GeneratorCard> read_generator_card(const db::Statement& stmt) {
    GeneratorCard card;
    card.id = TRY(stmt.text_strict(0));
    card.project_id = TRY(stmt.text_strict(1));
    card.workflow_id = TRY(stmt.text_strict(2));
    card.source_result_card_id = TRY(stmt.optional_text_strict(3));
    card.pos_x = TRY(stmt.double_strict(4));
    card.pos_y = TRY(stmt.double_strict(5));
    card.params = GeneratorCardParams::from_stored_or_default(TRY(stmt.text_strict(6)));
    card.created_at = TRY(stmt.int64_strict(7));
    card.updated_at = TRY(stmt.int64_strict(8));
    return card;
}

}  // namespace

Result<std::vector<GeneratorCard>> WorkspaceStore::select_generator_cards_locked(const db::Connection& conn,
                                                                                 std::string_view key, bool by_id,
                                                                                 std::size_t expected) {
    constexpr std::string_view kColumns =
        "SELECT id, project_id, workflow_id, source_result_card_id, pos_x, pos_y, params_json, created_at, "
        "updated_at FROM generator_cards ";
    auto stmt = TRY(db::Statement::prepare(conn, std::string(kColumns) +
        (by_id ? "WHERE id = ?1" : "WHERE project_id = ?1 ORDER BY created_at ASC")));
    stmt.bind_all(key);
    std::vector<GeneratorCard> cards;
    cards.reserve(expected);
    while (TRY(stmt.step())) cards.push_back(TRY(read_generator_card(stmt)));
    return cards;
}

Result<GeneratorCard> WorkspaceStore::create_generator_card(std::string_view project_id,
                                                            std::string_view workflow_id, std::optional<double> x,
                                                            std::optional<double> y, GeneratorCardParams params,
                                                            std::optional<std::string> source_card_id) {
    if (is_bad_coordinate(x) || is_bad_coordinate(y))
        return fail(StudioError::validation("卡片坐标必须是有效数字"));

    const auto persona = TRY(get_default_persona());
    if (persona && !params.persona_image_path) params.persona_image_path = persona->local_file_path;
    if (params.aspect_ratios.empty()) {
        params.aspect_ratios = TRY(get_settings()).preferred_ratios;
        if (params.aspect_ratios.empty()) params.aspect_ratios = {std::string(kDefaultAspectRatio)};
    }

    GeneratorCard card;
    card.id = new_id("gen_");
    card.project_id = project_id;
    card.workflow_id = workflow_id;
    card.source_result_card_id = std::move(source_card_id);
    card.created_at = card.updated_at = now_epoch_sec();
    const std::string params_text = params.to_json_text();
    card.params = std::move(params);

    auto guard = TRY(lock_conn());
    const auto& conn = guard.conn();
    // The card and the project flag are written together: a failed flag update must not leave a
    // card behind that the caller was told does not exist.
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    const auto boxes = TRY(collect_project_bboxes(conn, project_id));
    const BBox place = place_new_card(boxes, x, y, kGeneratorCardWidth, generator_card_height(workflow_id));
    card.pos_x = place.x;
    card.pos_y = place.y;

    auto insert = TRY(db::Statement::prepare(conn,
        "INSERT INTO generator_cards (id, project_id, workflow_id, source_result_card_id, pos_x, pos_y, "
        "params_json, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
    insert.bind_all(card.id, card.project_id, card.workflow_id, card.source_result_card_id, card.pos_x, card.pos_y,
                    params_text, card.created_at, card.updated_at);
    TRY(insert.run());
    auto flag = TRY(db::Statement::prepare(conn,
        "UPDATE projects SET seeded_initial_card = 1, updated_at = ?1 WHERE id = ?2"));
    flag.bind_all(card.updated_at, project_id);
    TRY(flag.run());
    TRY(tx.commit());
    return card;
}

Result<GeneratorCard> WorkspaceStore::update_generator_card(std::string_view card_id, std::string_view workflow_id,
                                                            const GeneratorCardParams& params,
                                                            bool remember_ratios) {
    const std::int64_t now = now_epoch_sec();
    const std::string params_text = params.to_json_text();
    {
        auto guard = TRY(lock_conn());
        const auto& conn = guard.conn();
        auto update = TRY(db::Statement::prepare(conn,
            "UPDATE generator_cards SET workflow_id = ?1, params_json = ?2, updated_at = ?3 WHERE id = ?4"));
        update.bind_all(workflow_id, params_text, now, card_id);
        if (TRY(update.run()) == 0) return fail(StudioError::not_found("未找到该生成器卡"));
        if (remember_ratios && !params.aspect_ratios.empty()) {
            // Remembering is a convenience: its failure never undoes the card update.
            auto remember = db::Statement::prepare(conn,
                "UPDATE app_settings SET preferred_ratios_json = ?1, has_customized_ratios = 1 WHERE id = 1");
            if (remember) (void)remember->bind_all(json_dump(Json(params.aspect_ratios))).run();
        }
    }
    return get_generator_card(card_id);
}

Result<GeneratorCard> WorkspaceStore::get_generator_card(std::string_view card_id) {
    auto guard = TRY(lock_conn());
    auto cards = TRY(select_generator_cards_locked(guard.conn(), card_id, true, 1));
    if (cards.empty()) return fail(StudioError::not_found("生成器卡不存在"));
    return std::move(cards.front());
}

Result<void> WorkspaceStore::delete_generator_card(std::string_view card_id) {
    auto guard = TRY(lock_conn());
    auto remove = TRY(db::Statement::prepare(guard.conn(), "DELETE FROM generator_cards WHERE id = ?1"));
    remove.bind_all(card_id);
    TRY(remove.run());
    return {};
}

Result<std::optional<PersonaPhoto>> WorkspaceStore::get_default_persona() {
    auto personas = TRY(list_personas());
    const auto found = std::ranges::find_if(personas, &PersonaPhoto::is_default);
    if (found == personas.end()) return std::optional<PersonaPhoto>{};
    return std::optional<PersonaPhoto>{std::move(*found)};
}

Result<std::optional<GeneratorCard>> WorkspaceStore::seed_starter_card_once(std::string_view project_id,
                                                                            std::string_view workflow_id,
                                                                            const GeneratorCardParams& params) {
    {
        auto guard = TRY(lock_conn());
        const auto& conn = guard.conn();
        auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
        const auto flag = TRY(query_keyed_int(conn, "SELECT seeded_initial_card FROM projects WHERE id = ?1",
                                              project_id));
        if (!flag) return std::optional<GeneratorCard>{};
        const auto cards = TRY(query_keyed_int(conn, "SELECT COUNT(*) FROM generator_cards WHERE project_id = ?1",
                                               project_id));
        if (*flag != 0 || cards.value_or(0) > 0) return std::optional<GeneratorCard>{};
        auto mark = TRY(db::Statement::prepare(conn, kStarterFlagSet));
        mark.bind_all(project_id);
        TRY(mark.run());
        TRY(tx.commit());
    }
    // The flag is already set: a failure here is reported and the starter card is not tried again.
    return std::optional<GeneratorCard>{
        TRY(create_generator_card(project_id, workflow_id, kStarterCardX, kStarterCardY, params, std::nullopt))};
}

}  // namespace lumacrest
