/*
 * Drives the engine's job runner against a real store, a scripted fake gateway and a recording
 * sink. A job uploads its inputs through a cache keyed by API key and content, creates a task from
 * the addresses, stores the task id and polls; the tests then compare gateway calls, stored rows
 * and announced cards. Tests that must step in midway hold a gateway call, wait until it is
 * reached, change the state and release it. Results are read only after wait_until_idle. A table
 * of faults at the end checks that a failure at one step after another lands on the card.
 */
#include "kie/generation_orchestrator.h"

#include "delivery/image_gate.h"
#include "kie/upload_naming.h"
#include "support/case_names.h"
#include "support/engine/engine_fixture.h"
#include "support/image_fixtures.h"
#include "util/files.h"
#include "workspace/vocabulary.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <ostream>

namespace lumacrest::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

constexpr std::string_view kTemplatePath = "/builtin/templates/tpl_cutout_001.webp";
// Given as the expiry when a test caches an address itself, which must still count as valid when
// the job looks it up.
constexpr std::int64_t kFarFuture = 4'000'000'000;

Bytes file_bytes(const fs::path& path) {
    // A failed read is recorded as a test failure and answered with empty bytes, so the caller can
    // go on without dereferencing an error.
    auto bytes = read_file_bytes(path);
    EXPECT_OK(bytes);
    return bytes ? *bytes : Bytes{};
}

// The cache key is computed from content, so tests need the exact bytes of the reference cover to
// find or plant its entry.
Bytes template_bytes() { return file_bytes(source_resource_root() / "builtin/templates/tpl_cutout_001.webp"); }

// Keeps the order in which the gateway recorded the calls, so index 0 is the first call of that
// kind.
std::vector<RecordedGatewayCall> calls_of(const FakeKieGateway& gateway, GatewayCall kind) {
    std::vector<RecordedGatewayCall> out;
    for (auto& call : gateway.calls())
        if (call.call == kind) out.push_back(std::move(call));
    return out;
}

// The order of these addresses matters: the prompt refers to the inputs by position, as in "Image
// 3". A payload without the expected keys makes at() throw, which fails the test.
std::vector<std::string> image_urls(const RecordedGatewayCall& create) {
    return create.payload.at("input").at("input_urls").get<std::vector<std::string>>();
}

std::string prompt_of(const RecordedGatewayCall& create) {
    return create.payload.at("input").at("prompt").get<std::string>();
}

Result<std::string> refused_upload(StudioError error) { return fail(std::move(error)); }

// No task id is passed along, so the job has nothing to poll and ends as failed.
// ATaskNamedByAFailedCreationIsKeptAndPolled shows the form that carries an id.
std::expected<std::string, CreateTaskFailure> refused_creation(StudioError error) {
    return std::unexpected(CreateTaskFailure::other(std::move(error)));
}

// This kind of failure makes the job renew its addresses and create the task once more; the other
// kind is not retried.
std::expected<std::string, CreateTaskFailure> expired(std::string message) {
    return std::unexpected(CreateTaskFailure(CreateTaskFailure::TempUrlExpired{std::move(message)}));
}

// Mirrors the addresses the fake gateway hands out, counted from 1 within a test, so
// upload_address(3) is the answer to the third upload. Both sides have to change together.
std::string upload_address(std::size_t serial) {
    return "https://img.result.test/up/" + std::to_string(serial) + ".png";
}

class JobRunner : public EngineTest {
protected:
    // A batch appended as a dispatch appends it, with no job started yet.
    AppendedBatch append_batch(const GeneratorCardParams& params, bool persona_workflow = true) {
        // The card, the workflow id and requires_persona come from one flag, so they cannot
        // contradict each other.
        const GeneratorCard card = make_card(persona_workflow);
        // Model and tier are stored beside params as well. The runner builds the payload from the
        // bound model, which is why one fault case changes that field and not params.
        auto appended = store->append_generation_batch({.generator_card_id = card.id,
                                                        .workflow_id = workflow_for(persona_workflow),
                                                        .requires_persona = persona_workflow,
                                                        .quality_tier = params.quality_tier,
                                                        .bound_model = params.model_id,
                                                        .resolution = params.quality_tier,
                                                        .prompt_snapshot = "snapshot",
                                                        .params = params,
                                                        .aspect_ratios = params.aspect_ratios});
        EXPECT_OK(appended);
        return appended ? *appended : AppendedBatch{};
    }

