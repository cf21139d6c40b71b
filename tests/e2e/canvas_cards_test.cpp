// The page's cards on the canvas of the real window, driven through the DOM as a user sees it:
// the starter card at start-up, a generation run against the fake service shown card state by
// card state until its cover loads, a failed ratio retried from its card, the cover handed on
// through the clipboard, and an image dragged in from another program landing on the canvas as
// an image card.

#include "e2e/os_drag.h"
#include "e2e/save_dialog.h"
#include "e2e/studio_test.h"

#include "support/image_fixtures.h"

#include <atomic>
#include <fstream>
#include <thread>

namespace lumacrest::test {
namespace {

constexpr std::string_view kApiKey = "sk-e2e-0123456789abcdef";
constexpr std::string_view kStarterTitle = "如何用数据讲好你的故事";
constexpr auto kDomWait = std::chrono::milliseconds(30'000);

std::string text_of(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Polls the probe (the body of a function of `args` answering a truthy value once it sees what
// it waits for) in the page; answers the probe's value, or null when the wait ran out.
PageJson wait_in_page(WebDriver& driver, std::string_view probe, const PageJson& args = PageJson::array(),
                      std::chrono::milliseconds within = kDomWait) {
    std::string script = "const probe = () => {\n";
    script += probe;
    script += R"js(
};
const until = Date.now() + __limit;
for (;;) {
  const seen = probe();
  if (seen) return seen;
  if (Date.now() > until) return null;
  await new Promise((resolve) => setTimeout(resolve, 100));
}
)js";
    PageJson call_args = args;
    call_args.push_back(within.count());
    script = "const __limit = args[args.length - 1];\n" + script;
    auto value = run_in_page(driver, script, call_args, within + std::chrono::seconds(5));
    if (!value) {
        ADD_FAILURE() << value.error();
        return {};
    }
    return std::move(*value);
}

// The starter card's title as its input holds it, with what the header shows.
constexpr std::string_view kStarterCardShown = R"js(
const [title] = args;
const node = [...document.querySelectorAll('.react-flow__node')]
  .find((n) => [...n.querySelectorAll('input, textarea')].some((field) => field.value === title));
const header = document.querySelector('header');
if (!node || !header) return null;
return {
  logo: !!header.querySelector('img[alt="Lumacrest"]'),
  settings: !!header.querySelector('[aria-label="设置"]'),
  keySetup: [...header.querySelectorAll('button')].some((b) => b.textContent.trim() === '配置 Kie 算力 Key'),
};
)js";

// Clicks the first button whose text starts with the given words.
constexpr std::string_view kClickButton = R"js(
const [words] = args;
const button = [...document.querySelectorAll('button')]
  .find((b) => b.textContent.trim().startsWith(words) && !b.disabled);
if (!button) return null;
button.click();
return button.textContent.trim();
)js";

// What the result cards on the canvas show: running, failed (with the message and whether the
// retry is offered) or their cover's loaded image.
constexpr std::string_view kResultCards = R"js(
return [...document.querySelectorAll('.pop-card-result')].map((card) => {
  const image = card.querySelector('img[alt^="封面 "]');
  if (image) {
    return {state: 'cover', src: image.getAttribute('src'), loaded: image.complete && image.naturalWidth > 0,
            width: image.naturalWidth, height: image.naturalHeight};
  }
  if (card.textContent.includes('渲染中')) return {state: 'running'};
  const retry = [...card.querySelectorAll('button')].find((b) => b.textContent.includes('重试此尺寸'));
  if (retry) return {state: 'failed', text: card.textContent};
  return {state: 'other', text: card.textContent};
});
)js";

// A point of the bare canvas, away from every card and control, in the page's coordinates.
constexpr std::string_view kBareCanvasPoint = R"js(
for (let y = Math.round(innerHeight * 0.3); y < innerHeight * 0.8; y += 40) {
  for (let x = Math.round(innerWidth * 0.85); x > innerWidth * 0.3; x -= 40) {
    const top = document.elementFromPoint(x, y);
    if (top && top.classList.contains('react-flow__pane')) return {x, y};
  }
}
return null;
)js";

// The image cards on the canvas, by their name and whether their image loaded.
constexpr std::string_view kImageCards = R"js(
const cards = [...document.querySelectorAll('[aria-label="画布图片卡"]')].map((card) => {
  const image = card.querySelector('img');
  return {text: card.textContent, src: image ? image.getAttribute('src') : null,
          loaded: !!image && image.complete && image.naturalWidth > 0};
});
return cards.length > 0 && cards.every((card) => card.loaded) ? cards : null;
)js";

