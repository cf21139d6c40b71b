// The page's self-update facility on its own, without a window: checks and installs run on their
// threads and answer through the main loop, which the test turns, against a loopback release feed
// and a per-user install in a temporary home.

#include "shell/update_facility.h"

#include "support/fake_https_service.h"
#include "support/file_text.h"
#include "support/minisign_signer.h"
#include "support/package_archive.h"
#include "support/release_feed.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "util/json.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <fstream>
#include <sstream>

namespace lumacrest {
namespace {

namespace fs = std::filesystem;
using test::FakeReply;
using test::file_text;
using test::release_address;

constexpr std::string_view kFeedPath = "/studio/latest.json";
constexpr std::string_view kPackagePath = "/studio/package.tar.gz";

// Gives each test an installed 0.1.2, a signed 0.2.0 on the local feed and a facility that runs as
// 0.1.2. Tests talk to the facility through check and install_offer, which wait for the answer,
// and then look at the current link and the queued events.
class UpdateFacilityTest : public ::testing::Test {
protected:
    // The facility already exists here, as a member, but it makes no request until a test calls
    // it. The install and the feed can therefore still be laid out now.
    void SetUp() override {
        // The service is on loopback, so a proxy named in the environment must not take the
        // requests.
        for (const auto& name : test::proxy_environment_names()) m_environment.unset(name);
        // This thread is the window's thread: what it hands to the loop runs at once.
        ASSERT_TRUE(g_main_context_acquire(nullptr));
        install("0.1.2");
        publish("0.2.0");
        m_facility.attach_events(m_events);
    }
    // Undoes the acquire in SetUp. GLib counts acquires per thread, so the two must stay paired or
    // the context stays owned after the test.
    void TearDown() override { g_main_context_release(nullptr); }

    fs::path root() const { return m_home / ".local/opt/lumacrest"; }

    // Lays out a version folder and points the current link at it. The link target is the bare
    // version, relative to the root, which is why current_target can be compared with "0.1.2"
    // directly. Call it once per home: making the link throws when current already exists.
    void install(std::string_view version) {
        fs::create_directories(root() / version / "bin");
        std::ofstream(root() / version / "bin" / "lumacrest-studio") << "#!/bin/sh\n";
        fs::create_directory_symlink(version, root() / "current");
    }

    // Writes the package, serves it and serves a feed that points to it. The body served and the
    // signature are both taken from the one archive file, so they match; writing the archive again
    // between the two steps could break that.
    void publish(std::string_view version) {
        const fs::path archive = m_home / "package.tar.gz";
        test::write_package_archive(archive, test::studio_package_entries(version));
        FakeReply package = test::package_reply(file_text(archive));
        // Kept for the progress test, which compares it with the announced length and with the sum
        // of the chunks.
        m_package_size = package.body.size();
        m_package = package;
        m_service.on("GET", std::string(kPackagePath), package);
        const auto feed = test::release_feed({.version = std::string(version),
                                              .package_url = release_address(kPackagePath),
                                              .signature = test::signature_setting(m_signer.sign_file(archive)),
                                              .pub_date = std::nullopt});
        m_service.on("GET", std::string(kFeedPath), FakeReply::json(200, feed.dump()));
    }

    // Also called from the initializer of m_facility, before SetUp has run. At that time the
    // executable path is only a name: the install behind it does not exist yet.
    std::shared_ptr<const Updater> updater(std::string running_version) const {
        return std::make_shared<const Updater>(UpdaterConfig{.feed_url = release_address(kFeedPath),
                                                             .public_key = m_signer.public_key_setting(),
                                                             .running_version = std::move(running_version),
                                                             .transport = m_service.network_config().transport},
                                               root() / "current" / "bin" / "lumacrest-studio");
    }