    // Runs one job of a new batch on the test's thread.
    LedgerEntry run_one_job(const GeneratorCardParams& params, bool persona_workflow = true) {
        // The returned entry is the one from before the run, so its statuses are stale; callers
        // use its ids with job_now and card_now to see the outcome. Only the first entry is run,
        // so params with several ratios would leave jobs unstarted.
        AppendedBatch batch = append_batch(params, persona_workflow);
        if (batch.entries.empty()) return {};
        engine->submit_and_poll_job(batch.entries[0].job, std::string(kTestApiKey));
        EXPECT_TRUE(wait_until_idle());
        return batch.entries[0];
    }

    // The lookup can succeed and still find no job, hence the two checks. A missing job gives a
    // blank record, which then fails the caller's comparison.
    GenerationJobRecord job_now(const std::string& job_id) {
        auto job = store->get_job_record(job_id);
        EXPECT_OK(job);
        return job && *job ? **job : GenerationJobRecord{};
    }

    ResultCard card_now(const std::string& card_id) {
        auto card = store->get_result_card(card_id);
        EXPECT_OK(card);
        return card ? *card : ResultCard{};
    }

    // The statuses the card was announced with, in order.
    std::vector<std::string> announced(const std::string& card_id) const {
        // Cards of other jobs are left out, so the sequence stays meaningful when several jobs
        // announce at once.
        std::vector<std::string> out;
        for (const auto& card : sink->cards())
            if (card.id == card_id) out.push_back(card.status);
        return out;
    }

    // The API key is part of the cache key, so an address planted under one key is not found by a
    // job using another. A failed ASSERT_OK leaves this helper but not the test that called it.
    void cache_address(const Bytes& content, const std::string& address, std::string_view api_key = kTestApiKey) {
        ASSERT_OK(store->put_cached_upload_url(compute_upload_cache_key(api_key, content), address, kFarFuture));
    }
};

TEST_F(JobRunner, UploadsTheInputsCreatesTheTaskAndAnnouncesEachStep) {
    GeneratorCardParams params = valid_params();
    // Naming a known product in the title adds its official logo as a third input. With the
    // default title the same workflow uploads two.
    params.main_title = "Claude 上手教程";
    const LedgerEntry entry = run_one_job(params);

    const auto uploads = calls_of(*gateway, GatewayCall::Upload);
    ASSERT_EQ(uploads.size(), 3u);
    // Named by content, typed by the detected format; the reference cover, the portrait, the logo.
    EXPECT_THAT(uploads[0].subject, MatchesRegex("lc_[0-9a-f]{16}\\.webp"));
    EXPECT_EQ(uploads[0].payload, "image/webp");
    EXPECT_THAT(uploads[1].subject, MatchesRegex("lc_[0-9a-f]{16}\\.png"));
    EXPECT_EQ(uploads[1].payload, "image/png");
    // The size tells the portrait from the logo, since both are uploaded as PNG.
    EXPECT_EQ(uploads[1].byte_count, file_bytes(portrait).size());
    EXPECT_EQ(uploads[2].payload, "image/png");
    for (const auto& upload : uploads) EXPECT_EQ(upload.api_key, kTestApiKey);

    const auto creates = calls_of(*gateway, GatewayCall::CreateTask);
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].payload.at("model"), kDefaultModelId);
    // The addresses must keep the order of the uploads, or "Image 3" in the prompt would point at
    // another picture than the logo.
    EXPECT_THAT(image_urls(creates[0]), ElementsAre(upload_address(1), upload_address(2), upload_address(3)));
    EXPECT_THAT(prompt_of(creates[0]), HasSubstr("Image 3 (official «Claude» product logo)"));

    EXPECT_EQ(job_now(entry.job.id).task_id, "task-1");
    const auto statuses = announced(entry.card.id);
    // More announcements may follow while the task is polled, so the first two are pinned and the
    // total is not.
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses[0], kStatusUploading);
    EXPECT_EQ(statuses[1], kStatusGenerating);
    // The card announced as generating already carries the task id.
    EXPECT_EQ(sink->cards().at(1).task_id, "task-1");
}

