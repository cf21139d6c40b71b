#include "workspace/history_gallery.h"

#include "util/files.h"
#include "util/text.h"
#include "util/unicode_case.h"
#include "workspace/row_cursor.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>
#include <unordered_map>

namespace lumacrest {

namespace {

std::optional<std::string> exact_filter(std::optional<std::string_view> value) {
    if (!value) return std::nullopt;
    const std::string_view trimmed = trim_unicode_whitespace(*value);
    if (trimmed.empty() || trimmed == "all") return std::nullopt;
    return std::string(trimmed);
}

// Tests covers against the filter, the cheap byte comparisons first; the search lower-cases a
// title only for covers that passed them, and each project name once.
class CoverMatcher {
public:
    explicit CoverMatcher(const HistoryFilter& filter) : m_filter(filter) {}

    bool matches(const HistoryCover& cover) {
        if (m_filter.aspect_ratio && cover.aspect_ratio != *m_filter.aspect_ratio) return false;
        if (m_filter.project_id && cover.project_id_snapshot != *m_filter.project_id) return false;
        if (!m_filter.search) return true;
        // The query may span the end of the title and the start of the project name.
        m_text.clear();
        append_lowercase_unicode(m_text, cover.title_snapshot);
        m_text.push_back(' ');
        m_text += lowered_project_name(cover.project_name_snapshot);
        return m_text.find(*m_filter.search) != std::string::npos;
    }

private:
    const std::string& lowered_project_name(const std::string& name) {
        auto [it, added] = m_lowered_names.try_emplace(name);
        if (added) it->second = lowercase_unicode(name);
        return it->second;
    }

    const HistoryFilter& m_filter;
    std::string m_text;
    std::unordered_map<std::string, std::string> m_lowered_names;
};

// Sorts keys rather than the covers themselves, which would move ten texts per step; each cover
// then moves once. Equal times keep the order they came in.
std::vector<HistoryCover> newest_first(std::vector<HistoryCover> covers) {
    struct Key {
        std::int64_t created_at;
        std::size_t index;
    };
    std::vector<Key> keys(covers.size());
    for (std::size_t i = 0; i < covers.size(); ++i) keys[i] = {covers[i].created_at, i};
    std::ranges::sort(keys, [](const Key& a, const Key& b) {
        return a.created_at != b.created_at ? a.created_at > b.created_at : a.index < b.index;
    });
    std::vector<HistoryCover> sorted;
    sorted.reserve(covers.size());
    for (const Key& key : keys) sorted.push_back(std::move(covers[key.index]));
    return sorted;
}

}  // namespace

HistoryFilter HistoryFilter::from_page(std::optional<std::string_view> aspect_ratio,
                                       std::optional<std::string_view> project_id,
                                       std::optional<std::string_view> search_query) {
    HistoryFilter filter{exact_filter(aspect_ratio), exact_filter(project_id), std::nullopt};
    if (search_query) {
        std::string lowered = lowercase_unicode(trim_unicode_whitespace(*search_query));
        if (!lowered.empty()) filter.search = std::move(lowered);
    }
    return filter;
}

// Newest first, covers of the same second in the table's order: what ORDER BY created_at DESC
// answers. The sort is done here, on the kept covers only: SQLite's sorter would sort every row of
// the table, wide texts and all, which took nearly as long again as reading them.
Result<std::vector<HistoryCover>> select_history_covers(const db::Connection& conn, const HistoryFilter& filter) {
    auto select = TRY(db::Statement::prepare(
        conn, "SELECT " + select_columns<HistoryCover>() + " FROM history_covers ORDER BY rowid"));
    CoverMatcher matcher(filter);
    std::vector<HistoryCover> kept;
    while (TRY(select.step())) {
        HistoryCover cover = TRY(RowCursor(select).next_record<HistoryCover>());
        if (matcher.matches(cover)) kept.push_back(std::move(cover));
    }
    return newest_first(std::move(kept));
}

Result<std::optional<std::string>> select_history_cover_file(const db::Connection& conn, std::string_view history_id) {
    auto select = TRY(db::Statement::prepare(conn, "SELECT local_file_path FROM history_covers WHERE id = ?1"));
    select.bind_all(history_id);
    if (!TRY(select.step())) return std::optional<std::string>{};
    return std::optional<std::string>{TRY(select.text_strict(0))};
}

Result<void> remove_history_cover_file(std::string_view path_text) {
    // No file can have a name holding NUL.
    const auto path = path_from_text(path_text);
    if (!path) return {};
    // Only a missing file counts as gone. Asking first whether the file exists would read a
    // folder the studio may not look into as "no file", and the cover would be deleted while
    // its picture stays on the disk.
    if (::unlink(path->c_str()) == 0) return {};
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return {};
    return fail(StudioError::storage(std::string(kCoverFileNotRemovedPrefix) + std::strerror(err)));
}

Result<std::vector<std::string>> delete_history_cover_rows(const db::Connection& conn, std::string_view history_id) {
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    auto select = TRY(db::Statement::prepare(conn, "SELECT id FROM result_cards WHERE history_cover_id = ?1"));
    select.bind_all(history_id);
    std::vector<std::string> cleared;
    while (TRY(select.step())) cleared.push_back(TRY(select.text_strict(0)));

    // The cards keep their link to the cover, their status and their time; only the file goes.
    auto clear = TRY(db::Statement::prepare(
        conn, "UPDATE result_cards SET revision = revision + 1, local_file_path = NULL WHERE history_cover_id = ?1"));
    clear.bind_all(history_id);
    TRY(clear.run());
    auto remove = TRY(db::Statement::prepare(conn, "DELETE FROM history_covers WHERE id = ?1"));
    remove.bind_all(history_id);
    TRY(remove.run());
    TRY(tx.commit());
    return cleared;
}

}  // namespace lumacrest
