#pragma once

// Generator cards as rows. Every function expects the connection lock held by the caller.

#include "error/result.h"
#include "workspace/database.h"
#include "workspace/records/canvas_records.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

// What a new generator card is made from. Without both coordinates it goes below every card.
struct NewGeneratorCard {
    std::string project_id;
    std::string workflow_id;
    std::optional<double> x = std::nullopt;
    std::optional<double> y = std::nullopt;
    GeneratorCardParams params = {};
    // The result or image card it was derived from.
    std::optional<std::string> source_card_id = std::nullopt;
};

// Oldest first.
Result<std::vector<GeneratorCard>> select_generator_cards(const db::Connection& conn, std::string_view project_id,
                                                          std::size_t expected = 0);
Result<std::optional<GeneratorCard>> select_generator_card(const db::Connection& conn, std::string_view card_id);

// Fills the default portrait (only when the parameters name none) and the preferred ratios (when
// they name none), places the card free of the others and marks the project as having cards, in
// one transaction.
Result<GeneratorCard> insert_generator_card(const db::Connection& conn, NewGeneratorCard card);
Result<void> update_generator_card_row(const db::Connection& conn, std::string_view card_id,
                                       std::string_view workflow_id, const GeneratorCardParams& params,
                                       bool remember_ratios);
Result<void> delete_generator_card_row(const db::Connection& conn, std::string_view card_id);
Result<std::optional<GeneratorCard>> seed_starter_card(const db::Connection& conn, std::string_view project_id,
                                                       std::string_view workflow_id, const GeneratorCardParams& params);

}  // namespace lumacrest