TEST_F(JobRunner, ConcurrentJobsSharingAReferenceUploadItOnce) {
    GeneratorCardParams params = valid_params();
    // Four ratios make four jobs with the same two inputs, which would be eight uploads without
    // sharing.
    params.aspect_ratios = {"3:4", "4:3", "16:9", "9:16"};
    const GeneratorCard card = make_card();
    // The first upload waits, so the other jobs reach the same image meanwhile.
    gateway->hold(GatewayCall::Upload);
    ASSERT_OK(engine->dispatch_batch(card.id, card.workflow_id, params));
    ASSERT_TRUE(gateway->wait_until_held(GatewayCall::Upload, 1));
    gateway->release(GatewayCall::Upload);
    ASSERT_TRUE(wait_until_idle());

    // The reference cover once and the portrait once, for four tasks.
    const auto uploads = calls_of(*gateway, GatewayCall::Upload);
    // A job that finds the same content already being uploaded has to wait for that address and
    // not start its own upload.
    EXPECT_EQ(uploads.size(), 2u);
    EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM kie_upload_cache"), 2);
    const auto creates = calls_of(*gateway, GatewayCall::CreateTask);
    ASSERT_EQ(creates.size(), 4u);
    // Equal lists show that the waiting jobs got the shared addresses, in the same order as the
    // first.
    for (const auto& create : creates) EXPECT_EQ(image_urls(create), image_urls(creates[0]));
}

TEST_F(JobRunner, AnotherKeyUploadsAgain) {
    const GeneratorCardParams params = valid_params(false);
    run_one_job(params, false);
    run_one_job(params, false);
    // Two runs under one key need a single upload, which sets the baseline: the second upload
    // below is due to the changed key alone.
    ASSERT_EQ(gateway->count(GatewayCall::Upload), 1u);

    const std::string other_key = "sk-other-key-0002";
    // A dispatch takes its key from the vault, while run_one_job passes a fixed one, so the last
    // job has to go through dispatch_batch to use the new key.
    ASSERT_OK(memory_vault.vault()->set_secret(kApiKeyAccount, other_key));
    const GeneratorCard card = make_card(false);
    ASSERT_OK(engine->dispatch_batch(card.id, card.workflow_id, params));
    ASSERT_TRUE(wait_until_idle());
    const auto uploads = calls_of(*gateway, GatewayCall::Upload);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[1].api_key, other_key);
    // The file name depends on content alone and stays the same; it is the cache key that differs
    // between the two API keys.
    EXPECT_EQ(uploads[1].subject, uploads[0].subject);
}

TEST_F(JobRunner, ACardDeletedBeforeTheJobBeginsStopsItQuietly) {
    AppendedBatch batch = append_batch(valid_params());
    // The job record in batch was made before the deletion, so the runner has to look the card up
    // itself to notice that it is gone. Doing so before the first upload keeps the gateway and the
    // sink untouched.
    ASSERT_OK(store->delete_result_card(batch.entries[0].card.id));
    engine->submit_and_poll_job(batch.entries[0].job, std::string(kTestApiKey));
    ASSERT_TRUE(wait_until_idle());
    EXPECT_TRUE(gateway->calls().empty());
    EXPECT_TRUE(sink->events().empty());
}

