#pragma once

// The check of a generator card before it is dispatched: against the catalogs and the managed
// path guard. It reads the catalogs and the file system and changes nothing.

#include "error/result.h"
#include "kie/catalogs.h"
#include "workspace/records/generator_card_params.h"
#include "workspace/workspace_store.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace lumacrest {

// What the batch records: the model really used, the workflow and the resolution.
struct ValidatedInputs {
    std::string model_id;
    WorkflowDefinition workflow;
    std::string resolution;
    bool operator==(const ValidatedInputs&) const = default;
};

// Checks in a fixed order and answers the first failure: Validation texts of its own, or the
// guard's refusal of a path unchanged.
Result<ValidatedInputs> validate_generation_inputs(const EngineCatalogs& catalogs, const WorkspaceStore& store,
                                                   const std::filesystem::path& builtin_root,
                                                   std::string_view workflow_id, const GeneratorCardParams& params);

}  // namespace lumacrest
