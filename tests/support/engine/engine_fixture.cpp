/*
 * Builds a generation engine for each test over a real store and in-process fakes. SetUp puts the
 * API key in the vault, creates the engine, writes a portrait and opens a project; the card and
 * parameter helpers use that portrait and project, so they need it to have run. TearDown waits for
 * running tasks before the store goes.
 */
#include "support/engine/engine_fixture.h"

#include "support/image_fixtures.h"
#include "util/files.h"
#include "workspace/vocabulary.h"

namespace lumacrest::test {

std::filesystem::path source_resource_root() { return LUMACREST_RESOURCE_ROOT; }

void EngineTest::SetUp() {
    StoreTest::SetUp();
    ASSERT_OK(memory_vault.vault()->set_secret(kApiKeyAccount, kTestApiKey));
    OrchestratorOptions options;
    options.runtime = runtime;
    auto created = GenerationOrchestrator::create(store, memory_vault.vault(), gateway, sink, source_resource_root(),
                                                  std::move(options));
    ASSERT_OK(created);
    engine = std::move(*created);
    portrait = (root() / "personas" / "me.png").string();
    ASSERT_OK(write_file_bytes(portrait, make_png(32, 32)));
    auto project = store->create_project("引擎测试");
    ASSERT_OK(project);
    project_id = project->project.id;
}

void EngineTest::TearDown() {
    // Tasks hold the engine; let them end before the store and the fakes go.
    EXPECT_TRUE(runtime->wait_until_idle());
    StoreTest::TearDown();
}

std::string EngineTest::workflow_for(bool persona) const {
    return std::string(persona ? kRecreateWorkflowId : kRetitleWorkflowId);
}

GeneratorCardParams EngineTest::valid_params(bool persona) const {
    GeneratorCardParams params;
    params.ref_image_source = "/builtin/templates/tpl_cutout_001.webp";
    // make_card picks the workflow by the same flag, so the retitle workflow goes with no portrait
    // and the recreate workflow with one.
    if (persona) params.persona_image_path = portrait;
    params.main_title = "三分钟看懂";
    return params;
}

GeneratorCard EngineTest::make_card(bool persona) {
    auto card = store->create_generator_card({.project_id = project_id,
                                              .workflow_id = workflow_for(persona),
                                              .x = 80.0,
                                              .y = 80.0,
                                              .params = valid_params(persona)});
    // EXPECT rather than ASSERT: gtest's fatal assertions return without a value, which a function
    // returning a card can't do. On failure the caller gets an empty card.
    EXPECT_OK(card);
    return card ? *card : GeneratorCard{};
}

}  // namespace lumacrest::test