TEST_F(JobRunner, ACardDeletedDuringTheUploadStillGetsItsTask) {
    AppendedBatch batch = append_batch(valid_params(false), false);
    const LedgerEntry& entry = batch.entries[0];
    gateway->hold(GatewayCall::Upload);
    // submit_and_poll_job blocks while its upload is held, so it needs a thread of its own for the
    // test to delete the card meanwhile.
    std::jthread job([&] { engine->submit_and_poll_job(entry.job, std::string(kTestApiKey)); });
    // Without this wait the card could be deleted before the job begins, which is the case of the
    // test above and ends without a task.
    ASSERT_TRUE(gateway->wait_until_held(GatewayCall::Upload, 1));
    ASSERT_OK(store->delete_result_card(entry.card.id));
    gateway->release(GatewayCall::Upload);
    // Joined before waiting for idle, so that whatever the job starts has been started by then.
    job.join();
    ASSERT_TRUE(wait_until_idle());

    EXPECT_EQ(gateway->count(GatewayCall::CreateTask), 1u);
    EXPECT_EQ(job_now(entry.job.id).task_id, "task-1");
    // The announcement made before the deletion is the only one: a deleted card is not announced
    // as generating or succeeded.
    EXPECT_THAT(announced(entry.card.id), ElementsAre(kStatusUploading));
    // The paid task's cover still reaches the history.
    const auto history = sink->history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_FALSE(history[0].result_card_present);
}

TEST_F(JobRunner, AnExpiredAddressIsUploadedOnceMoreAndTheTaskCreatedAgain) {
    // One answer is scripted, so the second creation gets the fake's normal success.
    gateway->script_create(expired("image url expired"));
    const LedgerEntry entry = run_one_job(valid_params());

    const auto creates = calls_of(*gateway, GatewayCall::CreateTask);
    ASSERT_EQ(creates.size(), 2u);
    EXPECT_THAT(image_urls(creates[0]), ElementsAre(upload_address(1), upload_address(2)));
    // Both refused addresses were still cached, so both inputs go up again.
    EXPECT_THAT(image_urls(creates[1]), ElementsAre(upload_address(3), upload_address(4)));
    EXPECT_EQ(gateway->count(GatewayCall::Upload), 4u);
    // The renewed address has replaced upload_address(1) in the cache, so later jobs do not run
    // into the expired one.
    EXPECT_EQ(store->get_cached_upload_url(compute_upload_cache_key(kTestApiKey, template_bytes()), 0),
              Result<std::optional<std::string>>(upload_address(3)));
    EXPECT_EQ(job_now(entry.job.id).task_id, "task-2");
    EXPECT_THAT(announced(entry.card.id), Not(::testing::Contains(kStatusFailed)));
}

TEST_F(JobRunner, AFreshAddressStoredByAnotherJobIsUsedInsteadOfUploadingAgain) {
    AppendedBatch batch = append_batch(valid_params());
    const LedgerEntry& entry = batch.entries[0];
    // Holding the creation and not the upload lets the job cache addresses 1 and 2 and send them
    // before the cache is changed.
    gateway->hold(GatewayCall::CreateTask);
    std::jthread job([&] { engine->submit_and_poll_job(entry.job, std::string(kTestApiKey)); });
    ASSERT_TRUE(gateway->wait_until_held(GatewayCall::CreateTask, 1));
    // Another job has meanwhile replaced the reference cover's address.
    const std::string fresh = "https://img.result.test/up/fresh.png";
    cache_address(template_bytes(), fresh);
    // The held creation picks up its answer after the release, so scripting it at this point still
    // reaches it.
    gateway->script_create(expired("expired"));
    gateway->release(GatewayCall::CreateTask);
    job.join();
    ASSERT_TRUE(wait_until_idle());

    const auto creates = calls_of(*gateway, GatewayCall::CreateTask);
    ASSERT_EQ(creates.size(), 2u);
    // The cover's cached address differs from the refused one, so it is taken as it is. The
    // portrait's entry is still the refused upload_address(2), so it goes up again and gets number
    // 3.
    EXPECT_THAT(image_urls(creates[1]), ElementsAre(fresh, upload_address(3)));
    EXPECT_EQ(gateway->count(GatewayCall::Upload), 3u);
}

