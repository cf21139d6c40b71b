#pragma once

// Saved portraits as rows. Every function expects the connection lock held by the caller; the
// image files are written and removed by the store outside the lock.

#include "error/result.h"
#include "workspace/database.h"
#include "workspace/records/library_records.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

inline constexpr std::size_t kMaxPersonas = 10;

// The default first, then the newest.
Result<std::vector<PersonaPhoto>> select_personas(const db::Connection& conn);
Result<std::optional<PersonaPhoto>> select_default_persona(const db::Connection& conn);
// Fails with the library-full message when no portrait can be added.
Result<void> check_persona_room(const db::Connection& conn);
// Adds the row unless the library filled up meanwhile, deciding the label number and the default
// from that same count. `photo` carries id, file and time.
Result<PersonaPhoto> insert_persona_row(const db::Connection& conn, PersonaPhoto photo, std::string_view label,
                                        bool make_default);

struct DeletedPersona {
    std::string file_path;
    // A generator card still names the file, so it stays.
    bool file_in_use = false;
};
// Removes the row (another portrait becomes the default when it was the default); none when no
// row has that id.
Result<std::optional<DeletedPersona>> delete_persona_row(const db::Connection& conn, std::string_view persona_id);
Result<void> make_default_persona(const db::Connection& conn, std::string_view persona_id);

}  // namespace lumacrest
