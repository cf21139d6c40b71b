// The job runner: one job from "queued" to a created remote task. It marks the job as uploading,
// uploads the input images through the upload cache, compiles the job's own prompt, creates the
// task and stores its id, then hands the job to the poll loop. Every failure lands on the job and
// its card; the one repaired here is an expired temporary address (upload anew, create once more).

#include "delivery/image_gate.h"
#include "kie/generation_orchestrator.h"
#include "kie/reference_images.h"
#include "kie/task_payload.h"
#include "kie/upload_naming.h"
#include "util/clock.h"
#include "workspace/vocabulary.h"

#include <variant>

namespace lumacrest {

namespace {

// A cached address lives 20 hours from the moment taken before its lookup.
constexpr std::int64_t kUploadCacheLifetimeSeconds = 72'000;

using RejectedAddresses = std::map<std::string, std::string>;

// The uploaded inputs of one attempt at creating the task, and the document sent for it.
struct PreparedTask {
    UploadedInputs inputs;
    nlohmann::json payload;
};

Result<PreparedTask> prepare_task(GenerationOrchestrator& engine, const GenerationJobRecord& job,
                                  std::string_view api_key, const RejectedAddresses* rejected) {
    UploadedInputs inputs = TRY(engine.upload_job_inputs(job, api_key, rejected));
    // The job's own ratio and persona decision; the batch's snapshot used the card's first ratio.
    const std::string prompt = compile_cover_prompt(job.workflow_id, job.bound_model, job.params, job.aspect_ratio,
                                                    inputs.persona_included, inputs.logo_refs);
    std::vector<std::string> addresses;
    addresses.reserve(inputs.uploads.size());
    for (const auto& upload : inputs.uploads) addresses.push_back(upload.address);
    nlohmann::json payload =
        TRY(build_create_task_payload(job.bound_model, prompt, addresses, job.aspect_ratio, job.resolution));
    return PreparedTask{std::move(inputs), std::move(payload)};
}

// Each input's local path with the address that the service refused.
RejectedAddresses rejected_addresses(const UploadedInputs& inputs) {
    RejectedAddresses rejected;
    for (const auto& upload : inputs.uploads) rejected.insert_or_assign(upload.local_path, upload.address);
    return rejected;
}

// A refusal that is not an expired address. A reply that named a task keeps that task: it may
// already be paid for, so the job polls it rather than failing as if nothing was charged.
Result<std::string> named_task_or_error(const CreateTaskFailure::Other& failure) {
    if (failure.task_id) return *failure.task_id;
    return fail(failure.error);
}

StudioError expired_twice(const CreateTaskFailure::TempUrlExpired& expired) {
    return StudioError::network("临时图片链接已失效：" + expired.message);
}

// Steps from the upload to the id of the created task; an error is what fails the job.
Result<std::string> create_remote_task(GenerationOrchestrator& engine, const GenerationJobRecord& job,
                                       const std::string& api_key) {
    const PreparedTask first = TRY(prepare_task(engine, job, api_key, nullptr));
    const NetworkSettings network = TRY(engine.network_settings());
    auto created = engine.gateway().create_task(api_key, first.payload, network);
    if (created) return std::move(*created);
    if (const auto* other = std::get_if<CreateTaskFailure::Other>(&created.error().failure))
        return named_task_or_error(*other);

    // An address expired before its time: drop the addresses used, upload again, create once more.
    const RejectedAddresses rejected = rejected_addresses(first.inputs);
    const PreparedTask fresh = TRY(prepare_task(engine, job, api_key, &rejected));
    auto again = engine.gateway().create_task(api_key, fresh.payload, network);
    if (again) return std::move(*again);
    if (const auto* other = std::get_if<CreateTaskFailure::Other>(&again.error().failure))
        return named_task_or_error(*other);
    return fail(expired_twice(std::get<CreateTaskFailure::TempUrlExpired>(again.error().failure)));
}

}  // namespace

void GenerationOrchestrator::submit_and_poll_job(GenerationJobRecord job, std::string api_key) {
    const auto uploading = m_store->record_job_progress(job.id, job.attempt_seq, kStatusUploading, std::nullopt);
    if (!uploading) {
        fail_job(job.id, job.attempt_seq, uploading.error().wire_code(), uploading.error().to_string());
        return;
    }
    // A superseded attempt, or a card deleted before the job began: nothing is spent.
    if (!*uploading) return;
    m_event_sink->on_result_card_updated(**uploading);

    const auto task_id = create_remote_task(*this, job, api_key);
    if (!task_id) {
        fail_job(job.id, job.attempt_seq, task_id.error().wire_code(), task_id.error().to_string());
        return;
    }

    const auto generating = m_store->record_job_progress(job.id, job.attempt_seq, kStatusGenerating, *task_id);
    // The task exists and is paid for whether or not its id could be stored: the poll loop
    // follows it with the id held here and writes it again with the outcome.
    const bool task_id_stored = generating.has_value();
    // No card: it was deleted meanwhile; a finished image still reaches the history.
    if (generating && *generating) m_event_sink->on_result_card_updated(**generating);
    poll_until_settled(job.id, *task_id, std::move(api_key), job.attempt_seq, task_id_stored);
}

Result<UploadedInputs> GenerationOrchestrator::upload_job_inputs(const GenerationJobRecord& job,
                                                                 std::string_view api_key,
                                                                 const std::map<std::string, std::string>* rejected) {
    const GeneratorCardParams& params = job.params;
    UploadedInputs out;
    out.persona_included = is_persona_included(job.requires_persona, params);

    std::vector<std::string> paths{params.ref_image_source};
    if (out.persona_included) paths.push_back(*params.persona_image_path);
    const std::size_t before_logos = paths.size();
    // Read now, so a logo deleted since the dispatch is no longer sent.
    const auto logos = TRY(collect_logo_inputs(params, job.bound_model, before_logos));
    for (const auto& logo : logos) paths.push_back(logo.path);
    out.logo_refs = number_logo_images(logos, before_logos);

    out.uploads.reserve(paths.size());
    for (auto& path : paths) {
        std::optional<std::string> rejected_address;
        if (rejected)
            if (const auto found = rejected->find(path); found != rejected->end()) rejected_address = found->second;
        auto [cache_key, address] = TRY(ensure_uploaded_with_cache(api_key, path, rejected_address));
        out.uploads.push_back({std::move(path), std::move(cache_key), std::move(address)});
    }
    return out;
}

Result<std::pair<std::string, std::string>> GenerationOrchestrator::ensure_uploaded_with_cache(
    std::string_view api_key, std::string_view path, const std::optional<std::string>& rejected) {
    LocalAssetBytes asset = TRY(resolve_local_asset_bytes(path));
    std::string cache_key = compute_upload_cache_key(api_key, asset.bytes);

    // Lookup, upload and cache write are one step per (key, content): jobs sharing an image
    // upload it once, the others find its address here.
    const auto key_lock = lock_for_cache_key(cache_key);
    const std::lock_guard uploading(*key_lock);
    const std::int64_t now = now_epoch_sec();
    // Only if the entry still holds the refused address: one that another job just stored stays.
    if (rejected) TRY(m_store->invalidate_cached_upload_url_if_matches(cache_key, *rejected));
    if (auto cached = TRY(m_store->get_cached_upload_url(cache_key, now)))
        return std::pair{std::move(cache_key), std::move(*cached)};

    const NetworkSettings network = TRY(network_settings());
    std::string address = TRY(m_gateway->upload_file_stream(api_key, asset.upload_file_name, asset.mime_type,
                                                            std::move(asset.bytes), network));
    TRY(m_store->put_cached_upload_url(cache_key, address, now + kUploadCacheLifetimeSeconds));
    return std::pair{std::move(cache_key), std::move(address)};
}

Result<LocalAssetBytes> GenerationOrchestrator::resolve_local_asset_bytes(std::string_view path) {
    const auto file = TRY(m_store->verify_managed_asset_path(path, m_builtin_root));
    Bytes bytes = TRY(read_file_bytes(file));
    const ImageInspection image = TRY(validate_and_inspect_image_bytes(bytes));
    return LocalAssetBytes{upload_file_name(bytes, image.extension), std::string(upload_mime_type(image.extension)),
                           std::move(bytes)};
}

}  // namespace lumacrest
