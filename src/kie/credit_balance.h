#pragma once

#include "util/record_fields.h"

#include <string_view>
#include <tuple>

namespace lumacrest {

// The account's balance as the service reports it. Written as {"credits": number}; a value that is
// not finite is written as null.
struct CreditBalance {
    double credits = 0;
    bool operator==(const CreditBalance&) const = default;
};

template <>
struct RecordFields<CreditBalance> {
    static constexpr std::string_view name = "CreditBalance";
    static constexpr std::tuple fields{field("credits", &CreditBalance::credits)};
};

}  // namespace lumacrest
