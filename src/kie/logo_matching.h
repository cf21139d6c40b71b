#pragma once

// Which product logos go with a generation task: the logos whose keywords occur in the card's
// texts, those the user picked by hand and the images attached by path, in that order and no more
// than the model takes. The page finds the automatic matches by the same rule, so the card shows
// the logos that the prompt names.

#include "error/result.h"
#include "kie/catalogs.h"
#include "workspace/records/generator_card_params.h"
#include "workspace/records/library_records.h"
#include "workspace/workspace_store.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

// The reference-image limit of a model the catalog does not know.
inline constexpr std::uint64_t kUnknownModelMaxRefImages = 8;

// Copies of the logos whose keywords occur in the card's titles and extra prompt (only the extra
// prompt for a text-free base), in the order of their chosen occurrence. Texts are compared
// lower-cased by the full Unicode mapping; an ASCII keyword must stand between non-alphanumeric
// neighbours, any other keyword matches anywhere. Where occurrences overlap the longer keyword
// wins, and an excluded logo still holds its place against shorter keywords. Each logo once.
std::vector<ProductLogoRecord> match_product_logos_for_params(const GeneratorCardParams& params,
                                                              const std::vector<ProductLogoRecord>& logos);

// One logo image to upload: a library logo carries its name, an attached image none.
struct LogoInput {
    std::string path;
    std::optional<std::string> name;
    bool operator==(const LogoInput&) const = default;
};

// The logo images of a task: automatic matches, then logos picked by hand (even excluded ones),
// then attached images, each path once, at most the model's reference-image limit minus the
// images that come before the logos. A library logo whose file the path guard refuses is left
// out. A failed read of the library fails with Storage: a task is never sent without the logos
// the user picked.
Result<std::vector<LogoInput>> collect_logo_inputs(const EngineCatalogs& catalogs, WorkspaceStore& store,
                                                   const std::filesystem::path& builtin_root,
                                                   const GeneratorCardParams& params, std::string_view model_id,
                                                   std::size_t images_before_logos);

}  // namespace lumacrest
