#pragma once

// Whether an image file is still named by something that will read it, so that deleting the
// library entry that made the file leaves it on disk. Every function expects the connection lock
// held by the caller.

#include "error/result.h"
#include "workspace/database.h"

#include <string_view>

namespace lumacrest {

// A generator card names the file as its reference image, its background or one of its logos, or
// an open job names it (below). Compared byte for byte; a card whose stored parameters do not
// parse names nothing.
Result<bool> asset_referenced_by_cards_or_open_jobs(const db::Connection& conn, std::string_view path);

// A generator card names the file as its portrait, or an open job names it.
Result<bool> portrait_referenced_by_cards_or_open_jobs(const db::Connection& conn, std::string_view path);

// A queued or uploading job has yet to upload its inputs, and a failed job whose result card still
// exists can be retried from that card, which uploads them again: any of the four input paths of
// their parameter snapshot counts.
Result<bool> asset_named_by_open_job(const db::Connection& conn, std::string_view path);

}  // namespace lumacrest
