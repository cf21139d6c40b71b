#pragma once

// The template library as rows: groups and cover templates, built-in and custom. Every function
// that takes a connection expects its lock held by the caller; image files are written and removed
// by the store outside the lock.

#include "error/result.h"
#include "workspace/database.h"
#include "workspace/records/library_records.h"
#include "workspace/vocabulary.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

inline constexpr std::string_view kDefaultCustomTemplateTitle = "自定义封面模板";
inline constexpr std::size_t kMaxGroupNameChars = 24;
inline constexpr std::size_t kMaxTemplateTitleChars = 40;

// Groups default first, then by sort order, then oldest first; templates newest first.
Result<TemplateLibrarySnapshot> select_template_library(const db::Connection& conn);

// The name trimmed and cut to its limit; blank names are refused with the given message.
Result<std::string> group_name_to_store(std::string_view name, std::string_view blank_message);
// The title trimmed and cut to its limit; a blank one is refused on rename.
Result<std::string> template_title_to_store(std::string_view title);
// An imported template's title: trimmed and cut, or the default title when blank.
std::string imported_template_title(std::string_view title);

// `name` as cut by group_name_to_store. Answers the new group's id.
Result<std::string> insert_template_group(const db::Connection& conn, std::string_view name);
Result<void> rename_template_group_row(const db::Connection& conn, std::string_view group_id, std::string_view name);
// Refused at once for the default group's id, before anything is looked up.
Result<void> check_template_group_deletable(std::string_view group_id);
// Moves the group's templates to the default group, or deletes them (built-ins leave a tombstone),
// then deletes the group, in one transaction. Answers the custom image files that no card or open
// job names, to be removed after the commit.
Result<std::vector<std::string>> delete_template_group_rows(const db::Connection& conn, std::string_view group_id,
                                                            bool delete_templates);

Result<void> move_template_item_row(const db::Connection& conn, std::string_view template_id,
                                    std::string_view target_group_id);
// `title` as cut by template_title_to_store.
Result<void> rename_template_item_row(const db::Connection& conn, std::string_view template_id, std::string_view title);
// Deletes the template in one transaction (a built-in one leaves a tombstone). Answers its image
// file when it is a custom one that no card or open job names, to be removed after the commit.
Result<std::optional<std::string>> delete_template_item_row(const db::Connection& conn, std::string_view template_id);

// The given group when it exists, else the default group.
Result<std::string> group_for_import(const db::Connection& conn, std::string_view group_id);
Result<void> insert_template_row(const db::Connection& conn, const CoverTemplateRecord& record);

}  // namespace lumacrest
