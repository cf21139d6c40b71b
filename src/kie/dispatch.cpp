// Dispatch: one generator card becomes one batch with a job per aspect ratio. Everything decided
// before money is spent happens here, one dispatch of a card at a time; the jobs then run on
// their own.

#include "kie/generation_orchestrator.h"
#include "kie/input_validation.h"
#include "kie/reference_images.h"

namespace lumacrest {

namespace {

NewGenerationBatch batch_request(std::string_view card_id, std::string_view workflow_id,
                                 const ValidatedInputs& validated, std::string prompt,
                                 const GeneratorCardParams& params) {
    return {.generator_card_id = std::string(card_id),
            .workflow_id = std::string(workflow_id),
            .requires_persona = validated.workflow.requires_persona,
            .quality_tier = params.quality_tier,
            .bound_model = validated.model_id,
            .resolution = validated.resolution,
            .prompt_snapshot = std::move(prompt),
            .params = params,
            .aspect_ratios = params.aspect_ratios};
}

}  // namespace

Result<DispatchBatchResponse> GenerationOrchestrator::dispatch_batch(std::string_view generator_card_id,
                                                                     std::string_view workflow_id,
                                                                     GeneratorCardParams params) {
    const std::string api_key = TRY(require_api_key());

    // A second dispatch of the card waits here until the first has started its jobs, so their
    // batches get consecutive indexes.
    const auto card_lock = lock_for_generator_dispatch(generator_card_id);
    const std::unique_lock dispatching(*card_lock);

    const ValidatedInputs validated =
        TRY(validate_generation_inputs(m_catalogs, *m_store, m_builtin_root, workflow_id, params));
    // The saved card, the batch and every job carry the model that is really used.
    params.model_id = validated.model_id;
    // Stays saved when a later step fails: the card keeps what the user last dispatched.
    TRY(m_store->update_generator_card(generator_card_id, workflow_id, params, true));

    const bool persona = is_persona_included(validated.workflow.requires_persona, params);
    const std::size_t before_logos = images_before_logos(persona);
    const auto logos = TRY(collect_logo_inputs(params, validated.model_id, before_logos));
    const auto logo_refs = number_logo_images(logos, before_logos);
    // Validation guarantees at least one ratio.
    std::string prompt =
        compile_cover_prompt(workflow_id, validated.model_id, params, params.aspect_ratios.front(), persona, logo_refs);

    AppendedBatch appended = TRY(m_store->append_generation_batch(
        batch_request(generator_card_id, workflow_id, validated, std::move(prompt), params)));

    DispatchBatchResponse reply{std::move(appended.batch), {}};
    reply.result_cards.reserve(appended.entries.size());
    for (auto& entry : appended.entries) {
        reply.result_cards.push_back(std::move(entry.card));
        spawn([job = std::move(entry.job), api_key](GenerationOrchestrator& engine) {
            engine.submit_and_poll_job(job, api_key);
        });
    }
    return reply;
}

}  // namespace lumacrest
