/*
 * Checks how a test build learns where its update feed is and which version it runs as. The feed
 * settings come as a JSON text; each refusal case spoils one fresh copy of the good text and
 * expects one exact message. The version comes from a test-version file in the resources folder,
 * which counts only when LUMACREST_TEST_BUILD is defined, so the last test has two endings and a
 * build compiles just one of them.
 */
#include "shell/test_updater.h"

#include "shell/install_paths.h"
#include "support/temp_dir.h"
#include "util/json.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace lumacrest {
namespace {

// Built anew on each call, so a case can change its copy freely. It names no time scale, and the
// reading test expects 1 for it.
Json local_feed() {
    return Json{
        {"feedUrl", "https://updates.lumacrest.test/studio/latest.json"},
        {"publicKey", "dW50cnVzdGVk"},
        {"connectTo", {"updates.lumacrest.test:443:127.0.0.1:44321"}},
        {"caFile", "/tmp/test-ca.pem"},
    };
}

TEST(TestUpdaterTest, ReadsTheLocalFeedItsKeyAndTransport) {
    const auto updater = parse_test_updater(json_dump(local_feed()));
    ASSERT_TRUE(updater.has_value()) << updater.error();
    EXPECT_EQ(updater->feed_url, "https://updates.lumacrest.test/studio/latest.json");
    EXPECT_EQ(updater->public_key, "dW50cnVzdGVk");
    EXPECT_EQ(updater->transport.connect_to, std::vector<std::string>{"updates.lumacrest.test:443:127.0.0.1:44321"});
    EXPECT_EQ(updater->transport.ca_file, std::filesystem::path("/tmp/test-ca.pem"));
    EXPECT_EQ(updater->transport.time_scale, 1u);
}

TEST(TestUpdaterTest, RefusesATextThatDoesNotFitNamingTheFirstFault) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        const char* refusal;
    };
    const Case cases[] = {
        {"no feed", [](Json& j) { j.erase("feedUrl"); }, "LUMACREST_TEST_UPDATER: missing field `feedUrl`"},
        {"key not a text", [](Json& j) { j["publicKey"] = nullptr; },
         "LUMACREST_TEST_UPDATER: `publicKey`: invalid type: null, expected a string"},
        {"connectTo not a list", [](Json& j) { j["connectTo"] = "a:443:127.0.0.1:1"; },
         "LUMACREST_TEST_UPDATER: `connectTo`: invalid type: string \"a:443:127.0.0.1:1\", expected a sequence"},
        {"no caFile", [](Json& j) { j.erase("caFile"); }, "LUMACREST_TEST_UPDATER: missing field `caFile`"},
        {"not an object", [](Json& j) { j = "feed"; },
         "LUMACREST_TEST_UPDATER: invalid type: string \"feed\", expected a map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = local_feed();
        c.change(text);
        const auto updater = parse_test_updater(json_dump(text));
        ASSERT_FALSE(updater.has_value());
        EXPECT_EQ(updater.error(), c.refusal);
    }
    EXPECT_FALSE(parse_test_updater(R"({"feedUrl":"a","feedUrl":"b"})").has_value());
}

TEST(RunningVersionTest, ATestBuildRunsAsTheVersionItsInstallNames) {
    test::TempDir resources;
    // The temporary stream closes at the end of the statement, so the text is written out before
    // running_version reads the file. Each call replaces the earlier text.
    const auto write = [&](const std::string& text) { std::ofstream(resources / "test-version") << text; };
    EXPECT_EQ(running_version("0.1.2", std::nullopt), "0.1.2");
    EXPECT_EQ(running_version("0.1.2", resources.path()), "0.1.2") << "no file, the build's own";
    write("0.1.3-e2e.1\n");
#ifdef LUMACREST_TEST_BUILD
    // The line end is dropped: the file holds 0.1.3-e2e.1 and a newline, the version has no
    // newline.
    EXPECT_EQ(running_version("0.1.2", resources.path()), "0.1.3-e2e.1");
    // A file that holds no version text is no version.
    for (const char* text : {"", "\n", "0.1.3 beta", "../0.1.3", "0.1.3\"x"}) {
        SCOPED_TRACE(text);
        write(text);
        // The text is turned down as a whole, with no attempt to use its good part: "0.1.3 beta"
        // gives 0.1.2, not 0.1.3.
        EXPECT_EQ(running_version("0.1.2", resources.path()), "0.1.2");
    }
#else
    EXPECT_EQ(running_version("0.1.2", resources.path()), "0.1.2") << "release builds never read it";
#endif
}

}  // namespace
}  // namespace lumacrest
