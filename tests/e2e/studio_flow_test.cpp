// The studio as a person uses it, through the page alone: a key saved in its dialog, a template
// picked, titles typed, two ratios dispatched to the fake service, both covers in the history, a
// card derived from a result, a cover exported through the save dialog, a result card deleted, and
// after a restart on the same data root everything as it was. The canvas is photographed in both
// themes along the way.
//
// The canvas draws only the cards in its view, and a derived card lands outside it: every look at
// the cards first fits them all into view with the dock's button, and every wait is a condition
// with a deadline wide enough for a sanitizer build on a busy machine.

#include "e2e/save_dialog.h"
#include "e2e/studio_test.h"

#include "support/image_fixtures.h"
#include "updater/base64.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iostream>
#include <set>
#include <thread>

#include <unistd.h>

namespace lumacrest::test {
namespace {

constexpr std::string_view kApiKey = "sk-e2e-flow-0123456789abcdef";
constexpr std::string_view kMainTitle = "三分钟看懂城市夜景";
constexpr std::string_view kSubTitle = "第二期";

std::string text_of(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The service for any number of tasks: each created task has an id of its own, succeeds at its
// first query and has a cover of its own at the result host.
class ManyTaskService {
public:
    explicit ManyTaskService(FakeHttpsService& service) : m_cover(text_of(make_png(120, 160))) {
        service.on("GET", "/api/v1/chat/credit", FakeReply::json(200, R"({"code":200,"msg":"ok","data":"100"})"));
        service.on("POST", "/api/file-stream-upload",
                   [this](const RecordedRequest&) { return FakeReply::uploaded(++m_uploads, "upload.png"); });
        service.on("POST", "/api/v1/jobs/createTask", [this](const RecordedRequest&) {
            const std::string id = "task-flow-" + std::to_string(++m_tasks);
            return FakeReply::json(200, PageJson{{"code", 200}, {"msg", "success"}, {"data", {{"taskId", id}}}}.dump());
        });
        service.on("GET", "/api/v1/jobs/recordInfo", [](const RecordedRequest& request) {
            const std::string id = task_id_of(request.query);
            PageJson result = {{"resultUrls", {"https://img.result.test/out/" + id + ".png"}}};
            PageJson record = {{"code", 200},
                               {"msg", "success"},
                               {"data", {{"taskId", id}, {"state", "success"}, {"resultJson", result.dump()}}}};
            return FakeReply::json(200, record.dump());
        });
        for (int n = 1; n <= 8; ++n) {
            FakeReply cover;
            cover.content_type = "image/png";
            cover.body = m_cover;
            service.on("GET", "/out/task-flow-" + std::to_string(n) + ".png", cover);
        }
    }
    int tasks() const { return m_tasks; }
    std::vector<std::uint8_t> cover_bytes() const { return {m_cover.begin(), m_cover.end()}; }

private:
    static std::string task_id_of(const std::string& query) {
        const std::string name = "taskId=";
        const std::size_t at = query.find(name);
        if (at == std::string::npos) return {};
        const std::size_t end = query.find('&', at);
        return query.substr(at + name.size(), end == std::string::npos ? std::string::npos : end - at - name.size());
    }

    const std::string m_cover;
    std::atomic<int> m_uploads{0};
    std::atomic<int> m_tasks{0};
};

// What every step below finds things with: by the texts and labels a person sees.
constexpr std::string_view kPrelude = R"js(
const all = (selector) => [...document.querySelectorAll(selector)];
const buttonWith = (text, root = document) =>
  [...root.querySelectorAll('button')].find((button) => button.textContent.trim().includes(text));
const labelled = (label) => document.querySelector(`[aria-label="${label}"]`);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const until = async (probe, what, ms = 60000) => {
  const end = Date.now() + ms;
  for (;;) {
    const value = probe();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await pause(100);
  }
};
const typeInto = (input, text) => {
  const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(input), 'value').set;
  setter.call(input, text);
  input.dispatchEvent(new Event('input', {bubbles: true}));
  input.dispatchEvent(new FocusEvent('focusout', {bubbles: true}));
};
const mainTitleInputs = () => all('input[placeholder^="输入主标题"]');
const subTitleInputs = () => all('input[placeholder^="选填副标题"]');
const resultCovers = () => all('img[alt^="封面 "]');
const shown = (image) => image.complete && image.naturalWidth > 0;
const checkedRatios = () =>
  all('[aria-label^="输出尺寸 "][aria-checked="true"]').map((chip) => chip.getAttribute('aria-label').slice(5));
// Images the cards show at once (a closed logo picker's lazy images are not among them).
const cardImages = () => all('.react-flow__node img:not([loading="lazy"])');
const viewTransform = () => document.querySelector('.react-flow__viewport')?.style.transform ?? '';
// No finite animation or transition (a theme's colours, a hover's shadow) is still running.
const atRest = () =>
  document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity);
const cardCounts = () => ({
  generators: mainTitleInputs().length,
  results: all('.pop-card-result').length,
  covers: resultCovers().filter(shown).length,
});
// Fits every card into view and waits until the cards drawn are the wanted ones, each image
// loaded, with the view still over three looks. The fit is pressed again now and then: a card
// that reached the store after a press is outside the bounds that press fitted.
const showCards = async (want, ms = 60000) => {
  const end = Date.now() + ms;
  let pressedAt = 0, last = null, still = 0;
  for (;;) {
    if (Date.now() - pressedAt > 3000) {
      (await until(() => labelled('居中适配查看全部卡片'), 'the fit button')).click();
      pressedAt = Date.now();
      still = 0;
    }
    const view = viewTransform();
    still = view === last ? still + 1 : 0;
    last = view;
    const counts = cardCounts();
    const matches = Object.keys(want).every((kind) => counts[kind] === want[kind]);
    const settled = Date.now() - pressedAt >= 1000 && still >= 3 && atRest();
    if (matches && settled && cardImages().every(shown)) return counts;
    if (Date.now() > end) {
      const waiting = cardImages().filter((image) => !shown(image)).map((image) => image.getAttribute('src'));
      throw new Error('timed out waiting for the cards ' + JSON.stringify(want) + '; drawn: ' +
                      JSON.stringify(counts) + '; images not loaded: ' + JSON.stringify(waiting));
    }
    await pause(100);
  }
};
)js";

