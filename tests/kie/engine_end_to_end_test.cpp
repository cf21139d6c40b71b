// The engine over the real service client against the fake HTTPS service: a dispatched card runs
// through upload, task creation, polling, download and the saved cover, with every request going
// over TLS to 127.0.0.1 exactly as it would go to the service.

#include "kie/http_kie_gateway.h"
#include "support/engine/engine_fixture.h"
#include "support/fake_https_service.h"
#include "support/image_fixtures.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace lumacrest::test {
namespace {

using nlohmann::json;

constexpr std::string_view kUploadPath = "/api/file-stream-upload";
constexpr std::string_view kCreatePath = "/api/v1/jobs/createTask";
constexpr std::string_view kQueryPath = "/api/v1/jobs/recordInfo";
constexpr std::string_view kResultPath = "/out/cover.png";

std::string text_of(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

std::string task_id_of(const RecordedRequest& request) {
    constexpr std::string_view kKey = "taskId=";
    return request.query.starts_with(kKey) ? request.query.substr(kKey.size()) : std::string();
}

json record_reply(std::string_view task_id, std::string_view state, const json& extra = json::object()) {
    json data = {{"taskId", task_id}, {"state", state}};
    data.update(extra);
    return {{"code", 200}, {"msg", "success"}, {"data", data}};
}

std::string result_url_of(std::string_view task_id) {
    return "https://" + std::string(kTestResultHost) + std::string(kResultPath) + "?task=" + std::string(task_id);
}

// The generation service as the engine meets it: uploads hand out addresses on the upload test
// domain, creations hand out "task-N", a task reads "generating" once and then succeeds with an
// address on the result host, and that address serves a real PNG. A case's script replaces the
// reply of the n-th creation, of the n-th query of a task, or of the n-th download (from 1);
// `nullopt` keeps the usual reply.
struct ServiceScript {
    std::function<std::optional<FakeReply>(std::size_t creation)> create = {};
    std::function<std::optional<FakeReply>(const std::string& task_id, std::size_t query)> query = {};
    std::function<std::optional<FakeReply>(std::size_t download)> download = {};
};

class ScriptedService {
public:
    explicit ScriptedService(FakeHttpsService& service) : m_cover(text_of(make_png(96, 128))) {
        service.on("POST", std::string(kUploadPath), [this](const RecordedRequest& r) { return upload(r); });
        service.on("POST", std::string(kCreatePath), [this](const RecordedRequest&) { return create(); });
        service.on("GET", std::string(kQueryPath), [this](const RecordedRequest& r) { return query(r); });
        service.on("GET", std::string(kResultPath), [this](const RecordedRequest&) { return download(); });
    }

    void use(ServiceScript script) {
        const std::lock_guard lock(m_mutex);
        m_script = std::move(script);
    }

private:
    FakeReply upload(const RecordedRequest& request) {
        std::string name = "unnamed";
        for (const auto& part : request.form_parts)
            if (part.name == "file") name = part.file_name;
        const std::lock_guard lock(m_mutex);
        return FakeReply::uploaded(++m_uploads, name);
    }

    FakeReply create() {
        const auto [creation, script] = next(m_creations, &ServiceScript::create);
        if (script)
            if (auto scripted = script(creation)) return std::move(*scripted);
        const std::string task_id = "task-" + std::to_string(creation);
        return FakeReply::json(200, json{{"code", 200}, {"msg", "success"}, {"data", {{"taskId", task_id}}}}.dump());
    }

    FakeReply query(const RecordedRequest& request) {
        const std::string task_id = task_id_of(request);
        std::size_t query = 0;
        ServiceScript script;
        {
            const std::lock_guard lock(m_mutex);
            query = ++m_queries[task_id];
            script = m_script;
        }
        if (script.query)
            if (auto scripted = script.query(task_id, query)) return std::move(*scripted);
        if (query == 1) return FakeReply::json(200, record_reply(task_id, "generating").dump());
        const json result = {{"resultUrls", {result_url_of(task_id)}}};
        return FakeReply::json(200, record_reply(task_id, "success", {{"resultJson", result.dump()}}).dump());
    }

    FakeReply download() {
        const auto [download, script] = next(m_downloads, &ServiceScript::download);
        if (script)
            if (auto scripted = script(download)) return std::move(*scripted);
        FakeReply reply;
        reply.content_type = "image/png";
        reply.body = m_cover;
        return reply;
    }

    // Counts the request and copies the script's hook for it.
    template <typename Hook>
    std::pair<std::size_t, Hook> next(std::size_t& counter, Hook ServiceScript::*hook) {
        const std::lock_guard lock(m_mutex);
        return {++counter, m_script.*hook};
    }

    const std::string m_cover;
    std::mutex m_mutex;
    ServiceScript m_script;
    std::size_t m_uploads = 0;
    std::size_t m_creations = 0;
    std::size_t m_downloads = 0;
    std::map<std::string, std::size_t> m_queries;
};

class EngineEndToEnd : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;
        auto settings = store->get_settings();
        ASSERT_OK(settings);
        settings->proxy_mode = ProxyMode::Direct;
        ASSERT_OK(store->save_settings(*settings));
        // The fixture's engine talks to the in-process stand-in; this one goes over the wire.
        OrchestratorOptions options;
        options.runtime = runtime;
        options.poll_interval = std::chrono::milliseconds(5);
        auto created = GenerationOrchestrator::create(store, memory_vault.vault(),
                                                      std::make_shared<HttpKieGateway>(service.network_config()), sink,
                                                      source_resource_root(), std::move(options));
        ASSERT_OK(created);
        engine = std::move(*created);
    }

