/*
 * Pins the settings that build_host_configuration returns and the behaviour of
 * run_on_configuration_thread. The security policy is split into directives before it is compared,
 * so spacing does not matter but order does. The updater settings are also put to use: the key is
 * parsed, and with the placeholder feed an Updater is built from the configuration and asked to
 * check. The thread tests look at the worker from inside the work they hand over.
 */
#include "shell/host_configuration.h"

#include "shell/configuration_thread.h"
#include "support/scoped_environment.h"
#include "updater/minisign.h"
#include "updater/updater.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <sstream>
#include <thread>
#include <utility>
#include <vector>

namespace lumacrest {
namespace {

// Directive -> sources, in the order written.
std::vector<std::pair<std::string, std::vector<std::string>>> directives(std::string_view policy) {
    // A list of pairs keeps the order and any repeated directive visible; a map would fold two
    // `img-src` entries into one.
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    std::istringstream entries{std::string(policy)};
    std::string entry;
    // Splits at semicolons, then at white space: `font-src 'self' data:` becomes `font-src` with
    // two sources. A semicolon at the very end adds no entry, but a blank after it would add one
    // with an empty name.
    while (std::getline(entries, entry, ';')) {
        std::istringstream words(entry);
        std::string name;
        words >> name;
        std::vector<std::string> sources;
        for (std::string source; words >> source;) sources.push_back(source);
        out.emplace_back(name, sources);
    }
    return out;
}

TEST(ContentSecurityPolicyTest, AdmitsOnlyThePageItsImagesAndItsOwnOrigin) {
    using Sources = std::vector<std::string>;
    const std::vector<std::pair<std::string, Sources>> expected = {
        {"default-src", {"'self'"}},
        {"img-src", {"'self'", "asset:", "blob:", "data:"}},
        {"style-src", {"'self'", "'unsafe-inline'"}},
        {"font-src", {"'self'", "data:"}},
        {"connect-src", {"'self'"}},
    };
    // No script-src: scripts fall under default-src, so only the page's own files run.
    EXPECT_EQ(directives(kContentSecurityPolicy), expected);
}

TEST(HostConfigurationTest, DescribesTheStudioAndItsOneWindow) {
    const auto configuration = build_host_configuration();
    ASSERT_TRUE(configuration.has_value()) << configuration.error();
    EXPECT_EQ(configuration->product_name, "Lumacrest");
    EXPECT_EQ(configuration->version, "0.1.2");
    EXPECT_EQ(configuration->identifier, "com.lumacrest.studio");
    EXPECT_EQ(configuration->content_security_policy, kContentSecurityPolicy);

    const auto& window = configuration->window;
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.title, "Lumacrest");
    EXPECT_EQ(window.url, "index.html");
    EXPECT_EQ(std::pair(window.width, window.height), std::pair(1440, 900));
    EXPECT_EQ(std::pair(window.min_width, window.min_height), std::pair(1120, 720));
    EXPECT_TRUE(window.resizable);
    EXPECT_FALSE(window.centered);
    EXPECT_FALSE(window.fullscreen);
    EXPECT_FALSE(window.maximized);
    EXPECT_TRUE(window.decorations);
    EXPECT_TRUE(window.file_drop);

    // Asset paths begin with a slash, while `window.url` above is written without one. The
    // comparison is exact, so `index.html` would not be found.
    const auto holds = [&](std::string_view path) {
        for (const auto& entry : configuration->page_assets)
            if (entry.path == path) return true;
        return false;
    };
    EXPECT_TRUE(holds("/index.html"));
    EXPECT_TRUE(holds("/builtin/app-icon.png"));
}

TEST(HostConfigurationTest, TheUpdaterLooksForReleasesAtOneFeedSignedWithOneKey) {
    const auto configuration = build_host_configuration();
    ASSERT_TRUE(configuration.has_value()) << configuration.error();
    const auto& updater = configuration->updater;
    EXPECT_TRUE(updater.feed_url.starts_with("https://")) << updater.feed_url;
    EXPECT_TRUE(updater.feed_url.ends_with("/latest.json")) << updater.feed_url;
    EXPECT_EQ(updater.public_key.size(), 152u);
    const auto key = parse_minisign_public_key(updater.public_key);
    EXPECT_TRUE(key.has_value()) << key.error().message();
}

// The page tells a development build by this host in the failure of its update check.
TEST(HostConfigurationTest, ABuildWithThePlaceholderFeedFailsItsCheckNamingThePlaceholderHost) {
    constexpr std::string_view kPlaceholderHost = "updates.lumacrest.invalid";
    const auto configuration = build_host_configuration();
    ASSERT_TRUE(configuration.has_value()) << configuration.error();
    // Goes on only with exactly this address. A build with its own feed would ask a real server,
    // whose answer the test cannot foresee.
    if (configuration->updater.feed_url != "https://updates.lumacrest.invalid/studio/latest.json")
        GTEST_SKIP() << "this build has a release feed of its own";
    test::ScopedEnvironment environment;
    // Done before the updater is built and used, since a proxy from the environment could make the
    // failure name the proxy instead of the placeholder host.
    for (const auto& name : test::proxy_environment_names()) environment.unset(name);
    const Updater updater({.feed_url = configuration->updater.feed_url,
                           .public_key = configuration->updater.public_key,
                           .running_version = configuration->version,
                           .transport = {}},
                          "/proc/self/exe");
    // The top-level domain `.invalid` is reserved and never resolves, so the check has to fail
    // with or without a network.
    const auto offer = updater.check(NetworkSettings{ProxyMode::Direct, ""});
    ASSERT_FALSE(offer.has_value());
    EXPECT_NE(offer.error().message().find(kPlaceholderHost), std::string::npos) << offer.error().message();
}

TEST(ConfigurationThreadTest, RunsTheWorkOnAnotherThreadWithAnEightMebibyteStack) {
    std::thread::id worker;
    std::size_t stack_size = 0;
    // The work writes to locals of the test by reference, and they are read right after the call.
    // That holds only because the call does not return before the work has ended.
    const bool ran = run_on_configuration_thread([&] {
        worker = std::this_thread::get_id();
        pthread_attr_t attributes;
        // A fatal assertion leaves only the lambda, not the test. `stack_size` would then still be
        // 0 and the last check would fail as well.
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
        pthread_attr_getstacksize(&attributes, &stack_size);
        pthread_attr_destroy(&attributes);
    });
    ASSERT_TRUE(ran);
    EXPECT_NE(worker, std::this_thread::get_id());
    // 8,388,608 is 8 times 1,048,576. A larger stack passes too, as the system may round the size
    // up.
    EXPECT_GE(stack_size, 8'388'608u);
}

TEST(ConfigurationThreadTest, AnExceptionOfTheWorkStaysOnItsThread) {
    bool after = false;
    // True although the work threw: the result says that the thread ran, not that the work
    // succeeded. An exception escaping a thread's function would end the whole process, so it has
    // to be caught on that thread; the second call shows that later work still runs.
    EXPECT_TRUE(run_on_configuration_thread([] { throw std::runtime_error("bad input"); }));
    EXPECT_TRUE(run_on_configuration_thread([&] { after = true; }));
    EXPECT_TRUE(after);
}

}  // namespace
}  // namespace lumacrest
