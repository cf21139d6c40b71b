#include "e2e/studio_test.h"

#include "vault/keyring_vault.h"
#include "workspace/data_root_layout.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace lumacrest::test {

namespace {

// A studio built with the sanitizers starts several times slower.
constexpr auto kSessionTimeout = std::chrono::seconds(30);
constexpr auto kPageTimeout = std::chrono::seconds(20);

constexpr std::string_view kImportGeneratedPng = R"js(
const [total, seed, width] = args;
const bytes = window.__e2e.storedPng(total, seed, width);
const crc = window.__e2e.crc32(bytes);
try {
  const path = await window.__LUMACREST_SHELL__.invokeWithBytes('import_ad_hoc_image_bytes', {}, bytes);
  return {ok: true, value: path, crc};
} catch (failure) {
  return {ok: false, value: failure instanceof Error ? {pageError: String(failure)} : failure, crc};
}
)js";

std::string tail(const std::string& text, std::size_t length = 6000) {
    return text.size() <= length ? text : "…" + text.substr(text.size() - length);
}

// The first report of a sanitizer in the output, with what follows it.
std::optional<std::string> sanitizer_report(const std::string& log) {
    for (const std::string_view marker :
         {"WARNING: ThreadSanitizer", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: "}) {
        const std::size_t at = log.find(marker);
        if (at != std::string::npos) return log.substr(at, 6000);
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> keys_of(const PageJson& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(::crc32_z(0, bytes.data(), bytes.size()));
}

std::vector<std::filesystem::path> files_below(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::filesystem::path> stored_images(const StudioEnvironment& world) {
    std::vector<std::filesystem::path> images;
    for (const std::string_view folder : kManagedFolders)
        for (auto& file : files_below(world.data_root() / folder)) images.push_back(std::move(file));
    return images;
}

BrowserLaunch studio_launch() { return {"lumacrest-studio", LUMACREST_STUDIO_BINARY, {"--automation"}}; }

void StudioTest::SetUp() {
    // A studio started anywhere else would read and write the keyring of the person running the
    // tests: only a private session (run_on_private_display.sh, as CTest runs them) will do.
    if (!std::getenv("LUMACREST_PRIVATE_KEYRING_ROOT")) GTEST_SKIP() << "not inside a private keyring session";
    // The keyring belongs to the session the tests run in; a key an earlier test of the same run
    // stored there would reach this test's studio.
    auto keyring = KeyringVault::create(world.data_root());
    ASSERT_TRUE(keyring.has_value()) << keyring.error().message();
    const auto cleared = (*keyring)->delete_secret(kApiKeyAccount);
    ASSERT_TRUE(cleared.has_value()) << cleared.error().message();
    world.use_service(service);
    driver = WebDriver::start(world.environment(), world.log_folder());
    ASSERT_TRUE(driver) << "WebKitWebDriver did not start";
    const auto session = driver->create_session(launch(), kSessionTimeout);
    ASSERT_TRUE(session) << "no session with the studio: " << session.error();
    const auto ready = wait_for_desktop_page(*driver, kPageTimeout);
    ASSERT_TRUE(ready) << ready.error();
    const auto helpers = install_page_helpers(*driver);
    ASSERT_TRUE(helpers) << helpers.error();
}

void StudioTest::TearDown() {
    if (!driver) return;
    EXPECT_TRUE(driver->stop()) << "processes of the studio outlived the test";
    // Read once everything has ended: a studio's last words come as it goes.
    const std::string log = driver->log_text();
    // A sanitizer build of the studio may report a fault and go on running.
    const auto report = sanitizer_report(log);
    EXPECT_FALSE(report) << "the studio's sanitizer reported:\n" << report.value_or("");
    if (HasFailure()) std::cerr << "--- driver and studio output ---\n" << tail(log) << "\n---\n";
}

PageOutcome StudioTest::invoke(std::string_view command, const PageJson& args) {
    auto outcome = invoke_command(*driver, command, args);
    if (!outcome) {
        ADD_FAILURE() << command << ": " << outcome.error();
        return {};
    }
    return std::move(*outcome);
}

PageJson StudioTest::page(std::string_view body, const PageJson& args, std::chrono::milliseconds timeout) {
    auto value = run_in_page(*driver, body, args, timeout);
    if (!value) {
        ADD_FAILURE() << value.error();
        return {};
    }
    return std::move(*value);
}

PageJson StudioTest::bootstrap() {
    const PageOutcome outcome = invoke("bootstrap_studio");
    EXPECT_TRUE(outcome.ok) << describe(outcome);
    return outcome.value;
}

PageJson StudioTest::import_generated_png(std::size_t total, int seed, int width) {
    return page(kImportGeneratedPng, PageJson::array({total, seed, width}), std::chrono::seconds(40));
}

}  // namespace lumacrest::test