std::string with_prelude(std::string_view body) { return std::string(kPrelude) + std::string(body); }

constexpr std::string_view kSaveKeyInDialog = R"js(
const [key] = args;
(await until(() => buttonWith('配置 Kie 算力 Key'), 'the key button')).click();
const input = await until(() => labelled('Kie.ai API Key'), 'the key dialog');
typeInto(input, key);
(await until(() => { const b = buttonWith('验证并保存 Key'); return b && !b.disabled && b; }, 'the save button')).click();
await until(() => buttonWith('换Key'), 'the credits in the header');
const closer = labelled('关闭算力Key配置窗口');
if (closer) closer.click();
await until(() => !labelled('Kie.ai API Key'), 'the key dialog to close');
return document.body.textContent.includes('Kie 积分:');
)js";

constexpr std::string_view kPickSecondTemplate = R"js(
(await until(() => buttonWith('模板库选图'), 'the template button')).click();
const tiles = await until(() => {
  const found = all('[role="dialog"] button').filter((b) => b.querySelector('img') && b.querySelector('.pop-sticker'));
  return found.length >= 2 && found;
}, 'the template tiles');
const tile = tiles[1];
const title = tile.querySelector('span.truncate').textContent.trim();
tile.click();
await until(() => !tile.isConnected, 'the picker to close');
return title;
)js";

constexpr std::string_view kFillTitlesAndRatios = R"js(
const [main, sub, wanted] = args;
typeInto(mainTitleInputs()[0], main);
typeInto(subTitleInputs()[0], sub);
for (const ratio of wanted)
  if (!checkedRatios().includes(ratio)) labelled('输出尺寸 ' + ratio).click();
await until(() => wanted.every((ratio) => checkedRatios().includes(ratio)), 'the wanted ratios');
for (const ratio of checkedRatios())
  if (!wanted.includes(ratio)) labelled('输出尺寸 ' + ratio).click();
await until(() => checkedRatios().length === wanted.length, 'only the wanted ratios');
return {main: mainTitleInputs()[0].value, sub: subTitleInputs()[0].value, ratios: checkedRatios().sort()};
)js";

