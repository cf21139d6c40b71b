#include "workspace/asset_references.h"

#include "workspace/records/generator_card_params.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace lumacrest {

namespace {

bool names_reference_background_or_logo(const GeneratorCardParams& p, std::string_view path) {
    return p.ref_image_source == path || p.bg_image_path == path ||
           std::ranges::find(p.custom_logo_paths, path) != p.custom_logo_paths.end();
}

bool names_portrait(const GeneratorCardParams& p, std::string_view path) { return p.persona_image_path == path; }

bool names_any_input(const GeneratorCardParams& p, std::string_view path) {
    return names_reference_background_or_logo(p, path) || names_portrait(p, path);
}

// Only parameter texts that could hold the path are parsed: without a backslash a text has no
// escapes, so every text value in it appears literally, and one that lacks the path's bytes
// cannot name it. The answer is the same as parsing every row, at a fraction of the cost.
bool may_name(std::string_view params_text, std::string_view path) {
    return params_text.find('\\') != std::string_view::npos || params_text.find(path) != std::string_view::npos;
}

// True at the first row whose parameters name the path; rows that do not parse name nothing.
template <typename Names>
Result<bool> any_row_names(const db::Connection& conn, std::string_view sql, std::string_view path, Names names) {
    auto select = TRY(db::Statement::prepare(conn, sql));
    while (TRY(select.step())) {
        const std::string text = TRY(select.text_strict(0));
        if (!may_name(text, path)) continue;
        const auto params = read_record_text<GeneratorCardParams>(text);
        if (params && names(*params, path)) return true;
    }
    return false;
}

Result<bool> card_names(const db::Connection& conn, std::string_view path,
                        bool (*names)(const GeneratorCardParams&, std::string_view)) {
    return any_row_names(conn, "SELECT params_json FROM generator_cards", path, names);
}

}  // namespace

Result<bool> asset_named_by_open_job(const db::Connection& conn, std::string_view path) {
    return any_row_names(conn,
                         "SELECT params_snapshot_json FROM generation_jobs "
                         "WHERE status IN ('queued', 'uploading') "
                         "OR (status = 'failed' AND id IN (SELECT job_id FROM result_cards))",
                         path, names_any_input);
}

Result<bool> asset_referenced_by_cards_or_open_jobs(const db::Connection& conn, std::string_view path) {
    if (TRY(card_names(conn, path, names_reference_background_or_logo))) return true;
    return asset_named_by_open_job(conn, path);
}

Result<bool> portrait_referenced_by_cards_or_open_jobs(const db::Connection& conn, std::string_view path) {
    if (TRY(card_names(conn, path, names_portrait))) return true;
    return asset_named_by_open_job(conn, path);
}

}  // namespace lumacrest
