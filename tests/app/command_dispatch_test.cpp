/*
 * Sends commands by name with JSON arguments through the dispatcher and checks what comes back:
 * the outcome, the thread it arrives on and, for some calls, how many answers were given. Many
 * expected payloads are read from the fixture's store, so those cases prove that a command passes
 * the store's result on, not that the store is right. Synchronous commands must answer on the
 * calling thread and asynchronous ones from another. The last test swaps the orchestrator in the
 * shared state, so that a thrown exception can be seen to become a single answer.
 */
#include "app_fixture.h"

#include "support/image_fixtures.h"
#include "util/files.h"

#include <stdexcept>

namespace lumacrest::test {
namespace {

// Both helpers return values, so they use the EXPECT checks: GoogleTest's ASSERT macros return
// from the function without a value and would not compile here. After a failure they give an empty
// string, and the calling test goes on to its own comparison.
class CommandDispatch : public AppTest {
protected:
    // Serialises a store result with the same function for each result type, so a command's reply
    // can be compared as exact text. A failed result becomes "" rather than being dereferenced.
    template <typename T>
    std::string text_of(const Result<T>& result) {
        EXPECT_OK(result);
        return result ? to_json_text(*result) : "";
    }

    // Takes the first listed project, so the tests rely on the fixture's store starting with at
    // least one. A failed or empty listing gives "".
    std::string default_project_id() {
        const auto projects = store->list_projects();
        EXPECT_OK(projects);
        return projects && !projects->empty() ? projects->front().id : "";
    }
};

TEST_F(CommandDispatch, SynchronousCommandsAnswerOnTheCallingThreadAsTheStoreWrites) {
    const std::string project_id = default_project_id();
    struct Case {
        const char* command;
        Json args;
        // A callable rather than a string, because it has to be evaluated after the command has
        // run. For a command that writes, such as rename_project, the store's answer before the
        // call would be the wrong one.
        std::function<std::string()> expected;
    };
    // The rows share one store and run in order, so a row sees what earlier ones wrote. Deleting
    // an unknown id is no error: those rows expect null or the remaining, empty list. The rename
    // replies with the bare project, which is cut out of the listing by dropping its outer
    // brackets: "[{...}]" becomes "{...}". That holds only while the store has exactly one
    // project.
    const Case cases[] = {
        {"list_projects", Json::object(), [&] { return text_of(store->list_projects()); }},
        {"load_project", {{"projectId", project_id}}, [&] { return text_of(store->load_project(project_id)); }},
        {"list_personas", Json::object(), [] { return std::string("[]"); }},
        {"load_template_library", Json::object(), [&] { return text_of(store->load_template_library()); }},
        {"list_product_logos", Json::object(), [&] { return text_of(store->list_product_logos()); }},
        {"save_canvas_layout",
         {{"projectId", project_id}, {"viewport", {{"x", 1}, {"y", 2}, {"zoom", 1.5}}}, {"positions", Json::array()}},
         [] { return std::string("null"); }},
        {"delete_canvas_image_card", {{"imageCardId", "imgcard_none"}}, [] { return std::string("null"); }},
        {"delete_history_cover", {{"historyId", "hist_none"}}, [] { return std::string("[]"); }},
        {"delete_persona", {{"personaId", "persona_none"}}, [] { return std::string("[]"); }},
        {"rename_project",
         {{"projectId", project_id}, {"name", "  新名字 "}},
         [&] { return text_of(store->list_projects()).substr(1, text_of(store->list_projects()).size() - 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const CallAnswer answer = call(c.command, c.args);
        EXPECT_TRUE(answer.found);
        // Compares the success flag and the raw JSON text together, so a difference in key order
        // or spacing fails as well.
        EXPECT_EQ(answer.outcome, (CommandOutcome{true, c.expected()}));
        EXPECT_EQ(answer.thread, std::this_thread::get_id());
    }
    // The layout command answered only null, so its effect has to be read back from the store. The
    // stored name also shows the trimming: "  新名字 " was sent and "新名字" was kept.
    const auto loaded = store->load_project(project_id);
    ASSERT_OK(loaded);
    EXPECT_EQ(loaded->viewport, (CanvasViewport{1, 2, 1.5}));
    EXPECT_EQ(loaded->project.name, "新名字");
}

TEST_F(CommandDispatch, LibraryChangesReplyWithTheLibraryAfterThem) {
    const Json created = reply("create_template_group", {{"name", "  我的分组 "}});
    ASSERT_TRUE(created.contains("groups"));
    // The reply is the whole library and does not single out the new group, so its id is looked up
    // by name. The name to look for is the trimmed one, without the blanks that were sent.
    std::string group_id;
    for (const auto& group : created["groups"])
        if (group["name"] == "我的分组") group_id = group["id"];
    ASSERT_FALSE(group_id.empty());
    // Both sides of the comparison below are parsed and dumped the same way, so it is about
    // content and not about the spacing of the store's text.
    const Json deleted = reply("delete_template_group", {{"groupId", group_id}, {"deleteTemplates", true}});
    EXPECT_EQ(deleted.dump(), parse_strict_json(text_of(store->load_template_library())).value().dump());

    const auto logos = store->list_product_logos();
    ASSERT_OK(logos);
    // Stops the test before back() is called, which is undefined on an empty vector.
    ASSERT_FALSE(logos->empty());
    const Json remaining = reply("delete_product_logo", {{"logoId", logos->back().id}});
    // This reply is a bare list of logos, unlike the template commands, whose reply is an object
    // with "groups" and "templates". The expected size comes from the listing taken before the
    // deletion.
    EXPECT_EQ(remaining.size(), logos->size() - 1);
    // Read again here because the group commands above have changed the library since the test
    // began.
    const auto library = store->load_template_library();
    ASSERT_OK(library);
    const Json after = reply("delete_template_item", {{"templateId", library->templates.front().id}});
    EXPECT_EQ(after["templates"].size(), library->templates.size() - 1);
}

TEST_F(CommandDispatch, MarkRatiosCustomizedIsTheStoresRememberFlag) {
    const GeneratorCard card = make_card();
    // Starts from the card's own parameters and changes just the ratios, so the other fields stay
    // as the store made them.
    Json params = parse_strict_json(to_json_text(card.params)).value();
    params["aspectRatios"] = {"9:16", "16:9"};
    // The two updates send identical parameters and differ only in the flag, so a change in the
    // settings can come from nothing else.
    const auto update = [&](bool remember) {
        return reply("update_generator_card", {{"cardId", card.id},
                                               {"workflowId", card.workflow_id},
                                               {"params", params},
                                               {"markRatiosCustomized", remember}});
    };
    // The card takes the new ratios even when they are not to be remembered; the flag concerns the
    // settings alone.
    EXPECT_EQ(update(false)["params"]["aspectRatios"], params["aspectRatios"]);
    auto settings = store->get_settings();
    ASSERT_OK(settings);
    // Still the single preset ratio: without the flag, neither the preferred ratios nor the
    // customised mark moves.
    EXPECT_EQ(settings->preferred_ratios, std::vector<std::string>{"3:4"});
    EXPECT_FALSE(settings->has_customized_ratios);

    update(true);
    settings = store->get_settings();
    ASSERT_OK(settings);
    EXPECT_EQ(settings->preferred_ratios, (std::vector<std::string>{"9:16", "16:9"}));
    EXPECT_TRUE(settings->has_customized_ratios);
}

TEST_F(CommandDispatch, ImageCardsAreMadeAndPromotedThroughTheStore) {
    const std::string project_id = default_project_id();
    // Covers three lenient inputs at once: a title of blanks, posX given as null and posY left
    // out. An optional number may be either null or absent.
    const Json image_card =
        reply("create_canvas_image_card_from_bytes",
              {{"projectId", project_id}, {"title", "  "}, {"posX", nullptr}, {"bytes", make_png(40, 30)}});
    // A title that is blank after trimming is replaced by the default one rather than refused.
    EXPECT_EQ(image_card["title"], "本地参考图");
    EXPECT_EQ(image_card["naturalWidth"], 40);
    // The ratio is worked out from the image's pixels: 40 by 30 gives 4:3.
    EXPECT_EQ(image_card["aspectRatio"], "4:3");
    const Json promoted = reply("promote_image_card", {{"imageCardId", image_card["id"]}});
    EXPECT_EQ(promoted["workflowId"], "viral_cover_recreate_v1");
    // The promoted card refers to the image card's stored file by the same path. The field
    // sourceResultCardId, checked next, holds the image card's id here, so its name does not tell
    // which kind of card it came from.
    EXPECT_EQ(promoted["params"]["refImageSource"], image_card["localFilePath"]);
    EXPECT_EQ(promoted["sourceResultCardId"], image_card["id"]);
}

TEST_F(CommandDispatch, AStoreFailureArrivesAsItsErrorPayload) {
    const std::string project_id = default_project_id();
    // U+3000 is the full-width space used in Chinese text. It counts as blank like the ASCII
    // spaces around it, so the name is empty once trimmed.
    EXPECT_EQ(call("rename_project", {{"projectId", project_id}, {"name", " \u3000 "}}).outcome,
              failed_with("VALIDATION_ERROR", "工程名称不能为空"));
    EXPECT_EQ(call("load_project", {{"projectId", "proj_none"}}).outcome, failed_with("NOT_FOUND", "画布工程不存在"));
    EXPECT_EQ(call("promote_result_card", {{"resultCardId", "rc_none"}}).outcome.ok, false);
    EXPECT_EQ(call("set_default_persona", {{"personaId", "persona_none"}}).outcome,
              failed_with("NOT_FOUND", "未找到该出镜人像"));
    // Three bytes that are no image: the content is checked before anything is stored, so this is
    // a validation error and not a storage one.
    EXPECT_EQ(call("import_ad_hoc_image_bytes", {{"bytes", {1, 2, 3}}}).outcome,
              failed_with("VALIDATION_ERROR", "图片文件为空或已损坏"));

    // The uploads folder replaced by a file: the copy cannot be written.
    std::filesystem::remove_all(root() / "uploads");
    // With a regular file at the folder's path, no file can be created beneath it. Unlike removed
    // permissions, this also stops a user with full rights.
    ASSERT_OK(write_file_bytes(root() / "uploads", Bytes{1}));
    const CommandOutcome storage = call("import_ad_hoc_image_bytes", {{"bytes", make_png(16, 16)}}).outcome;
    EXPECT_FALSE(storage.ok);
    const Json payload = parse_strict_json(storage.json).value();
    EXPECT_EQ(payload["code"], "STORAGE_ERROR");
    // Only the fixed prefix is compared, because the text after it describes the underlying
    // failure and may vary with the system.
    EXPECT_TRUE(payload["message"].get<std::string>().starts_with("本地存储读写异常：")) << storage.json;
}

TEST_F(CommandDispatch, ANameInNoRowIsRefusedAndReportedNotFound) {
    // One letter missing, different case, a trailing blank and no name at all: the lookup neither
    // trims nor folds case.
    for (const std::string name : {"list_project", "Load_Project", "bootstrap_studio ", ""}) {
        const CallAnswer answer = call(name);
        EXPECT_FALSE(answer.found) << name;
        // An unknown name gets an answer as well as found == false, so a caller waiting for the
        // reply is not left hanging.
        EXPECT_EQ(answer.outcome, refused("Command " + name + " not found"));
    }
}

TEST_F(CommandDispatch, AsynchronousCommandsAnswerOnceFromAnotherThread) {
    store_api_key();
    gateway->script_credits(CreditBalance{12.5});
    const CallAnswer credits = call("fetch_kie_credits");
    EXPECT_TRUE(credits.found);
    // The scripted balance of 12.5 comes back unrounded.
    EXPECT_EQ(credits.outcome, (CommandOutcome{true, R"({"credits":12.5})"}));
    EXPECT_NE(credits.thread, std::this_thread::get_id());
    EXPECT_EQ(credits.answers, 1u);

    // An argument error of an asynchronous command comes from its worker too.
    const CallAnswer refused_call = call("retry_result_card");
    // Found means that the name has a row in the table. The missing argument is noticed only
    // afterwards and shows up in the outcome.
    EXPECT_TRUE(refused_call.found);
    EXPECT_EQ(refused_call.outcome,
              refused("invalid args `resultCardId` for command `retry_result_card`: command retry_result_card "
                      "missing required key resultCardId"));
    EXPECT_NE(refused_call.thread, std::this_thread::get_id());

    // Nine characters with the blanks, seven without them. The refusal carries a code and a
    // message, and it too is answered just once.
    const CallAnswer short_key = call("save_kie_api_key", {{"apiKey", " 1234567 "}});
    EXPECT_EQ(short_key.outcome, failed_with("VALIDATION_ERROR", "请输入有效的 Kie.ai API Key"));
    EXPECT_EQ(short_key.answers, 1u);
}

TEST_F(CommandDispatch, DispatchAndRetryReplyFromTheirThreads) {
    store_api_key();
    const GeneratorCard card = make_card();
    Json params = parse_strict_json(to_json_text(card.params)).value();
    // One result card is made for each ratio and in the same order, so two ratios give two cards
    // and the card at index 1 is the "9:16" one.
    params["aspectRatios"] = {"3:4", "9:16"};
    const Json dispatched = reply("dispatch_generation_batch",
                                  {{"generatorCardId", card.id}, {"workflowId", card.workflow_id}, {"params", params}});
    ASSERT_EQ(dispatched["resultCards"].size(), 2u);
    EXPECT_EQ(dispatched["batch"]["generatorCardId"], card.id);
    EXPECT_EQ(dispatched["resultCards"][1]["aspectRatio"], "9:16");
    // The dispatch replies while its generation work may still be running. Waiting here settles
    // the cards before one of them is retried.
    ASSERT_TRUE(runtime->wait_until_idle());

    // A retry is accepted only for a card that has failed. This one has not, so the call ends in a
    // validation error.
    EXPECT_EQ(call("retry_result_card", {{"resultCardId", dispatched["resultCards"][0]["id"]}}).outcome,
              failed_with("VALIDATION_ERROR", "仅失败状态的结果卡可执行重试（当前任务正在处理或已完成）"));
}

TEST_F(CommandDispatch, WithoutAPublishedStateOnlyTheWindowCommandsRun) {
    std::vector<CommandOutcome> outcomes;
    // Goes past the fixture's call helper, because the context must be empty: neither state nor
    // window. Both commands are synchronous, so the outcome has been pushed by the time
    // dispatch_command returns and the vector needs no lock.
    const auto dispatch = [&](std::string name, Json args) {
        CommandResponder responder(name, [&](CommandOutcome outcome) { outcomes.push_back(outcome); });
        return dispatch_command(CommandContext{}, {name, std::move(args), std::nullopt}, std::move(responder));
    };
    // Both calls return true, since the names are known even though the commands are refused. The
    // messages tell how far each got: list_projects stops at the missing state, while
    // set_window_fullscreen needs no state and stops at the missing window.
    EXPECT_TRUE(dispatch("list_projects", Json::object()));
    EXPECT_TRUE(dispatch("set_window_fullscreen", {{"fullscreen", true}}));
    EXPECT_EQ(outcomes,
              (std::vector<CommandOutcome>{
                  refused("invalid args `state` for command `list_projects`: the studio's state is not available yet"),
                  refused("invalid args `window` for command `set_window_fullscreen`: the studio's window is not "
                          "available")}));
}

// ---- Commands that throw ----

class ThrowingGateway final : public KieGateway {
public:
    // Each override throws instead of returning an error value, which is a path the Result and
    // expected types do not describe. It stands in for a client that breaks its own contract.
    Result<CreditBalance> fetch_credits(std::string_view, const NetworkSettings&) override { throw_now(); }
    Result<std::string> upload_file_stream(std::string_view, std::string_view, std::string_view, ImageBytes,
                                           const NetworkSettings&) override {
        throw_now();
    }
    std::expected<std::string, CreateTaskFailure> create_task(std::string_view, const nlohmann::json&,
                                                              const NetworkSettings&) override {
        throw_now();
    }
    std::expected<TaskPoll, QueryTaskError> query_task(std::string_view, std::string_view,
                                                       const NetworkSettings&) override {
        throw_now();
    }
    std::expected<ImageBytes, QueryTaskError> download_result_bytes(std::string_view, const NetworkSettings&) override {
        throw_now();
    }

private:
    // Being noreturn, it lets the overrides above end without a return statement although they
    // promise a value.
    [[noreturn]] static void throw_now() { throw std::runtime_error("the service client broke"); }
};

// Throws std::bad_alloc where the gateway throws std::runtime_error, so the tests cover two
// unrelated exception types.
class ThrowingVault final : public CredentialVault {
public:
    Result<std::optional<std::string>> get_secret(std::string_view) override { throw std::bad_alloc(); }
    Result<void> set_secret(std::string_view, std::string_view) override { throw std::bad_alloc(); }
    Result<void> delete_secret(std::string_view) override { throw std::bad_alloc(); }
};

TEST_F(CommandDispatch, ACommandThatThrowsStillAnswersOnItsThread) {
    store_api_key();
    // The replacement engines share the fixture's runtime and store, so only the part that throws
    // differs from the usual setup.
    OrchestratorOptions options;
    options.runtime = runtime;
    auto throwing_engine = GenerationOrchestrator::create(
        store, memory_vault.vault(), std::make_shared<ThrowingGateway>(), sink, source_resource_root(), options);
    ASSERT_OK(throwing_engine);
    // Commands reach the orchestrator through this shared state, so the next call already uses the
    // throwing one.
    state->orchestrator = *throwing_engine;
    const CallAnswer credits = call("fetch_kie_credits");
    // The exception's own text is not passed on. The caller learns only that the command ended
    // without a reply.
    EXPECT_EQ(credits.outcome, refused("Command fetch_kie_credits ended without a reply"));
    EXPECT_NE(credits.thread, std::this_thread::get_id());
    EXPECT_EQ(credits.answers, 1u);

    // This time the gateway is the ordinary one and the vault throws, and bootstrap_studio is
    // synchronous. The exception is therefore raised on the calling thread and must be turned into
    // an answer there rather than reach the caller.
    auto vault_engine = GenerationOrchestrator::create(store, std::make_shared<ThrowingVault>(), gateway, sink,
                                                       source_resource_root(), options);
    ASSERT_OK(vault_engine);
    state->orchestrator = *vault_engine;
    const CallAnswer bootstrap = call("bootstrap_studio");
    EXPECT_EQ(bootstrap.outcome, refused("Command bootstrap_studio ended without a reply"));
    EXPECT_EQ(bootstrap.thread, std::this_thread::get_id());
    EXPECT_EQ(bootstrap.answers, 1u);
    // The store was not left poisoned: the next call is answered as usual.
    EXPECT_TRUE(call("list_projects").outcome.ok);
}

}  // namespace
}  // namespace lumacrest::test