    // Dispatches a card with the ratios and waits until each of its result cards has settled.
    std::vector<ResultCard> dispatch_and_settle(const std::vector<std::string>& ratios) {
        const GeneratorCard card = make_card();
        GeneratorCardParams params = valid_params();
        params.aspect_ratios = ratios;
        auto reply = engine->dispatch_batch(card.id, workflow_for(true), params);
        EXPECT_OK(reply);
        if (!reply) return {};
        std::set<std::string> ids;
        for (const auto& result : reply->result_cards) ids.insert(result.id);
        const bool settled = sink->wait_for([&](const std::vector<RecordedEvent>& events) {
            std::map<std::string, std::string> latest;
            for (const auto& event : events)
                if (const auto* result = std::get_if<ResultCard>(&event)) latest[result->id] = result->status;
            for (const auto& id : ids)
                if (latest[id] != "succeeded" && latest[id] != "failed") return false;
            return true;
        });
        EXPECT_TRUE(settled) << "the result cards did not settle";
        EXPECT_TRUE(wait_until_idle());
        std::vector<ResultCard> stored;
        for (const auto& result : reply->result_cards) {
            auto read = store->get_result_card(result.id);
            EXPECT_OK(read);
            if (read) stored.push_back(*read);
        }
        return stored;
    }

    std::vector<RecordedRequest> requests_to(std::string_view host, std::string_view path) const {
        std::vector<RecordedRequest> found;
        for (auto& request : service.requests_to(host))
            if (request.path == path) found.push_back(std::move(request));
        return found;
    }

    // How often each distinct file was uploaded, by the content-derived name it was sent under.
    std::map<std::string, int> uploads_per_file() const {
        std::map<std::string, int> counts;
        for (const auto& request : requests_to(kTestUploadHost, kUploadPath))
            for (const auto& part : request.form_parts)
                if (part.name == "file") ++counts[part.file_name];
        return counts;
    }

    FakeHttpsService service;
    ScriptedService scripted{service};
};

TEST_F(EngineEndToEnd, TwoRatiosSharingOneReferenceEndAsTwoSavedCovers) {
    const auto cards = dispatch_and_settle({"3:4", "16:9"});
    ASSERT_EQ(cards.size(), 2u);

    // Both cards succeeded with a file of their own on disk, each one a cover of the history.
    auto covers = store->list_history_covers(std::nullopt, std::nullopt, std::nullopt);
    ASSERT_OK(covers);
    ASSERT_EQ(covers->size(), 2u);
    std::set<std::string> cover_files;
    for (const auto& cover : *covers) {
        EXPECT_TRUE(std::filesystem::is_regular_file(cover.local_file_path)) << cover.local_file_path;
        EXPECT_EQ(std::filesystem::path(cover.local_file_path).parent_path(), root() / "covers");
        cover_files.insert(cover.local_file_path);
    }
    std::set<std::string> ratios;
    for (const auto& card : cards) {
        EXPECT_EQ(card.status, "succeeded") << card.error_code.value_or("") << " " << card.error_message.value_or("");
        ASSERT_TRUE(card.local_file_path.has_value());
        EXPECT_TRUE(cover_files.contains(*card.local_file_path));
        ratios.insert(card.aspect_ratio);
    }
    EXPECT_EQ(ratios, (std::set<std::string>{"3:4", "16:9"}));
    EXPECT_EQ(cover_files.size(), 2u);

    // The reference and the portrait went up once each; the second job took them from the cache.
    const auto uploads = uploads_per_file();
    EXPECT_EQ(uploads.size(), 2u);
    for (const auto& [name, count] : uploads) EXPECT_EQ(count, 1) << name;

    // One paid task per ratio, both naming the same uploaded images in the same order.
    const auto creations = requests_to(kTestApiHost, kCreatePath);
    ASSERT_EQ(creations.size(), 2u);
    std::set<std::string> created_ratios;
    std::set<std::string> image_lists;
    for (const auto& creation : creations) {
        const json document = json::parse(creation.body);
        created_ratios.insert(document["input"]["aspect_ratio"].get<std::string>());
        for (const auto& [key, value] : document["input"].items())
            if (value.is_array()) image_lists.insert(value.dump());
    }
    EXPECT_EQ(created_ratios, ratios);
    EXPECT_EQ(image_lists.size(), 1u) << "the two tasks named different reference images";

    // The key goes to the service's own hosts, never to the host of the result images.
    for (const auto& request : service.requests()) {
        if (request.host == kTestResultHost) {
            EXPECT_FALSE(request.header("Authorization").has_value()) << request.path;
        } else {
            EXPECT_EQ(request.header("Authorization"), "Bearer " + std::string(kTestApiKey)) << request.path;
        }
    }
    EXPECT_EQ(requests_to(kTestResultHost, kResultPath).size(), 2u);

    // Each history event follows the card event of the same success.
    const auto events = sink->events();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto* added = std::get_if<HistoryCoverAddedEvent>(&events[i]);
        if (!added) continue;
        ASSERT_GT(i, 0u);
        const auto* before = std::get_if<ResultCard>(&events[i - 1]);
        ASSERT_NE(before, nullptr);
        EXPECT_EQ(before->status, "succeeded");
        EXPECT_EQ(before->history_cover_id, added->cover.id);
        EXPECT_TRUE(added->result_card_present);
    }
}