    // Starts the call and turns the loop until it is answered.
    template <typename Call>
    CommandOutcome answer_of(Call call) {
        // Filled by the responder through a reference. If the call answers at once, the loop below
        // is never turned.
        std::optional<CommandOutcome> outcome;
        call(CommandResponder("plugin:updater", [&](CommandOutcome answered) { outcome = std::move(answered); }));
        // GLib's monotonic clock counts microseconds, so this is 20,000,000 of them from now; a
        // change of the system time does not move it.
        const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
        // FALSE keeps each turn from blocking. With nothing to dispatch it sleeps one millisecond
        // and looks at the deadline again, where a blocking turn could wait forever for an answer
        // that never comes.
        while (!outcome && g_get_monotonic_time() < deadline)
            if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
        EXPECT_TRUE(outcome) << "no answer within 20 s";
        // After a timeout the caller gets an empty outcome. The failure is already recorded above,
        // and an ASSERT cannot be used in a function that returns a value.
        return outcome.value_or(CommandOutcome{});
    }

    CommandOutcome check() {
        return answer_of([&](CommandResponder responder) { m_facility.check(std::move(responder)); });
    }
    CommandOutcome install_offer(std::uint64_t rid) {
        return answer_of(
            [&](CommandResponder responder) { m_facility.download_and_install(rid, std::move(responder)); });
    }
    // Only for a check that found an update: a "null" reply has no rid, and at() throws on it.
    static std::uint64_t rid_of(const CommandOutcome& outcome) {
        return Json::parse(outcome.json).at("rid").get<std::uint64_t>();
    }
    std::string current_target() const { return fs::read_symlink(root() / "current").string(); }