// Fits the cards into view and waits for the wanted ones (arg: {generators, results, covers});
// answers the covers drawn.
constexpr std::string_view kShowCards = R"js(
const [want] = args;
try {
  await showCards(want);
} catch (failure) {
  const cards = all('.pop-card-result').map((card) => card.textContent.trim());
  const alerts = all('[role="status"], [role="alert"]').map((note) => note.textContent.trim());
  throw new Error(String(failure) + '; result cards: ' + JSON.stringify(cards) + '; notes: ' + JSON.stringify(alerts));
}
return resultCovers().map((image) => ({alt: image.alt, src: image.src.split(':')[0], width: image.naturalWidth}));
)js";

constexpr std::string_view kDispatch = R"js(
const button = await until(() => all('button.pop-cta').find((b) => !b.disabled && b.textContent.includes('立即生成')),
                           'the dispatch button');
const label = button.textContent.trim();
button.click();
await until(() => all('[role="status"]').some((note) => note.textContent.includes('提交')), 'a note on the dispatch');
return {label, notes: all('[role="status"]').map((note) => note.textContent.trim())};
)js";

constexpr std::string_view kHistoryCovers = R"js(
const tab = await until(() => all('button[aria-pressed]').find((b) => b.textContent.trim() === '历史成片'),
                        'the history tab');
if (tab.getAttribute('aria-pressed') !== 'true') tab.click();
const [count] = args;
const images = () => all('li img').filter((image) => image.closest('li').textContent.includes('·'));
await until(() => images().length === count && images().every(shown), count + ' history covers');
const texts = images().map((image) => image.closest('li').querySelector('.pop-sticker').textContent.trim());
return {titles: images().map((image) => image.alt), tags: texts.sort()};
)js";

// The new card lands beside the result, outside the view: the caller looks for it with kShowCards.
constexpr std::string_view kDerive = R"js(
(await until(() => buttonWith('作为参考图继续生成'), 'the derive button')).click();
return true;
)js";

constexpr std::string_view kDeleteOneResult = R"js(
(await until(() => labelled('移除结果卡节点'), 'the remove button')).click();
(await until(() => buttonWith('确认删除'), 'the delete dialog')).click();
await until(() => !buttonWith('确认删除'), 'the delete dialog to close');
return true;
)js";

// Switches the theme with the header's button; answers the theme the page then has.
constexpr std::string_view kToggleTheme = R"js(
const theme = () => document.documentElement.getAttribute('data-theme');
const before = theme();
(await until(() => document.querySelector('button[aria-label^="切换经典波普纸本"]'), 'the theme toggle')).click();
await until(() => theme() !== before, 'the theme to change');
return theme();
)js";

constexpr std::string_view kSnapshot = R"js(
return {
  titles: mainTitleInputs().map((input) => input.value),
  subs: subTitleInputs().map((input) => input.value),
  covers: resultCovers().filter(shown).length,
  keyed: !!buttonWith('换Key'),
  theme: document.documentElement.getAttribute('data-theme'),
  references: all('.pop-card p[title]').map((line) => line.getAttribute('title')),
};
)js";

// Asks for the cover of the first result card to be saved; the save dialog opens and the page's
// call waits for it, so the click is not awaited.
constexpr std::string_view kStartSaveAs = R"js(
const button = await until(() => all('.pop-card-result button').find((b) => b.textContent.trim() === '另存为'),
                           'the save button');
setTimeout(() => button.click(), 0);
return true;
)js";

constexpr std::string_view kWaitForNote = R"js(
const [text] = args;
await until(() => all('[role="status"]').some((note) => note.textContent.includes(text)), 'the note ' + text);
return true;
)js";

constexpr auto kWait = std::chrono::seconds(60);

bool wait_for_file(const std::filesystem::path& path) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Beside CTest's own output in the build tree, which a test run leaves in place.
std::filesystem::path screenshot_folder() {
    return std::filesystem::path(LUMACREST_BUILD_DIR) / "Testing" / "studio-flow";
}

PageJson cards(int generators, int results, int covers) {
    return {{"generators", generators}, {"results", results}, {"covers", covers}};
}

PageJson sorted(PageJson list) {
    std::sort(list.begin(), list.end());
    return list;
}

