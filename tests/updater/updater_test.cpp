// The self-update as the studio runs it: a release feed and its package over HTTPS on loopback,
// a per-user install in a temporary home, and signatures made for the run.

#include "updater/updater.h"

#include "support/assertions.h"
#include "support/fake_https_service.h"
#include "support/file_text.h"
#include "support/minisign_signer.h"
#include "support/package_archive.h"
#include "support/release_feed.h"
#include "updater/install_tree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace lumacrest {
namespace {

using test::FakeReply;
using test::file_text;
using test::release_address;
using test::StreamedBody;

using FeedJson = nlohmann::ordered_json;

constexpr std::string_view kFeedPath = "/studio/latest.json";
constexpr std::string_view kPackagePath = "/packages/lumacrest-studio.tar.gz";
const NetworkSettings kDirect{ProxyMode::Direct, ""};

// Every progress call, in order; chunks are counted, not listed.
struct ProgressLog {
    // A run of chunk calls is held as a single "chunk" entry, so the expected list does not depend
    // on how the transfer was cut up.
    std::vector<std::string> events;
    std::uint64_t chunk_bytes = 0;

    // The callbacks hold a pointer to this log, so the log must outlive the call that they are
    // passed to.
    UpdateProgress callbacks() {
        return {
            .started =
                [this](std::optional<std::uint64_t> total) {
                    events.push_back("started " + (total ? std::to_string(*total) : std::string("without total")));
                },
            .chunk =
                [this](std::uint64_t length) {
                    // Adds an entry only when the last one is not already "chunk". A chunk
                    // arriving after "finished" would therefore still show up as a second entry.
                    if (events.empty() || events.back() != "chunk") events.push_back("chunk");
                    chunk_bytes += length;
                },
            .finished = [this] { events.push_back("finished"); },
        };
    }
};

class UpdaterTest : public ::testing::Test {
protected:
    // Each test starts with 0.1.2 installed and a signed 0.2.0 package being served. The feed is
    // not published here; a test that calls check() does that itself.
    void SetUp() override {
        m_tree.install("0.1.2");
        publish_package("0.2.0");
    }

    // A studio of the version, started through the install's current link.
    Updater updater(std::string running_version = "0.1.2") const {
        // The updater gets the public half of m_signer and the transport of the fake service, so a
        // package passes when m_signer signed it and requests end up at m_service.
        return Updater(UpdaterConfig{.feed_url = release_address(kFeedPath),
                                     .public_key = m_signer.public_key_setting(),
                                     .running_version = std::move(running_version),
                                     .transport = m_service.network_config().transport},
                       m_tree.root() / "current" / "bin" / "lumacrest-studio");
    }

    // The package of the version as the release serves it, and its signature.
    void publish_package(std::string_view version,
                         StreamedBody::Framing framing = StreamedBody::Framing::ContentLength) {
        const auto archive = m_tree.archive_path("package-" + std::string(version) + ".tar.gz");
        test::write_package_archive(archive, test::studio_package_entries(version));
        // The signature is made over the same bytes that are served, read back from the finished
        // archive. Both members are set together, and feed() and offer_of() read m_signature when
        // called, so this has to run before them.
        m_package = file_text(archive);
        m_signature = test::signature_setting(m_signer.sign_bytes(m_package));
        serve_package(m_package, framing);
    }

    // Served in pieces of 4 KiB.
    void serve_package(const std::string& bytes, StreamedBody::Framing framing = StreamedBody::Framing::ContentLength) {
        std::vector<std::string> chunks;
        // The last piece holds what is left: 10000 bytes go out as 4096, 4096 and 1808. The
        // package thus reaches the updater as a stream and not as one block.
        for (std::size_t at = 0; at < bytes.size(); at += 4096) chunks.push_back(bytes.substr(at, 4096));
        m_service.on("GET", std::string(kPackagePath), test::streamed_package_reply(std::move(chunks), framing));
    }

    void publish_feed(const FeedJson& feed) {
        // Tests call this repeatedly for the same path and count on the latest reply being the one
        // served.
        m_service.on("GET", std::string(kFeedPath), FakeReply::json(200, feed.dump()));
    }

    // The version goes in as given, also when it differs from the one inside the package. That is
    // enough for tests which only check for an offer and never install it.
    FeedJson feed(std::string_view version) const {
        return test::release_feed(
            {.version = std::string(version), .package_url = release_address(kPackagePath), .signature = m_signature});
    }

    // Serves as the expected result of check() and as a ready offer for tests that skip the feed.
    // The notes and the date must match what test::release_feed writes, since feed() does not pass
    // them.
    UpdateOffer offer_of(std::string_view version) const {
        return UpdateOffer{.version = std::string(version),
                           .notes = "修复若干问题",
                           .date = "2025-02-01T08:00:00Z",
                           .asset_url = release_address(kPackagePath),
                           .signature = m_signature};
    }

    // Counts just the package path, so requests for the feed do not disturb the result.
    std::size_t package_requests() const {
        std::size_t count = 0;
        for (const auto& request : m_service.requests())
            if (request.path == kPackagePath) ++count;
        return count;
    }

