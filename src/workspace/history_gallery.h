#pragma once

// The history gallery as rows. The row functions expect the connection lock held by the caller;
// the cover's file is removed outside the lock.

#include "error/result.h"
#include "workspace/database.h"
#include "workspace/records/library_records.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

inline constexpr std::string_view kCoverFileNotRemovedPrefix = "无法清理本地图片文件（可能正被其他程序占用）：";

// The gallery's three filters, ready to test: none where the page sent nothing to filter by.
struct HistoryFilter {
    std::optional<std::string> aspect_ratio;
    std::optional<std::string> project_id;
    // Lower-cased.
    std::optional<std::string> search;

    // Ratio and project: trimmed; empty or exactly "all" is no filter. Search: trimmed and
    // lower-cased; empty is no filter.
    static HistoryFilter from_page(std::optional<std::string_view> aspect_ratio,
                                   std::optional<std::string_view> project_id,
                                   std::optional<std::string_view> search_query);
};

// Every cover that passes the filter, newest first.
Result<std::vector<HistoryCover>> select_history_covers(const db::Connection& conn, const HistoryFilter& filter);

// The stored file of a cover; none when no cover has that id.
Result<std::optional<std::string>> select_history_cover_file(const db::Connection& conn, std::string_view history_id);
// Removes the file a cover names. A file that is already gone is no error; any other failure,
// including one that keeps the studio from seeing whether the file is there, is.
Result<void> remove_history_cover_file(std::string_view path_text);
// Clears the file of the result cards that show the cover (their revision raised) and deletes the
// cover, in one transaction; answers the ids of those cards.
Result<std::vector<std::string>> delete_history_cover_rows(const db::Connection& conn, std::string_view history_id);

}  // namespace lumacrest
