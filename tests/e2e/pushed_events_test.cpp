// Events pushed by the backend reach the page's listeners: a generation run against the fake
// service is seen card state by card state, and its cover arrives in the history.

#include "e2e/studio_test.h"

#include "support/image_fixtures.h"

#include <atomic>
#include <thread>

namespace lumacrest::test {
namespace {

constexpr std::string_view kApiKey = "sk-e2e-0123456789abcdef";

std::string text_of(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The generation service as one successful run meets it: a balance, uploads, a task that
// succeeds at its first query, and the cover at the result host.
class SucceedingService {
public:
    explicit SucceedingService(FakeHttpsService& service) : m_cover(text_of(make_png(96, 128))) {
        service.on("GET", "/api/v1/chat/credit", FakeReply::json(200, R"({"code":200,"msg":"ok","data":"100"})"));
        service.on("POST", "/api/file-stream-upload",
                   [this](const RecordedRequest&) { return FakeReply::uploaded(++m_uploads, "cover.png"); });
        service.on("POST", "/api/v1/jobs/createTask",
                   FakeReply::json(200, R"({"code":200,"msg":"success","data":{"taskId":"task-e2e-1"}})"));
        PageJson result = {{"resultUrls", {"https://img.result.test/out/cover.png"}}};
        PageJson record = {{"code", 200},
                           {"msg", "success"},
                           {"data", {{"taskId", "task-e2e-1"}, {"state", "success"}, {"resultJson", result.dump()}}}};
        service.on("GET", "/api/v1/jobs/recordInfo", FakeReply::json(200, record.dump()));
        FakeReply cover;
        cover.content_type = "image/png";
        cover.body = m_cover;
        service.on("GET", "/out/cover.png", cover);
    }
    const std::string& cover() const { return m_cover; }

private:
    const std::string m_cover;
    std::atomic<int> m_uploads{0};
};

constexpr std::string_view kListen = R"js(
for (const name of args) await window.__e2e.listen(name);
return true;
)js";

constexpr std::string_view kEventsSoFar = R"js(
return window.__e2e.events;
)js";

// A listener is handed {event, id, payload}.
PageJson payload_of(const PageJson& entry) {
    const PageJson& received = entry.at("received").at(0);
    EXPECT_EQ(received.value("event", PageJson()), entry.value("name", PageJson()));
    return received.value("payload", PageJson());
}

std::vector<PageJson> payloads_named(const PageJson& events, std::string_view name) {
    std::vector<PageJson> payloads;
    for (const auto& entry : events)
        if (entry.value("name", PageJson()) == name) payloads.push_back(payload_of(entry));
    return payloads;
}

TEST_F(StudioTest, GenerationEventsReachThePageCardStateByCardState) {
    SucceedingService generation(service);
    ASSERT_EQ(page(kListen, PageJson::array({"generation://card-updated", "generation://history-cover-added"})), true);

    PageOutcome saved = invoke("save_kie_api_key", {{"apiKey", kApiKey}});
    ASSERT_TRUE(saved.ok) << describe(saved);
    EXPECT_EQ(saved.value, PageJson({{"credits", 100.0}}));

    // The starter card with a portrait of the user, imported as the page imports any image.
    PageJson portrait = import_generated_png(30'000, 21, 64);
    ASSERT_TRUE(portrait["ok"].get<bool>()) << portrait;
    PageJson starter = bootstrap()["activeProject"]["generatorCards"].at(0);
    PageJson params = starter["params"];
    params["personaImagePath"] = portrait["value"];
    PageOutcome dispatched =
        invoke("dispatch_generation_batch",
               {{"generatorCardId", starter["id"]}, {"workflowId", starter["workflowId"]}, {"params", params}});
    ASSERT_TRUE(dispatched.ok) << describe(dispatched);
    ASSERT_EQ(dispatched.value["resultCards"].size(), 1u) << dispatched.value;
    PageJson result_id = dispatched.value["resultCards"][0]["id"];

    // The engine polls every 2.5 s; the one task succeeds at its first query.
    std::vector<std::string> statuses;
    std::vector<PageJson> covers;
    PageJson last_card;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    while (std::chrono::steady_clock::now() < deadline && !HasFailure()) {
        PageJson events = page(kEventsSoFar);
        statuses.clear();
        for (auto& card : payloads_named(events, "generation://card-updated")) {
            if (card["id"] != result_id) continue;
            statuses.push_back(card["status"].get<std::string>());
            last_card = card;
        }
        covers = payloads_named(events, "generation://history-cover-added");
        if (!covers.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    EXPECT_EQ(statuses, (std::vector<std::string>{"uploading", "generating", "succeeded"}));
    ASSERT_EQ(covers.size(), 1u) << "no history event after the card events";
    EXPECT_EQ(covers[0]["cover"]["id"], last_card["historyCoverId"]);
    EXPECT_EQ(covers[0]["resultCardPresent"], true);
    ASSERT_TRUE(last_card["localFilePath"].is_string()) << last_card;
    const auto saved_cover = read_file_bytes(last_card["localFilePath"].get<std::string>());
    EXPECT_EQ(std::string(saved_cover.begin(), saved_cover.end()), generation.cover());
}

}  // namespace
}  // namespace lumacrest::test
