#pragma once

#include <span>
#include <string>
#include <string_view>

namespace lumacrest {

// Appends `pattern` to `out` with every placeholder {k} replaced by values[k], in one pass over the
// pattern: a value is copied as it stands and never read for placeholders of its own, so a title
// that holds "{1}" reaches the output as typed. A brace that does not open a placeholder of a
// given value is copied literally.
void append_filled_template(std::string& out, std::string_view pattern, std::span<const std::string_view> values);

// The same into a new text.
std::string fill_template(std::string_view pattern, std::span<const std::string_view> values);

}  // namespace lumacrest