// Whether a toast with the text is shown.
constexpr std::string_view kToastShown = R"js(
const [text] = args;
return document.body.textContent.includes(text);
)js";

// The width and height in a PNG's header, or none when the bytes are no PNG.
std::optional<std::pair<std::uint32_t, std::uint32_t>> png_size(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
    const auto at = [&](std::size_t offset) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
        return value;
    };
    return std::pair{at(16), at(20)};
}

// The clipboard's image as xclip reads it on the private display.
std::string clipboard_png(const StudioEnvironment& world) {
    ChildProcess xclip({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"}, world.environment(),
                       world.log_folder() / "xclip.log");
    if (xclip.wait(std::chrono::seconds(10)) != 0) return {};
    return xclip.log_text();
}

// The service for one run: a balance, uploads, tasks numbered from 1 that fail while
// `failing_tasks` is not used up, then succeed, and the cover at the result host.
class GenerationService {
public:
    GenerationService(FakeHttpsService& service, int failing_tasks)
        : m_cover(text_of(make_png(96, 128))), m_failing(failing_tasks) {
        service.on("GET", "/api/v1/chat/credit", FakeReply::json(200, R"({"code":200,"msg":"ok","data":"100"})"));
        service.on("POST", "/api/file-stream-upload",
                   [this](const RecordedRequest&) { return FakeReply::uploaded(++m_uploads, "cover.png"); });
        service.on("POST", "/api/v1/jobs/createTask", [this](const RecordedRequest&) {
            const PageJson created = {
                {"code", 200}, {"msg", "success"}, {"data", {{"taskId", "task-" + std::to_string(++m_tasks)}}}};
            return FakeReply::json(200, created.dump());
        });
        service.on("GET", "/api/v1/jobs/recordInfo", [this](const RecordedRequest& request) {
            const std::string task = task_of(request.query);
            const int number = task.starts_with("task-") ? std::atoi(task.c_str() + 5) : 0;
            PageJson data = {{"taskId", task}};
            if (number <= m_failing) {
                data["state"] = "fail";
                data["failMsg"] = "内容未通过审核";
            } else {
                data["state"] = "success";
                data["resultJson"] = PageJson({{"resultUrls", {"https://img.result.test/out/cover.png"}}}).dump();
            }
            return FakeReply::json(200, PageJson({{"code", 200}, {"msg", "success"}, {"data", data}}).dump());
        });
        FakeReply cover;
        cover.content_type = "image/png";
        cover.body = m_cover;
        service.on("GET", "/out/cover.png", cover);
    }
    int tasks_created() const { return m_tasks; }
    const std::string& cover() const { return m_cover; }

private:
    static std::string task_of(const std::string& query) {
        const auto at = query.find("taskId=");
        if (at == std::string::npos) return {};
        const auto end = query.find('&', at);
        return query.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
    }

    const std::string m_cover;
    const int m_failing;
    std::atomic<int> m_uploads{0};
    std::atomic<int> m_tasks{0};
};

class CanvasCardsTest : public StudioTest {
protected:
    // A key saved and a portrait given to the starter card through the command channel, then
    // the page loaded again so that its store starts from them.
    void prepare_starter_card() {
        const PageOutcome saved = invoke("save_kie_api_key", {{"apiKey", kApiKey}});
        ASSERT_TRUE(saved.ok) << describe(saved);
        const PageJson portrait = import_generated_png(30'000, 21, 64);
        ASSERT_TRUE(portrait["ok"].get<bool>()) << portrait;
        const PageJson starter = bootstrap()["activeProject"]["generatorCards"].at(0);
        PageJson params = starter["params"];
        params["personaImagePath"] = portrait["value"];
        const PageOutcome updated = invoke("update_generator_card", {{"cardId", starter["id"]},
                                                                     {"workflowId", starter["workflowId"]},
                                                                     {"params", params},
                                                                     {"markRatiosCustomized", false}});
        ASSERT_TRUE(updated.ok) << describe(updated);
        ASSERT_EQ(page("setTimeout(() => location.reload(), 50); return true;"), true);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto ready = wait_for_desktop_page(*driver, std::chrono::seconds(20));
        ASSERT_TRUE(ready) << ready.error();
        ASSERT_TRUE(wait_in_page(*driver, kStarterCardShown, PageJson::array({kStarterTitle})).is_object())
            << "the starter card is not on the canvas after the reload";
    }

    void dispatch_from_the_card() {
        const PageJson clicked = wait_in_page(*driver, kClickButton, PageJson::array({"立即生成"}));
        ASSERT_TRUE(clicked.is_string()) << "no dispatch button on the starter card";
    }

    // The starter card run once until its result card shows the loaded cover.
    void generate_cover() {
        ASSERT_NO_FATAL_FAILURE(prepare_starter_card());
        ASSERT_NO_FATAL_FAILURE(dispatch_from_the_card());
        const auto [states, card] = watch_result_card("cover", std::chrono::seconds(25));
        ASSERT_EQ(states.empty() ? "" : states.back(), "cover") << testing::PrintToString(states) << card;
    }

    // The states the one result card showed, in order, until it shows `last` (or the wait ends),
    // and the card as it was then.
    std::pair<std::vector<std::string>, PageJson> watch_result_card(std::string_view last,
                                                                    std::chrono::seconds within) {
        std::vector<std::string> states;
        PageJson card;
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline && !HasFailure()) {
            const PageJson cards = page(kResultCards);
            if (cards.size() == 1) {
                card = cards[0];
                const std::string state = card["state"].get<std::string>();
                const bool done = state == last && (state != "cover" || card["loaded"] == true);
                if (states.empty() || states.back() != state) states.push_back(state);
                if (done) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {states, card};
    }
};

TEST_F(CanvasCardsTest, StartUpShowsTheStarterCardAndTheHeader) {
    const PageJson shown = wait_in_page(*driver, kStarterCardShown, PageJson::array({kStarterTitle}));
    ASSERT_TRUE(shown.is_object()) << "no card on the canvas holds the starter title";
    EXPECT_EQ(shown, PageJson({{"logo", true}, {"settings", true}, {"keySetup", true}}));
}

TEST_F(CanvasCardsTest, DispatchedRatioRunsThenShowsItsCoverThroughPushedUpdates) {
    GenerationService generation(service, 0);
    ASSERT_NO_FATAL_FAILURE(prepare_starter_card());
    ASSERT_NO_FATAL_FAILURE(dispatch_from_the_card());

    // The engine polls every 2.5 s, so the card is seen running before its cover arrives.
    const auto [states, card] = watch_result_card("cover", std::chrono::seconds(25));
    ASSERT_FALSE(states.empty()) << "no result card appeared";
    EXPECT_EQ(states.front(), "running") << testing::PrintToString(states);
    EXPECT_EQ(states.back(), "cover") << testing::PrintToString(states) << card;
    EXPECT_EQ(card["loaded"], true) << card;
    EXPECT_TRUE(card["src"].get<std::string>().starts_with("asset://")) << card;
    EXPECT_EQ(card["width"], 96) << card;
    EXPECT_EQ(card["height"], 128) << card;
    EXPECT_EQ(generation.tasks_created(), 1);
}

TEST_F(CanvasCardsTest, FailedRatioShowsItsFailureAndSucceedsWhenRetried) {
    GenerationService generation(service, 1);
    ASSERT_NO_FATAL_FAILURE(prepare_starter_card());
    ASSERT_NO_FATAL_FAILURE(dispatch_from_the_card());

    const auto [failing, failed] = watch_result_card("failed", std::chrono::seconds(20));
    ASSERT_EQ(failing.empty() ? "" : failing.back(), "failed") << testing::PrintToString(failing) << failed;
    EXPECT_NE(failed["text"].get<std::string>().find("内容未通过审核"), std::string::npos) << failed;

    const PageJson clicked = wait_in_page(*driver, kClickButton, PageJson::array({"重试此尺寸"}));
    ASSERT_TRUE(clicked.is_string()) << "no retry button on the failed card";
    const auto [retried, card] = watch_result_card("cover", std::chrono::seconds(20));
    ASSERT_FALSE(retried.empty()) << "the result card left the canvas";
    EXPECT_EQ(retried.back(), "cover") << testing::PrintToString(retried) << card;
    EXPECT_EQ(card["loaded"], true) << card;
    EXPECT_TRUE(card["src"].get<std::string>().starts_with("asset://")) << card;
    EXPECT_EQ(generation.tasks_created(), 2);
}

TEST_F(CanvasCardsTest, ImageDraggedInFromAnotherProgramBecomesAnImageCardOnTheCanvas) {
    const std::filesystem::path image = world.outside_folder() / "dropped photo.png";
    {
        const Bytes png = make_png(48, 48);
        std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    }
    ASSERT_TRUE(wait_in_page(*driver, kStarterCardShown, PageJson::array({kStarterTitle})).is_object());
    EXPECT_TRUE(page("return document.querySelectorAll('[aria-label=\"画布图片卡\"]').length;") == 0);
    const PageJson point = page(kBareCanvasPoint);
    ASSERT_TRUE(point.is_object()) << "no bare point on the canvas";

    ChildProcess source(
        {LUMACREST_DROP_SOURCE, std::to_string(kDropSourceX), std::to_string(kDropSourceY), image.string()},
        world.environment(), world.log_folder() / "drop_source.log");
    ASSERT_TRUE(wait_for_line(source, "ready", std::chrono::seconds(10))) << source.log_text();
    const auto window = studio_window(world);
    ASSERT_TRUE(window) << "the studio's window was not found";
    // The web view fills the window.
    ASSERT_TRUE(xdotool(world, drag_to(window->x + point["x"].get<int>(), window->y + point["y"].get<int>())));

    const PageJson cards = wait_in_page(*driver, kImageCards);
    ASSERT_TRUE(cards.is_array()) << "no loaded image card on the canvas; source: " << source.log_text();
    ASSERT_EQ(cards.size(), 1u) << cards;
    EXPECT_TRUE(cards[0]["src"].get<std::string>().starts_with("asset://")) << cards;
    EXPECT_NE(cards[0]["text"].get<std::string>().find("dropped photo"), std::string::npos) << cards;
}

TEST_F(CanvasCardsTest, CoverIsCopiedToTheClipboardAsPng) {
    GenerationService generation(service, 0);
    ASSERT_NO_FATAL_FAILURE(generate_cover());

    ASSERT_TRUE(wait_in_page(*driver, kClickButton, PageJson::array({"复制图片"})).is_string());
    ASSERT_EQ(wait_in_page(*driver, kToastShown, PageJson::array({"已复制高清封面到系统剪贴板"})), true);
    const auto copied = png_size(clipboard_png(world));
    ASSERT_TRUE(copied) << "no PNG on the clipboard";
    EXPECT_EQ(*copied, (std::pair<std::uint32_t, std::uint32_t>{96, 128}));
}

TEST_F(CanvasCardsTest, CoverIsSavedThroughTheSaveDialog) {
    GenerationService generation(service, 0);
    ASSERT_NO_FATAL_FAILURE(generate_cover());

    ASSERT_TRUE(wait_in_page(*driver, kClickButton, PageJson::array({"另存为"})).is_string());
    const std::string dialog = save_dialog(world);
    ASSERT_FALSE(dialog.empty()) << "no save dialog appeared";
    const std::filesystem::path target = world.outside_folder() / "saved cover.png";
    ASSERT_TRUE(save_dialog_to(world, dialog, target));
    ASSERT_EQ(wait_in_page(*driver, kToastShown, PageJson::array({"高清封面已另存到本地"})), true)
        << "the save was not reported";
    const auto saved = read_file_bytes(target);
    EXPECT_EQ(std::string(saved.begin(), saved.end()), generation.cover());
}

TEST_F(CanvasCardsTest, CancelledSaveDialogWritesNothingAndReportsNoSave) {
    GenerationService generation(service, 0);
    ASSERT_NO_FATAL_FAILURE(generate_cover());

    ASSERT_TRUE(wait_in_page(*driver, kClickButton, PageJson::array({"另存为"})).is_string());
    const std::string dialog = save_dialog(world);
    ASSERT_FALSE(dialog.empty()) << "no save dialog appeared";
    ASSERT_TRUE(xdotool(world, {"windowfocus", "--sync", dialog, "sleep", "0.3", "key", "Escape"}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (xdotool(world, {"search", "--onlyvisible", "--name", "."}).value_or("").find(dialog) != std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the save dialog stayed open";

    // A moment after the dialog closed, still no save is reported.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(page(kToastShown, PageJson::array({"高清封面已另存到本地"})), false);
    EXPECT_TRUE(files_below(world.outside_folder()).empty());
    // The save button works again after a cancel.
    EXPECT_TRUE(wait_in_page(*driver, kClickButton, PageJson::array({"另存为"})).is_string());
    EXPECT_FALSE(save_dialog(world).empty()) << "the save dialog did not open again after a cancel";
}

}  // namespace
}  // namespace lumacrest::test