class StudioFlowTest : public StudioTest {
protected:
    // The page's own waits end within kWait; the call waits a little longer for their answer.
    PageJson step(std::string_view body, const PageJson& args = PageJson::array()) {
        return page(with_prelude(body), args, kWait + std::chrono::seconds(30));
    }

    // Fits the cards into view and waits until exactly these are drawn with their images.
    PageJson show_cards(int generators, int results, int covers) {
        return step(kShowCards, PageJson::array({cards(generators, results, covers)}));
    }

    // Waits until the store, read back through the command channel, holds what the probe wants.
    template <typename Probe>
    bool wait_for_store(Probe probe) {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (std::chrono::steady_clock::now() < deadline) {
            if (probe(bootstrap())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

    // Loads the page afresh and waits for the new one: the old page's mark is gone and the
    // shell's interface is there again.
    void reload_page() {
        ASSERT_EQ(page("window.__flowOldPage = true; setTimeout(() => location.reload(), 0); return true;"), true);
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        for (;;) {
            const auto fresh = run_in_page(*driver, "return !window.__flowOldPage && document.readyState === 'complete';",
                                           PageJson::array(), std::chrono::seconds(10));
            if (fresh && *fresh == true) break;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the page did not load again";
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const auto ready = wait_for_desktop_page(*driver, kWait);
        ASSERT_TRUE(ready) << ready.error();
    }

    // The canvas with these cards, all fitted into view, kept beside the build's test output.
    void photograph(const std::string& name, int generators, int results, int covers) {
        show_cards(generators, results, covers);
        // The driver takes the last frame drawn: let the page draw what it now holds.
        step("await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))); return true;");
        const auto taken = driver->screenshot();
        ASSERT_TRUE(taken && taken->is_string()) << (taken ? taken->dump() : taken.error());
        const auto png = decode_base64(taken->get<std::string>());
        ASSERT_TRUE(png && png->size() > 8) << "the screenshot is no Base64";
        std::filesystem::create_directories(screenshot_folder());
        const auto path = screenshot_folder() / (name + ".png");
        // Written whole, then renamed: a run beside this one may be writing the same name.
        const auto part = path.string() + "." + std::to_string(::getpid()) + ".part";
        std::ofstream(part, std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
        std::filesystem::rename(part, path);
        std::cout << "screenshot: " << path.string() << "\n";
    }

    // Ends the studio and starts it again on the same data root, home and keyring.
    void restart_studio() {
        ASSERT_TRUE(driver->stop()) << "processes of the studio outlived it";
        driver = WebDriver::start(world.environment(), world.log_folder());
        ASSERT_TRUE(driver) << "WebKitWebDriver did not start again";
        const auto session = driver->create_session(launch(), kWait);
        ASSERT_TRUE(session) << "no session with the restarted studio: " << session.error();
        const auto ready = wait_for_desktop_page(*driver, kWait);
        ASSERT_TRUE(ready) << ready.error();
    }
};

TEST_F(StudioFlowTest, AWholeSessionSurvivesARestart) {
    ManyTaskService generation(service);

    // The persona comes from the user's disk through a file dialog; the test stores one as the
    // page does and sets it on the starter card, then shows the page afresh.
    PageJson portrait = import_generated_png(30'000, 31, 64);
    ASSERT_TRUE(portrait["ok"].get<bool>()) << portrait;
    PageJson starter = bootstrap()["activeProject"]["generatorCards"].at(0);
    PageJson params = starter["params"];
    params["personaImagePath"] = portrait["value"];
    PageOutcome updated = invoke("update_generator_card", {{"cardId", starter["id"]},
                                                           {"workflowId", starter["workflowId"]},
                                                           {"params", params},
                                                           {"markRatiosCustomized", false}});
    ASSERT_TRUE(updated.ok) << describe(updated);
    ASSERT_NO_FATAL_FAILURE(reload_page());

    ASSERT_EQ(step(kSaveKeyInDialog, PageJson::array({kApiKey})), true);

    const PageJson template_title = step(kPickSecondTemplate);
    ASSERT_TRUE(template_title.is_string()) << template_title;

    const PageJson ratios = PageJson::array({"16:9", "3:4"});
    const PageJson filled = step(kFillTitlesAndRatios, PageJson::array({kMainTitle, kSubTitle, ratios}));
    ASSERT_EQ(filled["ratios"], ratios) << filled;
    ASSERT_EQ(filled["main"], kMainTitle);
    // The card's edits are saved a moment after the typing; the dispatch goes out once they are.
    ASSERT_TRUE(wait_for_store([&](const PageJson& payload) {
        const PageJson& stored = payload["activeProject"]["generatorCards"].at(0)["params"];
        return stored["mainTitle"] == kMainTitle && stored["subTitle"] == kSubTitle &&
               sorted(stored["aspectRatios"]) == ratios;
    })) << "the card's titles and ratios were not saved";

    const PageJson dispatch_label = step(kDispatch);
    ASSERT_TRUE(dispatch_label["label"].is_string()) << dispatch_label;
    std::cout << "dispatch: " << dispatch_label.dump() << "\n";
    const PageJson covers = show_cards(1, 2, 2);
    ASSERT_EQ(covers.size(), 2u) << covers << " tasks created: " << generation.tasks();
    std::set<std::string> cover_ratios;
    for (const auto& cover : covers) {
        EXPECT_EQ(cover["src"], "asset") << cover;
        cover_ratios.insert(cover["alt"].get<std::string>());
    }
    EXPECT_EQ(cover_ratios, (std::set<std::string>{"封面 16:9", "封面 3:4"}));
    EXPECT_EQ(generation.tasks(), 2);

    const PageJson history = step(kHistoryCovers, PageJson::array({2}));
    EXPECT_EQ(history["tags"].size(), 2u) << history;
    for (const auto& title : history["titles"]) EXPECT_EQ(title, kMainTitle) << history;

    ASSERT_EQ(step(kDerive), true);
    show_cards(2, 2, 2);

    // Exported through the save dialog, answered as a person would: a path typed, Enter.
    std::filesystem::create_directories(world.outside_folder());
    const auto exported = world.outside_folder() / "exported-cover.png";
    ASSERT_EQ(step(kStartSaveAs), true);
    const std::string dialog = save_dialog(world);
    ASSERT_FALSE(dialog.empty()) << "no save dialog";
    ASSERT_TRUE(save_dialog_to(world, dialog, exported));
    ASSERT_TRUE(wait_for_file(exported)) << exported;
    EXPECT_EQ(read_file_bytes(exported), generation.cover_bytes());
    EXPECT_EQ(step(kWaitForNote, PageJson::array({"高清封面已另存到本地"})), true);

    ASSERT_EQ(step(kDeleteOneResult), true);
    show_cards(2, 1, 1);

    const PageJson first_theme = step(kSnapshot)["theme"];
    ASSERT_NO_FATAL_FAILURE(photograph("canvas-" + first_theme.get<std::string>(), 2, 1, 1));
    const PageJson second_theme = step(kToggleTheme);
    ASSERT_TRUE(second_theme.is_string()) << second_theme;
    ASSERT_NE(second_theme, first_theme);
    ASSERT_NO_FATAL_FAILURE(photograph("canvas-" + second_theme.get<std::string>(), 2, 1, 1));

    // Everything is stored before the studio ends: the theme, two generator cards, one result.
    ASSERT_TRUE(wait_for_store([&](const PageJson& payload) {
        const PageJson& project = payload["activeProject"];
        return payload["settings"]["theme"] == second_theme && project["generatorCards"].size() == 2 &&
               project["resultCards"].size() == 1;
    })) << "the session was not stored";
    show_cards(2, 1, 1);
    const PageJson before = step(kSnapshot);
    ASSERT_NO_FATAL_FAILURE(restart_studio());
    show_cards(2, 1, 1);
    const PageJson after = step(kSnapshot);
    EXPECT_EQ(after, before);
    EXPECT_EQ(before["titles"].size(), 2u) << before;
    EXPECT_EQ(before["covers"], 1) << before;
    EXPECT_EQ(before["keyed"], true);
    EXPECT_EQ(before["theme"], second_theme);
    ASSERT_FALSE(before["references"].empty()) << before;
    EXPECT_EQ(before["references"][0], template_title) << before;
    const PageJson history_after = step(kHistoryCovers, PageJson::array({2}));
    EXPECT_EQ(history_after, history);
    EXPECT_EQ(generation.tasks(), 2);
}

}  // namespace
}  // namespace lumacrest::test
