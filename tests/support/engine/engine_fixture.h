#pragma once

#include "kie/generation_orchestrator.h"
#include "support/engine/fake_kie_gateway.h"
#include "support/engine/manual_task_runtime.h"
#include "support/engine/recording_event_sink.h"
#include "support/memory_keyring_driver.h"
#include "support/store_fixture.h"

#include <filesystem>
#include <memory>
#include <string>

namespace lumacrest::test {

// The built-in resources of the source tree: templates, logos, catalogs.
std::filesystem::path source_resource_root();

inline constexpr std::string_view kTestApiKey = "sk-test-key-0001";

// The engine over a real store in a temporary data root, with the fake service, a vault in
// memory holding kTestApiKey, a recording event sink and a runtime whose sleeps take no time.
// Tasks run on real threads; wait_until_idle() waits for all of them.
class EngineTest : public StoreTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A generator card in a new project, for the recreate workflow with a portrait, or for the
    // retitle workflow (no portrait) with `persona` false.
    GeneratorCard make_card(bool persona = true);
    // Parameters that pass validation: the built-in cutout template, a portrait in the personas
    // folder, a main title.
    GeneratorCardParams valid_params(bool persona = true) const;
    std::string workflow_for(bool persona) const;
    bool wait_until_idle() { return runtime->wait_until_idle(); }

    MemoryVault memory_vault;
    std::shared_ptr<FakeKieGateway> gateway = std::make_shared<FakeKieGateway>();
    std::shared_ptr<RecordingEventSink> sink = std::make_shared<RecordingEventSink>();
    std::shared_ptr<ManualTaskRuntime> runtime = std::make_shared<ManualTaskRuntime>();
    std::shared_ptr<GenerationOrchestrator> engine;
    std::string portrait;
    std::string project_id;
};

}  // namespace lumacrest::test
