/*
 * Calls bootstrap_studio and checks the payload with which the page starts: its keys and their
 * order, the masked key, the projects and the starter card. The tests change the state first,
 * through the store, raw SQL or the secret store, and then read what the next call reports.
 * Seeding is the side effect to watch, since it happens on the first start and must not be
 * repeated by later calls. Where possible the expected values are computed from the template list
 * or the store instead of being written out.
 */
#include "app/bootstrap_studio.h"

#include "app_fixture.h"
#include "support/json_results.h"
#include "workspace/records/seed_catalog_records.h"

namespace lumacrest::test {
namespace {

// Reads the template list from the resource directory itself, so the expected starter card follows
// the file when its first row changes.
class BootstrapStudio : public AppTest {
protected:
    // The first row of the built-in template list, as the page also reads it.
    SeedBuiltinTemplateRaw first_builtin_template() {
        const auto text = read_file_bytes(source_resource_root() / "builtin" / "templates.json");
        EXPECT_OK(text);
        const auto rows = parse_strict_json(std::string(text->begin(), text->end()));
        EXPECT_READ_OK(rows);
        const auto row = read_record<SeedBuiltinTemplateRaw>(rows->at(0));
        EXPECT_READ_OK(row);
        // EXPECT macros do not end the function, so an unreadable row is recorded as a failure and
        // an empty record is returned to the test.
        return row.value_or(SeedBuiltinTemplateRaw{});
    }
};

TEST_F(BootstrapStudio, TheFirstStartSeedsTheStarterCardOfTheFirstBuiltInTemplate) {
    const std::string text = call("bootstrap_studio").outcome.json;
    const Json payload = parse_strict_json(text).value();
    // Together with the key search below this rules out an eighth key, which the search alone
    // would not notice.
    EXPECT_EQ(payload.size(), 7u);
    // The parsed form sorts its keys, so their order is read from the text.
    std::size_t previous = 0;
    // Apart from the first, the keys are searched with the comma before them, which ties the order
    // to their place after another member.
    for (const std::string_view key : {"\"apiKey\":", ",\"settings\":", ",\"projects\":", ",\"activeProject\":",
                                       ",\"personas\":", ",\"templateLibrary\":", ",\"productLogos\":"}) {
        // The search begins at the start of the text each time, so a key written too early is
        // found before the previous one and fails the comparison below.
        const std::size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GE(at, previous) << key;
        previous = at;
    }
    EXPECT_TRUE(text.starts_with(R"({"apiKey":{"configured":false,"maskedKey":null},"settings":{"theme":"light",)"));

    ASSERT_EQ(payload["projects"].size(), 1u);
    EXPECT_EQ(payload["projects"][0]["generatorCount"], 1);
    EXPECT_EQ(payload["activeProject"]["project"]["id"], payload["projects"][0]["id"]);
    ASSERT_EQ(payload["activeProject"]["generatorCards"].size(), 1u);
    const Json& card = payload["activeProject"]["generatorCards"][0];
    EXPECT_EQ(card["posX"], 80.0);
    EXPECT_EQ(card["posY"], 80.0);

    const SeedBuiltinTemplateRaw first = first_builtin_template();
    EXPECT_EQ(card["workflowId"], first.recommended_workflow_id);
    GeneratorCardParams expected;
    expected.ref_image_source = first.local_asset_path;
    expected.ref_template_title = first.title;
    expected.main_title = first.example_main_title;
    // A template may lack a subtitle or an effect; the card then gets an empty text or
    // keep_original.
    expected.sub_title = first.example_sub_title.value_or("");
    expected.subject_pop_fx = first.default_pop_fx.value_or("keep_original");
    expected.aspect_ratios = {first.native_aspect_ratio};
    // Checks the function that builds the params directly, and the next line checks that the same
    // values reached the stored card.
    EXPECT_EQ(starter_card_params(), expected);
    EXPECT_EQ(card["params"].dump(), parse_strict_json(to_json_text(expected))->dump());

    EXPECT_EQ(payload["templateLibrary"].dump(),
              parse_strict_json(to_json_text(*store->load_template_library()))->dump());
    EXPECT_EQ(payload["productLogos"].dump(), parse_strict_json(to_json_text(*store->list_product_logos()))->dump());
    EXPECT_EQ(payload["personas"], Json::array());
}

// Two things must not bring a card: a repeated call, and a default project that has become empty.
// An empty project is therefore no sign of a first start.
TEST_F(BootstrapStudio, LaterCallsSeedNothing) {
    reply("bootstrap_studio");
    const Json again = reply("bootstrap_studio");
    EXPECT_EQ(again["projects"][0]["generatorCount"], 1);
    EXPECT_EQ(again["activeProject"]["generatorCards"].size(), 1u);

    // The user deletes the starter card: it does not come back.
    const std::string card_id = again["activeProject"]["generatorCards"][0]["id"];
    ASSERT_OK(store->delete_generator_card(card_id));
    const Json after_delete = reply("bootstrap_studio");
    EXPECT_EQ(after_delete["projects"][0]["generatorCount"], 0);
    EXPECT_EQ(after_delete["activeProject"]["generatorCards"], Json::array());
}

// The new project has no cards, just like the default one before its first start, and still gets
// no starter card.
TEST_F(BootstrapStudio, AProjectTheUserMadeIsActiveAndNeverSeeded) {
    reply("bootstrap_studio");
    const auto made = store->create_project("我的工程");
    ASSERT_OK(made);
    // Changed later than the seeded default project, within the same second or not.
    run_sql(*store, "UPDATE projects SET updated_at = updated_at + 10 WHERE id = ?1", made->project.id);
    // The project changed last is the active one, which is why its time was moved ahead of the
    // default project's.
    const Json payload = reply("bootstrap_studio");
    ASSERT_EQ(payload["projects"].size(), 2u);
    EXPECT_EQ(payload["activeProject"]["project"]["id"], made->project.id);
    EXPECT_EQ(payload["activeProject"]["generatorCards"], Json::array());
}

TEST_F(BootstrapStudio, AStoredKeyIsShownMasked) {
    store_api_key("  sk-abcdefgh-1234 ");
    // The spaces around the key are gone before it is masked: the first four and last four
    // characters of the bare key remain. With the spaces kept, the ends would read differently.
    EXPECT_EQ(reply("bootstrap_studio")["apiKey"], Json({{"configured", true}, {"maskedKey", "sk-a••••1234"}}));
}

// A locked keyring gives the same apiKey value as no key at all, and the rest of the payload is
// still delivered.
TEST_F(BootstrapStudio, ASecretStoreThatFailsShowsNoKeyInsteadOfFailing) {
    store_api_key();
    memory_vault.driver()->fail_calls(KeyringCall::Get, "the keyring is locked");
    const Json payload = reply("bootstrap_studio");
    EXPECT_EQ(payload["apiKey"], Json({{"configured", false}, {"maskedKey", nullptr}}));
    EXPECT_EQ(payload["projects"].size(), 1u);
}

TEST_F(BootstrapStudio, TheSecretStoreIsReadOffTheCallingThread) {
    const auto vault = std::make_shared<ThreadRecordingVault>(memory_vault.vault());
    auto recording_engine = GenerationOrchestrator::create(store, vault, gateway, sink, source_resource_root(), {});
    ASSERT_OK(recording_engine);
    // The engine has to be swapped before the call, because its vault is the one that notes which
    // thread reads.
    state->orchestrator = *recording_engine;
    const CallAnswer answer = call("bootstrap_studio");
    EXPECT_TRUE(answer.outcome.ok);
    EXPECT_EQ(answer.thread, std::this_thread::get_id());
    // A default id stands for no thread, so this proves that a read took place. Without it the
    // next check would also pass if the key were never read.
    EXPECT_NE(vault->reader(), std::thread::id{});
    EXPECT_NE(vault->reader(), std::this_thread::get_id());
}

// Bootstrapping does not create the missing project but reports the failure. This differs from
// delete_project, which leaves a new default project behind.
TEST_F(BootstrapStudio, NoProjectAtAllIsAStorageFailure) {
    run_sql(*store, "DELETE FROM projects");
    EXPECT_EQ(call("bootstrap_studio").outcome, failed_with("STORAGE_ERROR", "本地存储读写异常：初始化默认工程失败"));
}

}  // namespace
}  // namespace lumacrest::test
