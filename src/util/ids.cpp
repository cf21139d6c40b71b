/*
 * Draws 16 random bytes from libuuid and appends them to the prefix as 32 hex digits, high nibble
 * first.
 */
#include "util/ids.h"

#include <uuid/uuid.h>

namespace lumacrest {

std::string new_id(std::string_view prefix) {
    uuid_t uuid;
    uuid_generate_random(uuid);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id(prefix);
    id.reserve(prefix.size() + 32);
    for (unsigned char byte : uuid) {
        id.push_back(kHex[byte >> 4]);
        id.push_back(kHex[byte & 0x0F]);
    }
    return id;
}

}  // namespace lumacrest
