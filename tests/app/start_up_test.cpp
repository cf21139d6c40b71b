/*
 * Checks how the studio starts: first where the data folder and the built-in files are looked for,
 * then what setup_studio does with them. The setup tests use a real store in a temporary folder,
 * with test doubles for the gateway, event sink and task runtime and an in-memory secret store.
 * Tests about an earlier run open the store alone, leave jobs in it, close it and then call
 * setup_studio on the same folder. Closing it first matters, because a data folder that is still
 * held refuses a second opening.
 */
#include "app/start_up.h"

#include "app_fixture.h"
#include "support/engine/failed_jobs.h"
#include "support/image_fixtures.h"
#include "util/files.h"
#include "workspace/vocabulary.h"

#include <unistd.h>

namespace lumacrest::test {
namespace {

namespace fs = std::filesystem;

// ---- Where the data and the built-in files are ----

TEST(ResolveDataRoot, FollowsTheXdgDataHomeThenTheHomeFolder) {
    using Env = std::map<std::string, std::string>;
    // An empty root means that no data folder can be worked out; the name only labels a failed
    // case.
    struct Case {
        const char* name;
        Env env;
        std::optional<fs::path> root;
    };
    // An absolute XDG_DATA_HOME wins. A relative or empty one is ignored, so "rel" with the home
    // "/home/u" gives a folder under "/home/u/.local/share". A relative HOME is no use either and
    // gives no root.
    const Case cases[] = {
        {"data home", {{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/u"}}, "/x/data/com.lumacrest.studio"},
        {"relative data home",
         {{"XDG_DATA_HOME", "rel"}, {"HOME", "/home/u"}},
         "/home/u/.local/share/com.lumacrest.studio"},
        {"empty data home", {{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/com.lumacrest.studio"},
        {"home only", {{"HOME", "/home/u"}}, "/home/u/.local/share/com.lumacrest.studio"},
        {"relative home", {{"HOME", "u"}}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Reads the case's own map, so the real environment plays no part. It keeps an unset
        // variable (no value) apart from an empty one (an empty string), and both must fall back
        // to HOME.
        const auto getenv = [&](const char* name) -> std::optional<std::string> {
            const auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        EXPECT_EQ(resolve_data_root(getenv), c.root) << c.name;
    }
}

// Runs the test in another working directory and goes back.
class InDirectory {
public:
    // The working directory belongs to the whole process, so the old one is saved before the
    // change and restored even when an ASSERT leaves the test early.
    explicit InDirectory(const fs::path& directory) : m_previous(fs::current_path()) { fs::current_path(directory); }
    ~InDirectory() { fs::current_path(m_previous); }

private:
    fs::path m_previous;
};

TEST(ResolveBuiltinRoot, PrefersTheResourceDirectoryThenThePublicFolder) {
    TempDir dir;
    const fs::path resources = dir / "share";
    const fs::path work = dir / "work";
    fs::create_directories(resources);
    fs::create_directories(work / "public");
    // Declared after dir and so destroyed before it: the process has left the folder by the time
    // dir goes away.
    const InDirectory in_work(work);
    // Read back from the system instead of reusing work, since the two spellings can differ when
    // the temporary folder lies behind a link.
    const fs::path cwd = fs::current_path();

    // No "builtin" anywhere: "../public" beside the working directory, unchecked.
    EXPECT_EQ(resolve_builtin_root(resources), cwd / ".." / "public");
    // The resource directory above exists but holds no "builtin", so it must give the same answer
    // as having no resource directory.
    EXPECT_EQ(resolve_builtin_root(std::nullopt), cwd / ".." / "public");

    fs::create_directory(work / "public" / "builtin");
    EXPECT_EQ(resolve_builtin_root(resources), cwd / "public");

    // Any kind of entry counts, a link followed to its target; a broken link does not.
    fs::create_symlink(dir / "missing", resources / "builtin");
    // The entry in resources is a link to a missing target, so the search goes on to the public
    // folder.
    EXPECT_EQ(resolve_builtin_root(resources), cwd / "public");
    fs::remove(resources / "builtin");
    ASSERT_OK(write_file_bytes(resources / "builtin", Bytes{1}));
    // Both places now have the entry, which shows the precedence: a plain one-byte file in
    // resources beats the real directory under public.
    EXPECT_EQ(resolve_builtin_root(resources), resources);
}

// ---- Setting the studio up ----

class SetupStudio : public ::testing::Test {
protected:
    // The folder is not created here, which lets a test put a plain file in its place.
    fs::path data_root() const { return m_dir.path() / "data"; }

    // Builds fresh inputs on each call around the fixture's shared doubles. The vault maker reads
    // the member vault only when setup calls it, so a test can swap that member beforehand.
    SetupInputs inputs() {
        OrchestratorOptions options;
        options.runtime = runtime;
        return {.data_root = data_root(),
                .builtin_root = source_resource_root(),
                .event_sink = sink,
                .gateway = gateway,
                .make_vault = [this](const fs::path&) -> Result<std::shared_ptr<CredentialVault>> { return vault; },
                .engine_options = options};
    }

    // Returns a marker text if setup succeeds, so the caller's comparison fails readably and
    // error() is never read from a good result.
    std::string failure_of(SetupInputs in) {
        auto state = setup_studio(std::move(in));
        EXPECT_FALSE(state.has_value());
        return state ? std::string("(set up)") : state.error().message;
    }

    // A store opened before the studio starts, to leave jobs as a previous run would.
    std::shared_ptr<WorkspaceStore> open_store() {
        auto opened = WorkspaceStore::open(data_root());
        EXPECT_OK(opened);
        return opened ? *opened : nullptr;
    }

    GeneratorCard make_card(WorkspaceStore& store) { return make_dispatchable_card(store, "上次运行"); }

    // A job the last run left running: queued, or generating its remote task.
    LedgerEntry unfinished_job(WorkspaceStore& store, const GeneratorCard& card,
                               const std::optional<std::string>& task_id) {
        auto appended = store.append_generation_batch({.generator_card_id = card.id,
                                                       .workflow_id = card.workflow_id,
                                                       .requires_persona = true,
                                                       .quality_tier = "2K",
                                                       .bound_model = std::string(kDefaultModelId),
                                                       .resolution = "2K",
                                                       .prompt_snapshot = "prompt",
                                                       .params = card.params,
                                                       .aspect_ratios = {"3:4"}});
        EXPECT_OK(appended);
        // The batch asks for the single ratio "3:4", so its first entry is the job wanted.
        LedgerEntry entry = appended->entries.front();
        // With a task id the job moves on to generating; without one it stays queued. The entry
        // was copied before this step, so it still shows the earlier status, and tests must read
        // the job again to see the current one.
        if (task_id)
            EXPECT_OK(store.record_job_progress(entry.job.id, entry.job.attempt_seq, kStatusGenerating, task_id));
        return entry;
    }

    // Runs before the members are destroyed, so no background task is left working on them.
    void TearDown() override { EXPECT_TRUE(runtime->wait_until_idle()); }

    // Member order matters: m_dir comes first and is destroyed last, and memory_vault must precede
    // vault, whose initialiser calls it.
    TempDir m_dir;
    MemoryVault memory_vault;
    std::shared_ptr<CredentialVault> vault = memory_vault.vault();
    std::shared_ptr<FakeKieGateway> gateway = std::make_shared<FakeKieGateway>();
    std::shared_ptr<RecordingEventSink> sink = std::make_shared<RecordingEventSink>();
    std::shared_ptr<ManualTaskRuntime> runtime = std::make_shared<ManualTaskRuntime>();
};

TEST_F(SetupStudio, PublishesAStateThatAnswersCommands) {
    auto state = setup_studio(inputs());
    ASSERT_TRUE(state.has_value()) << state.error().message;
    ASSERT_TRUE((*state)->store && (*state)->orchestrator);
    EXPECT_EQ((*state)->orchestrator->builtin_root(), source_resource_root());
    // The inputs set no interval, so this is the default of 2.5 seconds.
    EXPECT_EQ((*state)->orchestrator->poll_interval(), std::chrono::milliseconds(2500));
    EXPECT_EQ((*state)->os_dropped_paths.size(), 0u);

    std::optional<CommandOutcome> answer;
    dispatch_command({*state, nullptr}, {"list_projects", Json::object(), std::nullopt},
                     CommandResponder("list_projects", [&](CommandOutcome outcome) { answer = outcome; }));
    // Nothing is waited for, so the answer must have arrived before dispatch_command returned.
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->ok) << answer->json;
    EXPECT_TRUE(fs::exists(data_root() / "lumacrest_studio.sqlite3"));
}

TEST_F(SetupStudio, ADataRootThatIsAFileFailsTheStoreStep) {
    ASSERT_OK(write_file_bytes(data_root(), Bytes{'x'}));
    const std::string message = failure_of(inputs());
    // Compares the start only, which names the step that failed, and leaves the reason after it
    // open.
    EXPECT_TRUE(message.starts_with("failed to open workspace db: Storage(\"")) << message;
}

TEST_F(SetupStudio, ASecondStudioOnTheSameDataRootIsToldThatTheFirstHoldsIt) {
    auto first = setup_studio(inputs());
    ASSERT_TRUE(first.has_value()) << first.error().message;
    // The first state is still alive in its variable and holds the folder, so the second setup
    // must fail with the folder's path in its message.
    EXPECT_EQ(failure_of(inputs()),
              "failed to open workspace db: Storage(\"数据目录已被另一个 Lumacrest Studio 进程占用：" +
                  data_root().string() + "\")");
    // Once the first lets go, a studio starts there again.
    first->reset();
    EXPECT_TRUE(setup_studio(inputs()).has_value());
}

TEST_F(SetupStudio, AVaultThatCannotBeMadeFailsItsStepAndReleasesTheStore) {
    // A plain-text secrets folder of an old version that cannot be removed.
    fs::create_directories(data_root() / ".vault");
    SetupInputs in = inputs();
    // Uses the real KeyringVault over the in-memory driver. The purger reports the failure itself,
    // so the outcome does not depend on folder permissions or on the user running the tests.
    in.make_vault = [this](const fs::path& root) -> Result<std::shared_ptr<CredentialVault>> {
        auto made = KeyringVault::with_driver_and_purger(
            root, memory_vault.driver(),
            [](const fs::path&) -> std::expected<void, std::string> { return std::unexpected("Permission denied"); });
        // The result is repacked by hand, error and value alike, into one that holds the base type
        // CredentialVault.
        if (!made) return fail(made.error());
        return std::shared_ptr<CredentialVault>(*made);
    };
    const std::string message = failure_of(std::move(in));
    EXPECT_EQ(message,
              "failed to initialize secure OS KeyringVault: Storage(\"发现旧版遗留明文凭证目录但无法安全清理（" +
                  (data_root() / ".vault").string() + "）：Permission denied\")");
    // The store was opened before the vault step failed, so this opening succeeds only if the
    // failed setup let go of the folder.
    EXPECT_TRUE(WorkspaceStore::open(data_root()).has_value());
}

TEST_F(SetupStudio, ALegacySecretsFolderThatCanBeRemovedIsRemoved) {
    fs::create_directories(data_root() / ".vault");
    // Puts a file in the folder, so removing it takes more than deleting an empty directory.
    ASSERT_OK(write_file_bytes(data_root() / ".vault" / "key.txt", Bytes{'k'}));
    SetupInputs in = inputs();
    in.make_vault = [this](const fs::path& root) -> Result<std::shared_ptr<CredentialVault>> {
        auto made = KeyringVault::with_driver_and_purger(root, memory_vault.driver(), default_purge_legacy_dir);
        if (!made) return fail(made.error());
        return std::shared_ptr<CredentialVault>(*made);
    };
    EXPECT_TRUE(setup_studio(std::move(in)).has_value());
    EXPECT_FALSE(fs::exists(data_root() / ".vault"));
}

TEST_F(SetupStudio, JobsLeftRunningAreRepairedAndTheirTasksPolledBeforeSetupReturns) {
    LedgerEntry queued, generating;
    {
        // The inner scope closes this store before setup_studio opens the same folder.
        auto store = open_store();
        const GeneratorCard card = make_card(*store);
        queued = unfinished_job(*store, card, std::nullopt);
        generating = unfinished_job(*store, card, "task-left-running");
    }
    ASSERT_OK(memory_vault.vault()->set_secret(kApiKeyAccount, kTestApiKey));
    // The wrapper notes which thread reads the key. It must replace vault before inputs() is
    // handed to setup, or the plain vault would be used.
    const auto recording = std::make_shared<ThreadRecordingVault>(memory_vault.vault());
    vault = recording;
    // Holds back the answer to the task query, so the resumed job cannot finish while its state is
    // checked below.
    gateway->hold(GatewayCall::QueryTask);

    auto state = setup_studio(inputs());
    ASSERT_TRUE(state.has_value()) << state.error().message;
    WorkspaceStore& store = *(*state)->store;
    // Claimed before setup returned: a new attempt, polling the task the service already has.
    const StoredJob resumed = read_job(store, generating);
    EXPECT_EQ(resumed.job.status, kStatusGenerating);
    // The claim raises the attempt number by one: a job left at attempt 1 would now be at 2, with
    // its remote task id unchanged.
    EXPECT_EQ(resumed.job.attempt_seq, generating.job.attempt_seq + 1);
    EXPECT_EQ(resumed.job.task_id, "task-left-running");
    // This job had no remote task to go back to, so the repair fails it as interrupted instead of
    // resuming it.
    const StoredJob interrupted = read_job(store, queued);
    EXPECT_EQ(interrupted.job.status, kStatusFailed);
    EXPECT_EQ(interrupted.card->error_code, kInterruptedCode);
    // A default id would mean that nobody read the key. The two checks together show that it was
    // read, and on another thread than the caller's.
    EXPECT_NE(recording->reader(), std::thread::id{});
    EXPECT_NE(recording->reader(), std::this_thread::get_id());
    ASSERT_FALSE(sink->cards().empty());
    EXPECT_EQ(sink->cards().back().id, generating.card.id);

    gateway->release(GatewayCall::QueryTask);
    ASSERT_TRUE(runtime->wait_until_idle());
    EXPECT_EQ(read_job(store, generating).job.status, kStatusSucceeded);
    // The job succeeded on the remote task it already had; a count above zero would mean the work
    // was ordered a second time.
    EXPECT_EQ(gateway->count(GatewayCall::CreateTask), 0u);
}

TEST_F(SetupStudio, WithoutAKeyNothingIsResumed) {
    LedgerEntry generating;
    {
        auto store = open_store();
        generating = unfinished_job(*store, make_card(*store), "task-left-running");
    }
    auto state = setup_studio(inputs());
    ASSERT_TRUE(state.has_value()) << state.error().message;
    const StoredJob after = read_job(*(*state)->store, generating);
    // The repair runs even without a key. Having a remote task, the job gets the retryable network
    // code here, not the interrupted one.
    EXPECT_EQ(after.job.status, kStatusFailed);
    EXPECT_EQ(after.card->error_code, kNetworkRetryableCode);
    EXPECT_EQ(runtime->spawned(), 0u);
}

TEST_F(SetupStudio, AFailedRepairSkipsTheResumeAndTheStudioStillStarts) {
    LedgerEntry queued, waiting;
    {
        auto store = open_store();
        const GeneratorCard card = make_card(*store);
        // One job the repair must fail, and one the resume would claim: failed earlier, its task kept.
        queued = unfinished_job(*store, card, std::nullopt);
        // Already failed with a retryable code and a kept task id, this job needs no repair but is
        // ready for the resume to claim.
        waiting = dispatch_failed_job(*store, card, kNetworkRetryableCode, "task-waiting");
        // Refuses just the updates that set INTERRUPTED, which the queued job's repair needs. The
        // trigger is stored in the database, so it still applies when setup opens the file again.
        run_sql(*store,
                "CREATE TRIGGER refuse_repair BEFORE UPDATE ON generation_jobs WHEN NEW.error_code = 'INTERRUPTED' "
                "BEGIN SELECT RAISE(ABORT, 'repair refused'); END");
    }
    // With a key in place, its absence cannot be the reason that nothing is resumed.
    ASSERT_OK(memory_vault.vault()->set_secret(kApiKeyAccount, kTestApiKey));

    auto state = setup_studio(inputs());
    ASSERT_TRUE(state.has_value()) << state.error().message;
    WorkspaceStore& store = *(*state)->store;
    EXPECT_EQ(read_job(store, queued).job.status, kStatusQueued);
    // Compares the whole job, so even a raised attempt number would show that the resume had
    // touched it.
    EXPECT_EQ(read_job(store, waiting).job, waiting.job);
    EXPECT_EQ(runtime->spawned(), 0u);
    EXPECT_EQ(gateway->calls().size(), 0u);
    // The store must still answer queries after the refused update.
    EXPECT_TRUE(store.list_projects().has_value());
}

}  // namespace
}  // namespace lumacrest::test