    test::FakeHttpsService m_service;
    test::MinisignSigner m_signer;
    test::InstallTree m_tree;
    std::string m_package;
    std::string m_signature;
};

TEST_F(UpdaterTest, ANewerReleaseIsOfferedInstalledAndMadeCurrent) {
    publish_feed(feed("0.2.0"));
    const Updater studio = updater();
    auto offer = studio.check(kDirect);
    ASSERT_OK(offer);
    // check() has two layers: the result says whether the feed could be read, the optional inside
    // it whether there is something newer. Hence the double dereference below.
    ASSERT_TRUE(offer->has_value());
    EXPECT_EQ(**offer, offer_of("0.2.0"));

    ProgressLog progress;
    auto installed = studio.download_and_install(**offer, kDirect, progress.callbacks());
    ASSERT_OK(installed);
    // The answer is the folder of the new version, while the running copy was reached through
    // "current". The next two checks show that the link now points there and that the program
    // behind it starts.
    EXPECT_EQ(*installed, m_tree.root() / "0.2.0");
    EXPECT_EQ(m_tree.current_target(), "0.2.0");
    EXPECT_EQ(m_tree.run_current(), "lumacrest-studio 0.2.0\n");
    EXPECT_EQ(progress.events,
              (std::vector<std::string>{"started " + std::to_string(m_package.size()), "chunk", "finished"}));
    // The chunk lengths add up to the size of the package, which is also the total announced at
    // the start.
    EXPECT_EQ(progress.chunk_bytes, m_package.size());
    // The old version stays for going back; the downloaded package is gone.
    EXPECT_EQ(m_tree.entries(), (std::vector<std::string>{"0.1.2", "0.2.0", "current"}));
}

TEST_F(UpdaterTest, OnlyAVersionOfHigherPrecedenceIsAnOffer) {
    struct Case {
        std::string_view feed_version;
        std::string_view running_version;
        bool offered;
    };
    // A pre-release ranks below its own release but above earlier ones: 0.1.3-rc.1 is offered to
    // 0.1.2, and 0.1.2-rc.1 is not. The pair 0.10.0 and 0.9.9 would come out wrong if the numbers
    // were compared as text.
    const Case cases[] = {
        {"0.1.2", "0.1.2", false},         {"0.1.1", "0.1.2", false},      {"v0.1.2", "0.1.2", false},
        {"0.1.2+build.7", "0.1.2", false}, {"0.1.2-rc.1", "0.1.2", false}, {"0.1.3-rc.1", "0.1.2", true},
        {"0.1.2", "0.1.2-rc.1", true},     {"0.10.0", "0.9.9", true},      {"v1.0.0", "0.1.2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.feed_version) + " against " + std::string(c.running_version));
        publish_feed(feed(c.feed_version));
        auto offer = updater(std::string(c.running_version)).check(kDirect);
        // Having nothing to offer is a success with an empty optional, not an error, so this must
        // hold for the cases without an offer too.
        ASSERT_OK(offer);
        EXPECT_EQ(offer->has_value(), c.offered);
    }
}

TEST_F(UpdaterTest, AFailedCheckNamesTheFeedHost) {
    struct Case {
        const char* name;
        // Edits a feed that is otherwise valid, so the one change is what the expected message is
        // about.
        std::function<void(FeedJson&)> change;
        std::string_view message;
    };
    const Case cases[] = {
        {"no package for this platform",
         [](FeedJson& f) {
             // Moves the package entry under another platform name. The feed stays well formed and
             // still lists a package, but none for linux-x86_64.
             f["platforms"] = FeedJson{{"darwin-aarch64", f["platforms"]["linux-x86_64"]}};
         },
         "更新源 updates.kie.test 没有适用于 linux-x86_64 的更新包"},
        {"not a feed", [](FeedJson& f) { f = FeedJson::array(); },
         "更新源 updates.kie.test 内容无效：invalid type: sequence, expected a map"},
        {"no version", [](FeedJson& f) { f.erase("version"); },
         "更新源 updates.kie.test 内容无效：missing field `version`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedJson text = feed("0.2.0");
        c.change(text);
        publish_feed(text);
        auto offer = updater().check(kDirect);
        ASSERT_FALSE(offer.has_value());
        EXPECT_EQ(offer.error().message(), c.message);
    }
    m_service.on("GET", std::string(kFeedPath), FakeReply::json(200, "{not json"));
    auto unreadable = updater().check(kDirect);
    ASSERT_FALSE(unreadable.has_value());
    // Only the start is compared here, since the rest describes where parsing stopped.
    EXPECT_TRUE(unreadable.error().message().starts_with("更新源 updates.kie.test 内容无效："))
        << unreadable.error().message();
    m_service.on("GET", std::string(kFeedPath), FakeReply::json(503, "busy"));
    auto refused = updater().check(kDirect);
    ASSERT_FALSE(refused.has_value());
    // The status decides: the body "busy" is not part of the message, and the whole text is
    // compared to show that.
    EXPECT_EQ(refused.error().message(), "更新源 updates.kie.test 返回 HTTP 503");
}

TEST_F(UpdaterTest, APackageThatFailsItsSignatureLeavesTheInstallAsItWas) {
    struct Case {
        const char* name;
        // Gets both halves of the pair and spoils one of them. The first case changes the bytes
        // and keeps the signature; the second keeps the bytes and replaces the signature.
        std::function<void(std::string& package, UpdateOffer& offer)> spoil;
        std::string_view message;
    };
    const Case cases[] = {
        {"a flipped bit in the package",
         [](std::string& package, UpdateOffer&) { package[package.size() / 2] ^= 0x01; }, kSignatureMismatchMessage},
        {"signed by another key",
         [](std::string& package, UpdateOffer& offer) {
             // This signature does fit the bytes, but it was made with a key of another id. The
             // message therefore names that id instead of reporting a mismatch.
             const test::MinisignSigner other(test::key_id_from_number(0x1122334455667788));
             offer.signature = test::signature_setting(other.sign_bytes(package));
         },
         "更新包签名的密钥（1122334455667788）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, so that the next case starts again from the intact package.
        std::string package = m_package;
        UpdateOffer offer = offer_of("0.2.0");
        c.spoil(package, offer);
        // Serves the bytes without signing them. Going through publish_package would make a fresh
        // signature for the fixture, and the offer has to keep the one it was given.
        serve_package(package);
        ProgressLog progress;
        auto installed = updater().download_and_install(offer, kDirect, progress.callbacks());
        ASSERT_FALSE(installed.has_value());
        EXPECT_TRUE(installed.error().message().starts_with(c.message)) << installed.error().message();
        EXPECT_EQ(progress.events.back(), "finished") << "the whole package arrived before it was judged";
        EXPECT_EQ(m_tree.current_target(), "0.1.2");
        // Neither a 0.2.0 folder nor a leftover of the download may remain beside the old version.
        EXPECT_EQ(m_tree.entries(), (std::vector<std::string>{"0.1.2", "current"}));
    }
}

TEST_F(UpdaterTest, APackageWithoutALengthReportsProgressWithoutATotal) {
    // These are the same bytes that SetUp signed, so the signature still fits; only the framing
    // changes. Chunked transfer announces no length, so the started callback gets an empty
    // optional.
    serve_package(m_package, StreamedBody::Framing::Chunked);
    ProgressLog progress;
    ASSERT_OK(updater().download_and_install(offer_of("0.2.0"), kDirect, progress.callbacks()));
    EXPECT_EQ(progress.events, (std::vector<std::string>{"started without total", "chunk", "finished"}));
    EXPECT_EQ(progress.chunk_bytes, m_package.size());
    EXPECT_EQ(m_tree.current_target(), "0.2.0");
}

TEST_F(UpdaterTest, ACopyThatCannotBeUpdatedRefusesBeforeAnyDownload) {
    struct Case {
        const char* name;
        std::function<std::filesystem::path(test::InstallTree&)> prepare;  // answers the running executable
        std::string_view message;
        bool mode_binds = false;  // the case relies on file modes, which do not bind root
    };
    const Case cases[] = {
        {"a build tree",
         [](test::InstallTree& tree) {
             // The executable lies in the same home but outside the install root, so its path is
             // not of the form root/current/bin.
             const auto build = tree.home() / "build" / "bin";
             std::filesystem::create_directories(build);
             // The stream is a temporary and closes at the end of the statement, so the file is
             // complete before its path is returned.
             std::ofstream(build / "lumacrest-studio") << "#!/bin/sh\n";
             return build / "lumacrest-studio";
         },
         kNotPerUserInstallMessage},
        {"an install root it cannot write",
         [](test::InstallTree& tree) {
             ::chmod(tree.root().c_str(), 0555);
             return tree.root() / "current" / "bin" / "lumacrest-studio";
         },
         kUnwritableInstallPrefix, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root may write into a folder of mode 0555, so the refusal could not happen and the case
        // is left out when the tests run as root.
        if (c.mode_binds && ::geteuid() == 0) continue;
        // A separate tree for each case, because prepare changes its modes or adds files. The
        // fixture's m_tree is used only for the updater's configuration.
        test::InstallTree tree;
        tree.install("0.1.2");
        const Updater studio(updater().config(), c.prepare(tree));
        // The offer is a good one with a matching signature, so a refusal can only come from the
        // install. The temporary log lives until the call returns. The mode is put back before the
        // assertions, because a failing one leaves the test at once and the tree could not be
        // cleared away.
        auto installed = studio.download_and_install(offer_of("0.2.0"), kDirect, ProgressLog().callbacks());
        ::chmod(tree.root().c_str(), 0755);
        ASSERT_FALSE(installed.has_value());
        EXPECT_TRUE(installed.error().message().starts_with(c.message)) << installed.error().message();
        // The service is shared by the cases, so this count runs over all of them and has to stay
        // at zero throughout.
        EXPECT_EQ(package_requests(), 0u);
        EXPECT_EQ(tree.current_target(), "0.1.2");
    }
}

}  // namespace
}  // namespace lumacrest
