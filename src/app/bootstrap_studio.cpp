/*
 * Builds the page's opening payload in one pass: it takes the first listed project as the active
 * one, offers it the starter card, then reads each part from the store and the key status from the
 * orchestrator. A store call that fails ends the whole command with its error, so the page gets no
 * partial payload; the key status alone has a fallback.
 */
#include "app/bootstrap_studio.h"

#include "app/worker_wait.h"
#include "workspace/vocabulary.h"

namespace lumacrest {

namespace {

// An unreachable or locked secret store must not keep the studio from starting: the key then
// shows as not configured, and the key dialog can store it again.
ApiKeyStatus api_key_status_or_not_configured(GenerationOrchestrator& engine) {
    auto status = wait_on_worker([&engine] { return engine.api_key_status(); });
    return status ? *status : ApiKeyStatus{};
}

}  // namespace

GeneratorCardParams starter_card_params() {
    GeneratorCardParams params;
    params.ref_image_source = "/builtin/templates/tpl_cutout_001.webp";
    params.ref_template_title = "手绘数据故事四宫格";
    params.main_title = "如何用数据讲好你的故事";
    params.sub_title = "分享20个常用数据动态图";
    params.subject_pop_fx = std::string(kKeepOriginalPopFx);
    params.aspect_ratios = {std::string(kDefaultAspectRatio)};
    return params;
}

Result<BootstrapPayload> bootstrap_studio(AppState& state) {
    WorkspaceStore& store = *state.store;
    const auto listed = TRY(store.list_projects());
    // With no project there is no id to seed or load, and front() on an empty list would be
    // undefined.
    if (listed.empty()) return fail(StudioError::storage("初始化默认工程失败"));
    const std::string active_id = listed.front().id;
    // Seeded before the reads below, so that a card added here is in the project they load.
    TRY(store.seed_starter_card_once(active_id, kRecreateWorkflowId, starter_card_params()));

    BootstrapPayload payload;
    payload.projects = TRY(store.list_projects());
    payload.active_project = TRY(store.load_project(active_id));
    payload.personas = TRY(store.list_personas());
    payload.template_library = TRY(store.load_template_library());
    payload.product_logos = TRY(store.list_product_logos());
    payload.settings = TRY(store.get_settings());
    payload.api_key = api_key_status_or_not_configured(*state.orchestrator);
    return payload;
}

namespace commands {
CommandReply bootstrap_studio(CommandScope& scope) { return reply_with(lumacrest::bootstrap_studio(scope.state())); }
}  // namespace commands

}  // namespace lumacrest
