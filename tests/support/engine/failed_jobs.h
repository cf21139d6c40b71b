#pragma once

#include "workspace/workspace_store.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumacrest::test {

// A dispatch of the card for one ratio whose job then failed with `code`; when `task_id` is given
// the remote task had been created (and stored) before the failure. The job and its card as they
// stand afterwards. Fails the calling test when the store refuses a step.
LedgerEntry dispatch_failed_job(WorkspaceStore& store, const GeneratorCard& card, std::string_view code,
                                const std::optional<std::string>& task_id = std::nullopt);

// The job and its card read again; the card is none when it was deleted.
struct StoredJob {
    GenerationJobRecord job;
    std::optional<ResultCard> card;
};
StoredJob read_job(WorkspaceStore& store, const LedgerEntry& entry);

}  // namespace lumacrest::test
