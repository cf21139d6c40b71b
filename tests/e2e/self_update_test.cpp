// The self-update from end to end: the studio installed for a user finds a newer release on a
// release feed, downloads and verifies it, installs it beside itself and restarts as the new
// version, in the same process, with its window, its page and its data root.
//
// The newer release is this same build, installed as a package whose resource folder names a
// higher version in the file that test builds read (shell/install_paths.h). The feed and its
// packages are served by the fake HTTPS service; the studio is pointed at them through the
// test-build variable LUMACREST_TEST_UPDATER.

#include "e2e/studio_test.h"

#include "support/file_text.h"
#include "support/minisign_signer.h"
#include "support/release_feed.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <thread>

namespace lumacrest::test {
namespace {

constexpr std::string_view kInstalledVersion = "0.1.2";
constexpr std::string_view kNewVersion = "0.1.3";
constexpr std::string_view kFeedPath = "/studio/latest.json";
constexpr std::string_view kPackagePath = "/studio/lumacrest-studio-0.1.3-linux-x86_64.tar.gz";
constexpr auto kInstallTimeout = std::chrono::seconds(90);
constexpr auto kRestartTimeout = std::chrono::seconds(40);

using Clock = std::chrono::steady_clock;

std::optional<std::filesystem::path> executable_of(pid_t pid) {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec) return std::nullopt;
    return path;
}

std::optional<std::string> environment_of(pid_t pid, std::string_view name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    const std::string prefix = std::string(name) + "=";
    for (std::string entry; std::getline(in, entry, '\0');)
        if (entry.starts_with(prefix)) return entry.substr(prefix.size());
    return std::nullopt;
}

// Runs a program to its end within the time; its exit status, or none when it did not end.
std::optional<int> run_to_end(const std::vector<std::string>& argv, const StudioEnvironment& world,
                              const std::string& log_name, std::chrono::milliseconds within) {
    ChildProcess process(argv, world.environment(), world.log_folder() / log_name);
    auto status = process.wait(within);
    if (!status) process.stop();
    return status;
}

template <typename Probe>
bool wait_until(Probe probe, std::chrono::milliseconds within) {
    const auto deadline = Clock::now() + within;
    while (Clock::now() < deadline) {
        if (probe()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return probe();
}

class SelfUpdateTest : public StudioTest {
protected:
    void SetUp() override {
        if (!std::getenv("LUMACREST_PRIVATE_KEYRING_ROOT")) {
            GTEST_SKIP() << "not inside a private keyring session";
        }
        ASSERT_NO_FATAL_FAILURE(install_this_build());
        ASSERT_NO_FATAL_FAILURE(publish_newer_release());
        StudioTest::SetUp();
    }

    void TearDown() override {
        if (attached) {
            EXPECT_TRUE(attached->stop()) << "the second driver outlived the test";
        }
        StudioTest::TearDown();
    }

    BrowserLaunch launch() const override {
        return {"lumacrest-studio", install_root() / "current" / "bin" / "lumacrest-studio", {"--automation"}};
    }

    std::filesystem::path install_root() const { return world.home() / ".local" / "opt" / "lumacrest"; }

    // The build as a user installs it: scripts/install into the test's home.
    void install_this_build() {
        const auto status =
            run_to_end({std::string(LUMACREST_SOURCE_DIR) + "/scripts/install", "--build-dir", LUMACREST_BUILD_DIR},
                       world, "install.log", std::chrono::seconds(60));
        ASSERT_EQ(status, 0) << file_text(world.log_folder() / "install.log");
        ASSERT_EQ(std::filesystem::read_symlink(install_root() / "current"), kInstalledVersion);
    }

    // The installed tree as a release package of the next version, signed, and the feed naming it.
    void publish_newer_release() {
        const auto extra = world.outside_folder() / "package-extra";
        std::filesystem::create_directories(extra / "share" / "lumacrest-studio");
        std::ofstream(extra / "share" / "lumacrest-studio" / "test-version") << kNewVersion << "\n";

        const auto package = world.outside_folder() / "package.tar.gz";
        const auto installed = install_root() / kInstalledVersion;
        const auto status =
            run_to_end({"tar", "--use-compress-program=gzip -1", "-cf", package.string(), "-C", installed.string(),
                        "bin", "share", "-C", extra.string(), "share/lumacrest-studio/test-version"},
                       world, "tar.log", std::chrono::seconds(60));
        ASSERT_EQ(status, 0) << file_text(world.log_folder() / "tar.log");

        FakeReply archive = package_reply(file_text(package));
        package_size = archive.body.size();
        service.on("GET", std::string(kPackagePath), std::move(archive));
        const auto feed = release_feed({.version = std::string(kNewVersion),
                                        .package_url = release_address(kPackagePath),
                                        .signature = signature_setting(signer.sign_file(package)),
                                        .notes = "更稳定的自动更新"});
        service.on("GET", std::string(kFeedPath), FakeReply::json(200, feed.dump()));

        const nlohmann::ordered_json updater = {
            {"feedUrl", release_address(kFeedPath)},
            {"publicKey", signer.public_key_setting()},
            {"connectTo", service.network_config().transport.connect_to},
            {"caFile", service.certificates().ca_file().string()},
        };
        world.environment().set("LUMACREST_TEST_UPDATER", updater.dump());
    }

    // The studio's process among the driver's children: the one running from the install.
    std::optional<pid_t> studio_pid() const {
        for (const pid_t pid : process_tree(driver->pid()))
            if (const auto exe = executable_of(pid); exe && exe->filename() == "lumacrest-studio") return pid;
        return std::nullopt;
    }

    bool studio_window_shows(pid_t pid) {
        const auto log = "xdotool-" + std::to_string(++m_xdotool_runs) + ".log";
        const auto status = run_to_end(
            {LUMACREST_XDOTOOL, "search", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^Lumacrest$"},
            world, log, std::chrono::seconds(10));
        return status == 0 && !file_text(world.log_folder() / log).empty();
    }

    MinisignSigner signer;
    std::size_t package_size = 0;
    std::unique_ptr<WebDriver> attached;

private:
    int m_xdotool_runs = 0;
};

constexpr std::string_view kListenToProgress = R"js(
await window.__e2e.listen('lumacrest://update-progress');
return true;
)js";

constexpr std::string_view kProgressSoFar = R"js(
return window.__e2e.events.filter((e) => e.name === 'lumacrest://update-progress')
  .map((e) => e.received[0].payload);
)js";

TEST_F(SelfUpdateTest, AnInstalledStudioUpdatesItselfAndComesBackAsTheNewVersion) {
    const auto pid = studio_pid();
    ASSERT_TRUE(pid) << "no studio among the driver's processes";
    ASSERT_EQ(executable_of(*pid), install_root() / kInstalledVersion / "bin" / "lumacrest-studio");
    const auto inspector = environment_of(*pid, "WEBKIT_INSPECTOR_SERVER");
    ASSERT_TRUE(inspector) << "the driver gave the studio no automation address";

    PageOutcome version = invoke("plugin:app|version");
    ASSERT_TRUE(version.ok) << describe(version);
    EXPECT_EQ(version.value, kInstalledVersion);
    ASSERT_EQ(page(kListenToProgress), true);

    PageOutcome offer = invoke("plugin:updater|check");
    ASSERT_TRUE(offer.ok) << describe(offer);
    ASSERT_TRUE(offer.value.is_object()) << offer.value;
    EXPECT_EQ(keys_of(offer.value), (std::vector<std::string>{"rid", "currentVersion", "version", "body", "date"}));
    EXPECT_EQ(offer.value["currentVersion"], kInstalledVersion);
    EXPECT_EQ(offer.value["version"], kNewVersion);
    EXPECT_EQ(offer.value["body"], "更稳定的自动更新");
    EXPECT_EQ(offer.value["date"], "2025-02-01T08:00:00Z");

    const auto installed =
        invoke_command(*driver, "plugin:updater|download_and_install", {{"rid", offer.value["rid"]}}, kInstallTimeout);
    ASSERT_TRUE(installed) << installed.error();
    ASSERT_TRUE(installed->ok) << describe(*installed);
    EXPECT_EQ(installed->value, nullptr);

    // Events reach the page in the order they were pushed; the last may still be on its way.
    PageJson progress;
    wait_until(
        [&] {
            progress = page(kProgressSoFar);
            return progress.is_array() && !progress.empty() && progress.back().value("event", "") == "Finished";
        },
        std::chrono::seconds(5));
    ASSERT_TRUE(progress.is_array() && progress.size() >= 3) << progress;
    EXPECT_EQ(progress.front(), PageJson({{"event", "Started"}, {"contentLength", package_size}}));
    EXPECT_EQ(progress.back(), PageJson({{"event", "Finished"}}));
    std::size_t received = 0;
    for (std::size_t i = 1; i + 1 < progress.size(); ++i) {
        EXPECT_EQ(progress[i].value("event", ""), "Progress") << progress[i];
        received += progress[i].value("chunkLength", std::size_t{0});
    }
    EXPECT_EQ(received, package_size);

    // The new version beside the old one, current naming it, and nothing else left in the root.
    EXPECT_EQ(std::filesystem::read_symlink(install_root() / "current"), kNewVersion);
    EXPECT_EQ(file_text(install_root() / kNewVersion / "share" / "lumacrest-studio" / "test-version"),
              std::string(kNewVersion) + "\n");
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(install_root()))
        entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"0.1.2", "0.1.3", "current"}));

    // The answer may be lost with the page that asked; the process is what tells.
    (void)invoke_command(*driver, "plugin:process|restart", PageJson::object(), std::chrono::seconds(5));
    const auto new_executable = install_root() / kNewVersion / "bin" / "lumacrest-studio";
    ASSERT_TRUE(wait_until([&] { return executable_of(*pid) == new_executable; }, kRestartTimeout))
        << "the studio did not become the new version; it runs " << executable_of(*pid).value_or("nothing");
    EXPECT_TRUE(wait_until([&] { return studio_window_shows(*pid); }, kRestartTimeout))
        << "the restarted studio shows no window";

    // The restarted studio offers automation where the first did; a second driver reaches its page.
    attached = WebDriver::start_for_running_browser(world.environment(), world.log_folder(), *inspector);
    ASSERT_TRUE(attached) << "no driver for the restarted studio";
    DriverResult session;
    wait_until(
        [&] {
            session = attached->attach_session("lumacrest-studio", std::chrono::seconds(5));
            return session.has_value();
        },
        kRestartTimeout);
    ASSERT_TRUE(session) << "no session with the restarted studio: " << session.error();
    const auto ready = wait_for_desktop_page(*attached, std::chrono::seconds(30));
    ASSERT_TRUE(ready) << ready.error();
    const auto new_version = invoke_command(*attached, "plugin:app|version");
    ASSERT_TRUE(new_version) << new_version.error();
    EXPECT_EQ(new_version->value, kNewVersion);
    // It opened its data root again, so the first process's lock went with it.
    const auto payload = invoke_command(*attached, "bootstrap_studio");
    ASSERT_TRUE(payload) << payload.error();
    EXPECT_TRUE(payload->ok) << describe(*payload);
}

}  // namespace
}  // namespace lumacrest::test