TEST_F(JobRunner, ATaskNamedByAFailedCreationIsKeptAndPolled) {
    // The error comes with a task id, so a task may already be running. Creating another could pay
    // for the same cover twice; the job keeps the id and polls it.
    gateway->script_create(std::unexpected(CreateTaskFailure::other(StudioError::network("HTTP 500"), "task-named")));
    const LedgerEntry entry = run_one_job(valid_params(false), false);
    EXPECT_EQ(gateway->count(GatewayCall::CreateTask), 1u);
    const GenerationJobRecord job = job_now(entry.job.id);
    EXPECT_EQ(job.task_id, "task-named");
    EXPECT_EQ(job.status, kStatusSucceeded);
    // The sequence is that of a normal job: the failed creation leaves no trace on the card.
    EXPECT_THAT(announced(entry.card.id), ElementsAre(kStatusUploading, kStatusGenerating, kStatusSucceeded));
    const auto queries = calls_of(*gateway, GatewayCall::QueryTask);
    ASSERT_FALSE(queries.empty());
    EXPECT_EQ(queries[0].subject, "task-named");
}

TEST_F(JobRunner, ATaskIdThatCannotBeStoredIsNotFailedAsUncharged) {
    // The trigger blocks just the step to 'generating', so the job still gets through uploading
    // and creates its task before the store refuses.
    run_sql(*store,
            "CREATE TRIGGER refuse_generating BEFORE UPDATE OF status ON generation_jobs "
            "WHEN NEW.status = 'generating' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const LedgerEntry entry = run_one_job(valid_params(false), false);
    EXPECT_EQ(gateway->count(GatewayCall::CreateTask), 1u);
    // The task exists: the job is not failed as uncharged but polled with the id held in memory.
    const auto queries = calls_of(*gateway, GatewayCall::QueryTask);
    ASSERT_FALSE(queries.empty());
    // The id could not be written together with the status, so a query for "task-1" shows that
    // polling did not depend on the stored row.
    EXPECT_EQ(queries[0].subject, "task-1");
    EXPECT_NE(job_now(entry.job.id).status, kStatusFailed);
    EXPECT_THAT(announced(entry.card.id), Not(::testing::Contains(kStatusFailed)));
}

TEST_F(JobRunner, EachJobsPromptUsesItsOwnRatio) {
    GeneratorCardParams params = valid_params();
    params.aspect_ratios = {"3:4", "16:9"};
    const GeneratorCard card = make_card();
    ASSERT_OK(engine->dispatch_batch(card.id, card.workflow_id, params));
    ASSERT_TRUE(wait_until_idle());
    std::vector<std::string> ratios;
    for (const auto& create : calls_of(*gateway, GatewayCall::CreateTask)) {
        const std::string ratio = create.payload.at("input").at("aspect_ratio");
        // The prompt is checked against the ratio in its own payload, so a prompt built once and
        // reused for the batch would fail for one of the two.
        EXPECT_THAT(prompt_of(create), HasSubstr("Create a high-CTR " + ratio + " short-video cover"));
        ratios.push_back(ratio);
    }
    // The two jobs run concurrently, so the order of their creations is not fixed.
    EXPECT_THAT(ratios, ::testing::UnorderedElementsAre("3:4", "16:9"));
}

TEST_F(JobRunner, AWorkflowWithoutAPortraitNeitherUploadsNorCountsIt) {
    GeneratorCardParams params = valid_params(false);
    // The card carries a portrait although the workflow takes none, so leaving it out has to be
    // decided by the workflow and not by an empty path.
    params.persona_image_path = portrait;
    params.main_title = "Claude 上手教程";
    run_one_job(params, false);
    const auto uploads = calls_of(*gateway, GatewayCall::Upload);
    ASSERT_EQ(uploads.size(), 2u);
    // Names are derived from content and say nothing of the role, so the byte count is used to
    // show that the portrait is not among the uploads.
    for (const auto& upload : uploads) EXPECT_NE(upload.byte_count, file_bytes(portrait).size());
    const auto creates = calls_of(*gateway, GatewayCall::CreateTask);
    ASSERT_EQ(creates.size(), 1u);
    // The logo counts as Image 2 here and as Image 3 in the portrait workflow. A skipped portrait
    // must not use up a number, or the prompt and the address list would drift apart.
    EXPECT_THAT(prompt_of(creates[0]), HasSubstr("Image 2 (official «Claude» product logo)"));
    EXPECT_EQ(image_urls(creates[0]).size(), 2u);
}

TEST_F(JobRunner, AMissingAttachedLogoFailsTheJobAfterTheEarlierInputs) {
    GeneratorCardParams params = valid_params(false);
    // Nothing is written at this path, though its folder is a managed one, so the answer is a
    // missing file and not the boundary message.
    const std::string gone = path_to_text(root() / "logos" / "gone.png");
    params.custom_logo_paths = {gone};
    const LedgerEntry entry = run_one_job(params, false);

    const ResultCard card = card_now(entry.card.id);
    EXPECT_EQ(card.error_code, "NOT_FOUND");
    EXPECT_EQ(card.error_message, "找不到本地图片文件：" + gone);
    // The reference cover went up before and stays cached.
    EXPECT_EQ(gateway->count(GatewayCall::Upload), 1u);
    // Inputs are handled one after another and a failed one ends the job, so no task is created
    // from an incomplete list.
    EXPECT_EQ(gateway->count(GatewayCall::CreateTask), 0u);
    EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM kie_upload_cache"), 1);
}

TEST_F(JobRunner, AJpegIsNamedByItsContentWhateverItsLocalName) {
    // The same bytes are stored under two names, one with a misleading extension, so a name or
    // type taken from the path would differ between them.
    const Bytes jpeg = make_jpeg(40, 30);
    const fs::path first = root() / "uploads" / "Holiday Photo.jpeg";
    const fs::path copy = root() / "uploads" / "copy.png";
    ASSERT_OK(write_file_bytes(first, jpeg));
    ASSERT_OK(write_file_bytes(copy, jpeg));

    const auto a = engine->resolve_local_asset_bytes(path_to_text(first));
    const auto b = engine->resolve_local_asset_bytes(path_to_text(copy));
    ASSERT_OK(a);
    ASSERT_OK(b);
    // The extension follows the detected format: ".jpeg" and ".png" on disk both become ".jpg".
    EXPECT_THAT(a->upload_file_name, MatchesRegex("lc_[0-9a-f]{16}\\.jpg"));
    EXPECT_EQ(a->upload_file_name, b->upload_file_name);
    EXPECT_EQ(a->mime_type, "image/jpeg");
    EXPECT_EQ(a->bytes, jpeg);

    const auto first_upload = engine->ensure_uploaded_with_cache(kTestApiKey, path_to_text(first), std::nullopt);
    const auto copy_upload = engine->ensure_uploaded_with_cache(kTestApiKey, path_to_text(copy), std::nullopt);
    ASSERT_OK(first_upload);
    // The second path is answered from the cache, because the entry is found by content and not by
    // path.
    EXPECT_EQ(copy_upload, first_upload);
    EXPECT_EQ(gateway->count(GatewayCall::Upload), 1u);
}

// ---- Every failure lands on the job's card as code and display text ----

struct FaultSetting {
    // The members are references, so a fault acts on the very store, gateway and job that the test
    // uses.
    WorkspaceStore& store;
    FakeKieGateway& gateway;
    fs::path data_root;
    // The job as it is handed to the runner.
    GenerationJobRecord& job;
};

struct JobFault {
    const char* name;
    // Returns nothing because the ASSERT macros used inside need a void function.
    std::function<void(FaultSetting&)> arrange;
    std::string code;
    // "$ROOT" stands for the data root.
    std::string message;
    // Both counts include the call that failed: a refused upload is 1 and 0, a refused creation 1
    // and 1. The defaults fit faults that strike before the gateway is reached.
    std::size_t uploads = 0;
    std::size_t creates = 0;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// JobFault. Without it a failing case would be printed as raw bytes.
void PrintTo(const JobFault& fault, std::ostream* out) { *out << fault.name; }

void sql(FaultSetting& s, std::string_view statement) { run_sql(s.store, statement); }

// The table is built before a data root exists, so the path is filled in when the test runs. Only
// the first "$ROOT" is replaced; 5 is its length.
std::string with_root(std::string text, const fs::path& root) {
    if (const auto at = text.find("$ROOT"); at != std::string::npos) text.replace(at, 5, path_to_text(root));
    return text;
}

// The faults roughly follow a job's course, from marking the status through reading, caching and
// uploading to creation. The expected text is the one shown to the user, with its prefix: a
// trigger raising 'disk full' appears as "本地存储读写异常：disk full".
const JobFault kJobFaults[] = {
    {"MarkingUploadingFails",
     [](FaultSetting& s) {
         // The first status change fails, so the job ends before it reads a file. Failing the job
         // is a different status and passes the trigger.
         sql(s,
             "CREATE TRIGGER refuse_uploading BEFORE UPDATE OF status ON generation_jobs "
             "WHEN NEW.status = 'uploading' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
     },
     "STORAGE_ERROR", "本地存储读写异常：disk full"},
    {"ReferenceFileGone",
     [](FaultSetting& s) { s.job.params.ref_image_source = path_to_text(s.data_root / "uploads" / "gone.png"); },
     "NOT_FOUND", "找不到本地图片文件：$ROOT/uploads/gone.png"},
    {"ReferenceOutsideTheManagedFolders",
     [](FaultSetting& s) {
         // The image is valid and present beside the data root, so nothing but its location can
         // cause the refusal.
         const fs::path outside = s.data_root.parent_path() / "outside.png";
         ASSERT_OK(write_file_bytes(outside, make_png(32, 32)));
         s.job.params.ref_image_source = path_to_text(outside);
     },
     "VALIDATION_ERROR", "安全边界拦截：仅允许访问应用受管图库目录内的图片资产"},
    {"ReferenceNotAnImage",
     [](FaultSetting& s) {
         // The name claims PNG and the 64 bytes are no image format, so detection has to go by
         // content.
         const fs::path notes = s.data_root / "uploads" / "notes.png";
         ASSERT_OK(write_file_bytes(notes, Bytes(64, 'x')));
         s.job.params.ref_image_source = path_to_text(notes);
     },
     "VALIDATION_ERROR", std::string(kImageUnknownFormatMessage)},
    {"ReferenceUnreadable",
     [](FaultSetting& s) {
         // A directory passes a check for existence but cannot be read as a file, which gives a
         // storage error and not NOT_FOUND. The expected detail is the system's own error text.
         const fs::path folder = s.data_root / "uploads" / "folder.png";
         ASSERT_OK(make_directories(folder));
         s.job.params.ref_image_source = path_to_text(folder);
     },
     "STORAGE_ERROR", "本地存储读写异常：Is a directory"},
    {"CacheUnreadable", [](FaultSetting& s) { sql(s, "DROP TABLE kie_upload_cache"); }, "STORAGE_ERROR",
     "本地存储读写异常：no such table: kie_upload_cache"},
    {"SettingsUnreadableBeforeTheUpload", [](FaultSetting& s) { sql(s, "DELETE FROM app_settings"); }, "STORAGE_ERROR",
     "本地存储读写异常：Query returned no rows"},
    {"UploadBroken",
     [](FaultSetting& s) { s.gateway.script_upload(refused_upload(StudioError::network("connection reset"))); },
     "NETWORK_ERROR", "网络请求失败：connection reset", 1},
    {"UploadKeyRefused",
     [](FaultSetting& s) {
         s.gateway.script_upload(refused_upload(StudioError::api_key_missing("Kie.ai API Key 无效或已过期")));
     },
     "API_KEY_MISSING", "Kie.ai API Key 无效或已过期", 1},
    {"CacheWriteFailsAfterTheUpload",
     [](FaultSetting& s) {
         // The trigger acts on the insert alone, so the lookup works and the upload goes out
         // before the failure; hence one upload and no creation.
         sql(s,
             "CREATE TRIGGER refuse_cache BEFORE INSERT ON kie_upload_cache "
             "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
     },
     "STORAGE_ERROR", "本地存储读写异常：disk full", 1},
    {"ModelUnknownToThePayloadBuilder", [](FaultSetting& s) { s.job.bound_model = "no-such-model"; },
     "VALIDATION_ERROR", "不支持或尚未适配的 Kie 模型标识：no-such-model", 1},
    {"SettingsUnreadableBeforeTheCreation",
     [](FaultSetting& s) {
         // Every input is cached, so only the creation reads the settings.
         ASSERT_OK(s.store.put_cached_upload_url(compute_upload_cache_key(kTestApiKey, template_bytes()),
                                                 "https://img.result.test/up/cached.png", kFarFuture));
         // The text is the same as in the earlier settings case, but the job gets one step
         // further; with the cover cached, both counts still stay at 0.
         sql(s, "DELETE FROM app_settings");
     },
     "STORAGE_ERROR", "本地存储读写异常：Query returned no rows"},
    {"CreationRefusedForCredit",
     [](FaultSetting& s) {
         // One creation is expected: a refusal for lack of credit is not tried again.
         s.gateway.script_create(
             refused_creation(StudioError::insufficient_credits("Kie 账户剩余积分不足，请充值后点击重试")));
     },
     "INSUFFICIENT_CREDITS", "Kie 账户剩余积分不足，请充值后点击重试", 1, 1},
    {"CreationRefusedForTheKey",
     [](FaultSetting& s) { s.gateway.script_create(refused_creation(StudioError::api_key_missing("Key 无效"))); },
     "API_KEY_MISSING", "Key 无效", 1, 1},
    {"CreationRefusedAfterAnExpiry",
     [](FaultSetting& s) {
         // The expiry is renewed as usual, which explains two uploads and two creations. The card
         // then shows the error of the second creation and not the expiry before it.
         s.gateway.script_create(expired("expired"));
         s.gateway.script_create(refused_creation(StudioError::network("HTTP 502")));
     },
     "NETWORK_ERROR", "网络请求失败：HTTP 502", 2, 2},
    {"AddressExpiredTwice",
     [](FaultSetting& s) {
         // The renewal happens once per job. A second expiry ends it with two creations and is
         // reported as a network error with the gateway's message inside.
         s.gateway.script_create(expired("image url expired"));
         s.gateway.script_create(expired("image url expired"));
     },
     "NETWORK_ERROR", "网络请求失败：临时图片链接已失效：image url expired", 2, 2},
};

class JobFailure : public JobRunner, public ::testing::WithParamInterface<JobFault> {};

TEST_P(JobFailure, LandsOnTheCardAndIsAnnounced) {
    const JobFault& fault = GetParam();
    // The retitle workflow: the reference cover is the job's only input.
    AppendedBatch batch = append_batch(valid_params(false), false);
    ASSERT_EQ(batch.entries.size(), 1u);
    // Not const, because arrange may edit the job in place before the same record is submitted.
    LedgerEntry& entry = batch.entries[0];
    FaultSetting setting{*store, *gateway, root(), entry.job};
    fault.arrange(setting);
    // A failed ASSERT inside arrange leaves only the lambda. Without this return the job would run
    // with its fault half prepared and fail for a misleading reason.
    if (HasFatalFailure()) return;
    engine->submit_and_poll_job(entry.job, std::string(kTestApiKey));
    ASSERT_TRUE(wait_until_idle());

    const std::string message = with_root(fault.message, root());
    const ResultCard card = card_now(entry.card.id);
    EXPECT_EQ(card.status, kStatusFailed);
    EXPECT_EQ(card.error_code, fault.code);
    EXPECT_EQ(card.error_message, message);
    const auto cards = sink->cards();
    ASSERT_FALSE(cards.empty());
    // The last announcement is compared with the stored card, so the display and the database have
    // to agree on the failure.
    EXPECT_EQ(cards.back().status, kStatusFailed);
    EXPECT_EQ(cards.back().error_message, message);
    // The counts show how far the job got, which tells apart faults that share a code and message.
    EXPECT_EQ(gateway->count(GatewayCall::Upload), fault.uploads);
    EXPECT_EQ(gateway->count(GatewayCall::CreateTask), fault.creates);
}

// GoogleTest requires the suffixes from case_name to be unique and to consist of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Faults, JobFailure, ::testing::ValuesIn(kJobFaults), case_name);

}  // namespace
}  // namespace lumacrest::test