FakeReply reply_of(int status, const json& body) { return FakeReply::json(status, body.dump()); }

// How a job ends when the service answers otherwise than plainly.
struct ServiceCase {
    const char* name;
    ServiceScript script;
    std::string status;
    std::optional<std::string> code;
    std::size_t creations;
    int uploads_per_file;
    std::size_t downloads;
};

const ServiceCase kServiceCases[] = {
    {"NoCreditAtCreationLeavesNothingToPoll",
     {.create = [](std::size_t) -> std::optional<FakeReply> {
         return reply_of(200, {{"code", 402}, {"msg", "Credits insufficient"}, {"data", nullptr}});
     }},
     "failed",
     "INSUFFICIENT_CREDITS",
     1,
     1,
     0},
    {"ATaskTheServiceFailedKeepsItsCode",
     {.query = [](const std::string& task, std::size_t) -> std::optional<FakeReply> {
         return reply_of(200, record_reply(task, "fail", {{"failCode", "501"}, {"failMsg", "model busy"}}));
     }},
     "failed",
     "501",
     1,
     1,
     0},
    {"AnExpiredReferenceAddressIsUploadedAgainAndCreatedOnceMore",
     {.create = [](std::size_t n) -> std::optional<FakeReply> {
         if (n > 1) return std::nullopt;
         return reply_of(422, {{"code", 422}, {"msg", "input image url expired"}, {"data", nullptr}});
     }},
     "succeeded",
     std::nullopt,
     2,
     2,
     1},
    {"ABusyServiceWhilePollingIsAskedAgain",
     {.query = [](const std::string&, std::size_t n) -> std::optional<FakeReply> {
         if (n > 2) return std::nullopt;
         return FakeReply::json(503, "<h1>busy</h1>");
     }},
     "succeeded",
     std::nullopt,
     1,
     1,
     1},
    {"ARefusalThatNamesATaskPollsThatTask",
     {.create = [](std::size_t) -> std::optional<FakeReply> {
         return reply_of(200, {{"code", 500}, {"msg", "queue full"}, {"data", {{"taskId", "task-named"}}}});
     }},
     "succeeded",
     std::nullopt,
     1,
     1,
     1},
    {"ADownloadThatFailsOnceIsFetchedAgainWithoutANewTask",
     {.download = [](std::size_t n) -> std::optional<FakeReply> {
         if (n > 1) return std::nullopt;
         return FakeReply::json(502, "bad gateway");
     }},
     "succeeded",
     std::nullopt,
     1,
     1,
     2},
};

class EngineEndToEndAnswers : public EngineEndToEnd, public ::testing::WithParamInterface<ServiceCase> {};

// The service's answer settles the job through the real reply mappings; a task once named is
// never paid for twice.
TEST_P(EngineEndToEndAnswers, SettleTheJob) {
    const ServiceCase& c = GetParam();
    scripted.use(c.script);

    const auto cards = dispatch_and_settle({"3:4"});
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].status, c.status) << cards[0].error_message.value_or("");
    EXPECT_EQ(cards[0].error_code, c.code);
    EXPECT_EQ(requests_to(kTestApiHost, kCreatePath).size(), c.creations);
    const auto uploads = uploads_per_file();
    EXPECT_EQ(uploads.size(), 2u);
    for (const auto& [name, count] : uploads) EXPECT_EQ(count, c.uploads_per_file) << name;
    EXPECT_EQ(requests_to(kTestResultHost, kResultPath).size(), c.downloads);
    auto covers = store->list_history_covers(std::nullopt, std::nullopt, std::nullopt);
    ASSERT_OK(covers);
    EXPECT_EQ(covers->size(), c.status == "succeeded" ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Service, EngineEndToEndAnswers, ::testing::ValuesIn(kServiceCases),
                         [](const ::testing::TestParamInfo<ServiceCase>& info) { return info.param.name; });

}  // namespace
}  // namespace lumacrest::test
