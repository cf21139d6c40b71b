/*
 * Checks the catalogs of workflows and models, first the built-in pair and then small JSON texts
 * handed to load_engine_catalogs. Both catalogs are loaded in one call, and a fault in either one
 * fails the whole load with a Storage error that names the file at fault. The built-in rows are
 * compared value by value, so a change to the shipped data has to be made in this test as well.
 */
#include "kie/catalogs.h"

#include "support/assertions.h"

namespace lumacrest::test {
namespace {

TEST(EngineCatalogs, BuiltInCatalogsHoldTheShippedRows) {
    const auto catalogs = load_builtin_engine_catalogs();
    ASSERT_OK(catalogs);
    ASSERT_EQ(catalogs->workflows.size(), 2u);
    // Both workflows share these tiers, where the quality name maps to a model id and the
    // resolution to ask of it. They differ in requires_persona alone.
    const QualityModels tiers{{"2K", {"gpt-image-2-6/sunburst-image-to-image", "2K"}},
                              {"1K", {"gpt-image-2-6/flare-image-to-image", "1K"}}};
    EXPECT_EQ(catalogs->workflows.at("viral_cover_recreate_v1"),
              (WorkflowDefinition{"viral_cover_recreate_v1", true, tiers, "2K"}));
    EXPECT_EQ(catalogs->workflows.at("cover_retitle_rebg_v1"),
              (WorkflowDefinition{"cover_retitle_rebg_v1", false, tiers, "2K"}));

    struct Row {
        const char* id;
        std::uint64_t max_refs;
        std::vector<ModelResolutionOption> resolutions;
    };
    const Row rows[] = {
        {"gpt-image-2-6/sunburst-image-to-image", 16, {{"1K", 6}, {"2K", 10}, {"4K", 16}}},
        {"gpt-image-2-6/flare-image-to-image", 16, {{"1K", 6}, {"2K", 10}, {"4K", 16}}},
        {"nano-banana-pro", 10, {{"1K", 18}, {"2K", 18}, {"4K", 24}}},
        {"nano-banana-2-1", 10, {{"1K", 4}, {"2K", 6}, {"4K", 9}}},
        {"seedream/5-5-image-to-image", 10, {{"1K", 3.6}, {"2K", 6.3}}},
        {"seedream/5-flash-image-to-image", 10, {{"1K", 3.24}, {"2K", 3.24}}},
        {"kling-4-0/image", 9, {{"2K", 16}, {"4K", 24}}},
        {"minimax-h3/image-edit", 16, {{"1K", 1.8}, {"2K", 1.8}, {"4K", 5.5}}},
        {"flux-2/pro-image-to-image", 8, {{"1K", 5}, {"2K", 7}}},
        {"flux-3/klein-edit-image", 10, {{"1K", 1.6}, {"2K", 2.5}, {"4K", 6.5}}},
    };
    // The equal count, together with finding each listed id below, rules out extra models as well
    // as missing ones.
    EXPECT_EQ(catalogs->models.size(), std::size(rows));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        const auto found = catalogs->models.find(row.id);
        // Must stop the test, because the next line dereferences the iterator.
        ASSERT_NE(found, catalogs->models.end());
        EXPECT_EQ(found->second, (CatalogModelDefinition{row.id, row.max_refs, row.resolutions}));
    }
}

TEST(EngineCatalogs, UnreadableCatalogsStopTheLoadWithTheirTexts) {
    // Two raw literals joined by the compiler into one JSON text, a single workflow with the
    // fields the loader asks for. The error cases pair one faulty text with a readable partner, so
    // the message can come from the faulty one alone.
    constexpr const char* kWorkflow =
        R"([{"workflow_id":"w","requires_persona":true,"quality_models":{"2K":{"model":"m","resolution":"2K"}},)"
        R"("default_quality":"2K"}])";
    constexpr const char* kModel =
        R"([{"model_id":"m","max_ref_images":4,"resolutions":[{"resolution":"2K","credits":1}]}])";
    struct Case {
        const char* name;
        std::string workflows;
        std::string models;
        std::string error;  // empty: loads
    };
    // Unknown keys are passed over at each level, while a missing field, a repeated key or a value
    // of the wrong type stops the load. An error entry is the beginning of the expected message;
    // the row with trailing text gives just the lead-in, so the parser's own words after it are
    // left open.
    const Case cases[] = {
        {"both readable", kWorkflow, kModel, ""},
        {"extra keys anywhere",
         R"([{"title":"t","workflow_id":"w","requires_persona":false,"quality_models":{},)"
         R"("default_quality":"2K","x":[1]}])",
         R"([{"model_id":"m","vendor":"v","max_ref_images":4,"resolutions":[{"resolution":"2K","credits":1,"y":0}]}])",
         ""},
        {"model without its reference limit", kWorkflow, R"([{"model_id":"m","resolutions":[]}])",
         "解析内置 models.json 失败：missing field `max_ref_images`"},
        {"negative reference limit", kWorkflow, R"([{"model_id":"m","max_ref_images":-1,"resolutions":[]}])",
         "解析内置 models.json 失败：invalid value: integer `-1`, expected u64"},
        {"duplicate key", R"([{"workflow_id":"w","workflow_id":"v"}])", kModel,
         "解析内置 workflows.json 失败：duplicate field `workflow_id`"},
        {"trailing text", std::string(kWorkflow) + " x", kModel, "解析内置 workflows.json 失败："},
        {"tier of the wrong type",
         R"([{"workflow_id":"w","requires_persona":true,"quality_models":[],)"
         R"("default_quality":"2K"}])",
         kModel, "解析内置 workflows.json 失败：invalid type: sequence, expected a map"},
        {"not an array", kWorkflow, R"({"model_id":"m"})",
         "解析内置 models.json 失败：invalid type: map, expected a sequence"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loaded = load_engine_catalogs(c.workflows, c.models);
        // A row that should load has no error to look at, so the loop moves on before the checks
        // for failure.
        if (c.error.empty()) {
            EXPECT_OK(loaded);
            continue;
        }
        ASSERT_FALSE(loaded.has_value());
        EXPECT_EQ(loaded.error().kind(), ErrorKind::Storage);
        // A prefix match, so details the parser adds after the text, such as a position, do not
        // matter.
        EXPECT_TRUE(loaded.error().message().starts_with(c.error)) << loaded.error().message();
    }
}

// A repeated id across entries is allowed, unlike a repeated key inside one entry, which the test
// above expects to be refused. The two entries for "w" differ in both fields checked below, so a
// mixture of the two would show.
TEST(EngineCatalogs, LaterEntryOfAnIdReplacesTheEarlier) {
    const auto loaded = load_engine_catalogs(
        R"([{"workflow_id":"w","requires_persona":true,"quality_models":{},"default_quality":"1K"},)"
        R"({"workflow_id":"w","requires_persona":false,"quality_models":{},"default_quality":"2K"}])",
        R"([])");
    ASSERT_OK(loaded);
    ASSERT_EQ(loaded->workflows.size(), 1u);
    EXPECT_FALSE(loaded->workflows.at("w").requires_persona);
    EXPECT_EQ(loaded->workflows.at("w").default_quality, "2K");
}

}  // namespace
}  // namespace lumacrest::test