    test::ScopedEnvironment m_environment;
    test::TempDir m_home;
    test::FakeHttpsService m_service;
    test::MinisignSigner m_signer;
    ShellContext m_shell;
    std::shared_ptr<EventQueue> m_events = std::make_shared<EventQueue>([] {});
    // Its initializer uses m_home, m_service, m_signer and m_shell, so it must stay declared below
    // them. Members are destroyed in reverse order, so the facility also goes before the service
    // it talks to.
    UpdateFacility m_facility{m_shell, updater("0.1.2")};
    std::size_t m_package_size = 0;
    FakeReply m_package;  // the package the feed's signature was made over
};

// Follows one update all the way: the check gives a handle, the handle starts the install, the
// link moves to the new version and the progress lies in the event queue.
TEST_F(UpdateFacilityTest, AFoundUpdateIsHeldUnderAHandleAndInstalledWithItsProgress) {
    const CommandOutcome offer = check();
    ASSERT_TRUE(offer.ok) << offer.json;
    const Json reply = Json::parse(offer.json);
    EXPECT_EQ(reply["currentVersion"], "0.1.2");
    EXPECT_EQ(reply["version"], "0.2.0");
    EXPECT_EQ(reply["body"], "修复若干问题");
    EXPECT_EQ(reply["date"], nullptr);

    const CommandOutcome installed = install_offer(rid_of(offer));
    EXPECT_EQ(installed, (CommandOutcome{true, "null"}));
    EXPECT_EQ(current_target(), "0.2.0");

    // The loop is not turned again after the answer, so all progress must be queued by the time
    // the install answers.
    const auto events = m_events->take_all();
    // One start, at least one chunk and one finish. The number of chunks is left open, as it
    // depends on how the download is split.
    ASSERT_GE(events.size(), 3u);
    std::uint64_t received = 0;
    for (const auto& event : events) {
        EXPECT_EQ(event.name, "lumacrest://update-progress");
        const Json payload = Json::parse(event.payload);
        if (payload["event"] == "Progress") received += payload["chunkLength"].get<std::uint64_t>();
    }
    // Compared as text, so the order of the keys counts too.
    EXPECT_EQ(events.front().payload, R"({"event":"Started","contentLength":)" + std::to_string(m_package_size) + "}");
    EXPECT_EQ(events.back().payload, R"({"event":"Finished"})");
    EXPECT_EQ(received, m_package_size);
}

TEST_F(UpdateFacilityTest, NoNewerVersionAnswersNullAndHoldsNothing) {
    // Runs as the very version the feed offers: an equal version is not a newer one. The install
    // on disk still says 0.1.2, which shows that the configured running version decides.
    UpdateFacility current{m_shell, updater("0.2.0")};
    EXPECT_EQ(answer_of([&](CommandResponder responder) { current.check(std::move(responder)); }),
              (CommandOutcome{true, "null"}));
    EXPECT_EQ(answer_of([&](CommandResponder responder) { current.download_and_install(1, std::move(responder)); }),
              (CommandOutcome{false, json_dump(Json("当前没有可安装的新版本"))}));
}

// Two checks of the same release give two handles, and each lives on its own: releasing the first
// must leave the second able to install.
TEST_F(UpdateFacilityTest, AReleasedOrUnknownHandleInstallsNothing) {
    const auto first = rid_of(check());
    const auto second = rid_of(check());
    EXPECT_NE(first, second);
    m_facility.release(first);
    m_facility.release(first);  // again: nothing to release, nothing happens
    for (const std::uint64_t rid : {first, second + 100}) {
        SCOPED_TRACE(rid);
        EXPECT_EQ(install_offer(rid), (CommandOutcome{false, json_dump(Json("当前没有可安装的新版本"))}));
    }
    // Looked at before the last install, which does move the link.
    EXPECT_EQ(current_target(), "0.1.2");
    EXPECT_EQ(install_offer(second), (CommandOutcome{true, "null"})) << "the later handle still holds its update";
}

TEST_F(UpdateFacilityTest, AFailedInstallAnswersItsTextAndKeepsTheUpdateForAnotherTry) {
    const auto rid = rid_of(check());
    // Swapped only after the check, so the offer is found normally and just the download fails.
    m_service.on("GET", std::string(kPackagePath), FakeReply::json(404, "gone"));
    const CommandOutcome failed = install_offer(rid);
    EXPECT_FALSE(failed.ok);
    const Json text = Json::parse(failed.json);
    ASSERT_TRUE(text.is_string()) << "a failure reaches the page as plain text: " << failed.json;
    EXPECT_NE(text.get<std::string>().find("404"), std::string::npos) << text;
    // The failed download must leave the link alone, so the installed version can still be
    // started.
    EXPECT_EQ(current_target(), "0.1.2");

    // The held offer keeps the signature it was found with, so the very same package must come back:
    // an archive written again may differ in its gzip time stamp.
    m_service.on("GET", std::string(kPackagePath), m_package);
    EXPECT_EQ(install_offer(rid), (CommandOutcome{true, "null"}));
    EXPECT_EQ(current_target(), "0.2.0");
}

// The last install uses the same handle once more, so a finished install does not drop its offer,
// and the mark of a running install must be cleared when it ends.
TEST_F(UpdateFacilityTest, ASecondInstallWhileOneRunsIsRefusedConcurrently) {
    const auto rid = rid_of(check());
    // The same archive bytes as the feed's signature covers, only served late: the first install
    // must still succeed after the wait.
    FakeReply slow;
    slow.content_type = "application/gzip";
    slow.body = file_text(m_home / "package.tar.gz");
    // Long enough that the second call arrives while the first is still waiting for its package.
    slow.delay = std::chrono::milliseconds(500);
    m_service.on("GET", std::string(kPackagePath), slow);

    // Declared here because the answer can arrive during the install_offer below, which turns the
    // same loop.
    std::optional<CommandOutcome> first;
    // Called directly, since answer_of would wait for the end of this install and the second could
    // then never overlap it.
    m_facility.download_and_install(
        rid, CommandResponder("plugin:updater", [&](CommandOutcome answered) { first = std::move(answered); }));
    EXPECT_EQ(install_offer(rid), (CommandOutcome{false, json_dump(Json(kInstallInProgressMessage))}));
    // Skipped when the first answer has already come while the second call was waiting.
    const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    while (!first && g_get_monotonic_time() < deadline)
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    EXPECT_EQ(first, (CommandOutcome{true, "null"}));
    // Once it has ended another may start.
    EXPECT_EQ(install_offer(rid), (CommandOutcome{true, "null"}));
}

}  // namespace
}  // namespace lumacrest
