#pragma once

// Each test starts the real studio (a test build, with automation) through WebKitWebDriver in a
// world of its own, waits for the desktop page and drives it with script. The fake generation
// service runs in the test process; the studio reaches it under the test host names.

#include "e2e/driver/page_calls.h"
#include "e2e/driver/studio_environment.h"
#include "e2e/driver/web_driver.h"
#include "support/fake_https_service.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>
#include <string_view>

namespace lumacrest::test {

// The studio as the driver starts it.
BrowserLaunch studio_launch();

// An object's keys in their order.
std::vector<std::string> keys_of(const PageJson& object);
std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path);
std::uint32_t crc32_of(std::span<const std::uint8_t> bytes);
// Every regular file below the folder, by path.
std::vector<std::filesystem::path> files_below(const std::filesystem::path& folder);
// Every file in the data root's managed image folders.
std::vector<std::filesystem::path> stored_images(const StudioEnvironment& world);

class StudioTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The studio the session starts; the build's own unless a test starts another copy.
    virtual BrowserLaunch launch() const { return studio_launch(); }

    // A failure of the driver or of the page's script fails the test and answers a failed
    // outcome holding null.
    PageOutcome invoke(std::string_view command, const PageJson& args = PageJson::object());
    PageJson page(std::string_view body, const PageJson& args = PageJson::array(),
                  std::chrono::milliseconds timeout = kPageScriptTimeout);

    // The start-up payload as the page gets it.
    PageJson bootstrap();
    // Builds a PNG of exactly `total` bytes in the page and imports it through the POST road:
    // {ok, value: the stored path or the failure value, crc: the CRC-32 of the bytes sent}.
    PageJson import_generated_png(std::size_t total, int seed = 1, int width = 2048);

    FakeHttpsService service;
    StudioEnvironment world;
    std::unique_ptr<WebDriver> driver;
};

}  // namespace lumacrest::test
