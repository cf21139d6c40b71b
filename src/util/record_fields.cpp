/*
 * Words the error for an array whose length does not fit the record, naming the record's full
 * field count.
 */
#include "util/record_fields.h"

namespace lumacrest::record_detail {

std::string invalid_length(std::size_t size, std::string_view record_name, std::size_t field_count) {
    return "invalid length " + std::to_string(size) + ", expected struct " + std::string(record_name) + " with " +
           std::to_string(field_count) + " elements";
}

}  // namespace lumacrest::record_detail
