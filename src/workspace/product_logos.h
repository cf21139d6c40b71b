#pragma once

// Product logos as rows, and the keyword rule they are stored by. Every function that takes a
// connection expects its lock held by the caller; image files are written and removed by the
// store outside the lock.

#include "error/result.h"
#include "workspace/database.h"
#include "workspace/records/library_records.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

inline constexpr std::size_t kMaxLogoNameChars = 32;
inline constexpr std::size_t kMaxLogoKeywordChars = 32;
inline constexpr std::string_view kDefaultCustomLogoName = "自定义产品";

// Splits every text at line feeds and at ASCII and full-width commas and semicolons, trims the
// pieces, drops blank ones and those equal to a kept keyword with ASCII case ignored, and keeps
// the first 32 characters of the rest. With nothing kept, the trimmed name (cut the same way) is
// the one keyword; a blank name then gives none.
std::vector<std::string> normalize_logo_keywords(std::string_view name, const std::vector<std::string>& keywords);

// Compact JSON array text, other than ASCII written as it is.
std::string keywords_to_stored(const std::vector<std::string>& keywords);

// Custom logos first, each part newest first, ties by id.
Result<std::vector<ProductLogoRecord>> select_product_logos(const db::Connection& conn);

// The name and keywords a logo is stored with.
struct LogoEdit {
    std::string name;
    std::vector<std::string> keywords;
};
// A blank name on add is the default name.
LogoEdit logo_edit_for_add(std::string_view name, const std::vector<std::string>& keywords);
// A blank name on update is refused.
Result<LogoEdit> logo_edit_for_update(std::string_view name, const std::vector<std::string>& keywords);

// Built-in images live in the resource folder and are never removed.
bool is_builtin_asset_path(std::string_view path);

Result<void> insert_product_logo_row(const db::Connection& conn, const ProductLogoRecord& logo);
// The id of the logo as stored, so that a file name is only ever built from a real logo's id.
Result<std::string> find_product_logo_id(const db::Connection& conn, std::string_view logo_id);
// Sets name and keywords, and the image when `new_path` is given, in one transaction. With a new
// image, answers the previous file when it is a managed one that no card or open job names, to be
// removed after the commit.
Result<std::optional<std::string>> update_product_logo_row(const db::Connection& conn, std::string_view logo_id,
                                                           const LogoEdit& edit,
                                                           const std::optional<std::string>& new_path);
// Deletes the logo in one transaction (a built-in one leaves a tombstone). Answers its file when
// it is a managed one that no card or open job names, to be removed after the commit.
Result<std::optional<std::string>> delete_product_logo_row(const db::Connection& conn, std::string_view logo_id);

}  // namespace lumacrest
