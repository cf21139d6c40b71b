#include "updater/release_download.h"

#include "support/assertions.h"
#include "support/case_names.h"
#include "support/connect_proxy.h"
#include "support/fake_https_service.h"
#include "support/file_text.h"
#include "support/release_feed.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <numeric>

namespace lumacrest {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test::FakeReply;
using test::file_text;
using test::release_address;
using test::streamed_package_reply;
using test::StreamedBody;

constexpr std::string_view kFeedHost = test::kReleaseHost;
constexpr std::string_view kMirrorHost = "mirror.upload.test";
const NetworkSettings kDirect{ProxyMode::Direct, ""};

// Bytes that differ from position to position, so a reordered or dropped chunk shows.
std::string package_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + i / 251) % 256);
    return bytes;
}

std::vector<std::string> split_into(const std::string& bytes, std::size_t pieces) {
    std::vector<std::string> chunks;
    const std::size_t step = (bytes.size() + pieces - 1) / pieces;
    for (std::size_t at = 0; at < bytes.size(); at += step) chunks.push_back(bytes.substr(at, step));
    return chunks;
}

// Every progress call, in order.
struct ProgressLog {
    std::vector<std::string> events;
    std::size_t chunk_bytes = 0;

    DownloadProgress callbacks() {
        return {
            .on_started =
                [this](std::optional<std::uint64_t> total) {
                    events.push_back("started " + (total ? std::to_string(*total) : std::string("without total")));
                },
            .on_chunk =
                [this](std::size_t length) {
                    if (events.empty() || events.back() != "chunk") events.push_back("chunk");
                    chunk_bytes += length;
                },
        };
    }
};

class ReleaseDownloadTest : public ::testing::Test {
protected:
    TransportOverrides overrides(std::uint32_t time_scale = 1) const {
        return m_service.network_config(time_scale).transport;
    }

    Result<std::uint64_t> download(const std::string& url, const DownloadLimits& limits = {},
                                   std::uint32_t time_scale = 1, const NetworkSettings& settings = kDirect) {
        return download_release_package(url, m_destination, limits, settings, overrides(time_scale),
                                        m_progress.callbacks());
    }

    test::TempDir m_dir;
    std::filesystem::path m_destination = m_dir / "package.tar.gz";
    test::FakeHttpsService m_service;
    ProgressLog m_progress;
};

TEST_F(ReleaseDownloadTest, FeedTextComesFromTheHttpsAddress) {
    m_service.on("GET", "/latest.json", FakeReply::json(200, R"({"version":"0.2.0"})"));
    const auto text = fetch_release_feed(release_address("/latest.json"), kDirect, overrides());
    ASSERT_OK(text);
    EXPECT_EQ(*text, R"({"version":"0.2.0"})");
    const auto requests = m_service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].host, kFeedHost);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("User-Agent"), "Lumacrest-Desktop/0.1.2");
}

TEST_F(ReleaseDownloadTest, FeedFollowsRedirectsToHttps) {
    m_service.on("GET", "/latest.json", FakeReply::redirect(302, release_address("/moved/latest.json", kMirrorHost)));
    m_service.on("GET", "/moved/latest.json", FakeReply::json(200, "{}"));
    const auto text = fetch_release_feed(release_address("/latest.json"), kDirect, overrides());
    ASSERT_OK(text);
    EXPECT_EQ(*text, "{}");
    EXPECT_EQ(m_service.requests_to(kMirrorHost).size(), 1u);
}

struct FeedFailureCase {
    const char* name;
    std::optional<FakeReply> reply;  // none: nothing listens at the service's address
    std::string url;
    std::string message;  // the whole message, or the part after the host where it varies
    ErrorKind kind;
    std::uint32_t time_scale = 1;
};

void PrintTo(const FeedFailureCase& c, std::ostream* out) { *out << c.name; }

FakeReply delayed(milliseconds delay) {
    FakeReply reply = FakeReply::json(200, "{}");
    reply.delay = delay;
    return reply;
}

const std::vector<FeedFailureCase> kFeedFailures = {
    {"NotFound", FakeReply::json(404, "gone"), release_address("/latest.json"), "更新源 updates.kie.test 返回 HTTP 404",
     ErrorKind::Network},
    {"ServerError", FakeReply::json(500, "oops"), release_address("/latest.json"),
     "更新源 updates.kie.test 返回 HTTP 500", ErrorKind::Network},
    {"NotModifiedIsNoFeed", FakeReply::json(304, ""), release_address("/latest.json"),
     "更新源 updates.kie.test 返回 HTTP 304", ErrorKind::Network},
    {"ServiceDown", std::nullopt, release_address("/latest.json"), "无法连接更新源 updates.kie.test：",
     ErrorKind::Network},
    {"PlainHttp", FakeReply::json(200, "{}"), "http://updates.kie.test/latest.json",
     "更新源 updates.kie.test 的地址必须使用 HTTPS", ErrorKind::Validation},
    {"LargerThanOneMebibyte", FakeReply::json(200, std::string(kReleaseFeedByteCap + 1, ' ')),
     release_address("/latest.json"), "更新源 updates.kie.test 的内容超过大小上限（1048576 字节）",
     ErrorKind::Validation},
    // 30 s scaled down to 600 ms, against a reply held back for 5 s.
    {"TimedOut", delayed(seconds{5}), release_address("/latest.json"), "无法连接更新源 updates.kie.test：连接超时",
     ErrorKind::Network, 50},
};

class FeedFailureTest : public ReleaseDownloadTest, public ::testing::WithParamInterface<FeedFailureCase> {};

TEST_P(FeedFailureTest, NamesTheFeedHost) {
    const auto& c = GetParam();
    TransportOverrides transport = overrides(c.time_scale);
    if (c.reply)
        m_service.on("GET", "/latest.json", *c.reply);
    else
        transport = test::test_network_config(1, m_service.certificates().ca_file()).transport;  // port 1: refused
    const auto text = fetch_release_feed(c.url, kDirect, transport);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind(), c.kind) << text.error().debug_string();
    EXPECT_TRUE(text.error().message().starts_with(c.message)) << text.error().debug_string();
    EXPECT_NE(text.error().message().find(kFeedHost), std::string::npos);
    if (c.url.starts_with("http:")) {
        EXPECT_TRUE(m_service.requests().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Feed, FeedFailureTest, ::testing::ValuesIn(kFeedFailures), test::case_name);

TEST_F(ReleaseDownloadTest, CertificatesAreVerified) {
    m_service.on("GET", "/latest.json", FakeReply::json(200, "{}"));
    TransportOverrides untrusting = overrides();
    untrusting.ca_file.reset();  // the system store does not know the test CA
    const auto text = fetch_release_feed(release_address("/latest.json"), kDirect, untrusting);
    ASSERT_FALSE(text);
    EXPECT_TRUE(text.error().message().starts_with("无法连接更新源 updates.kie.test：")) << text.error().debug_string();
    EXPECT_TRUE(m_service.requests().empty());
}

TEST_F(ReleaseDownloadTest, PackageWithLengthReportsItsTotalBeforeTheChunks) {
    const std::string bytes = package_bytes(300'000);
    m_service.on("GET", "/lumacrest-0.2.0.tar.gz",
                 streamed_package_reply(split_into(bytes, 6), StreamedBody::Framing::ContentLength));
    const auto written = download(release_address("/lumacrest-0.2.0.tar.gz"));
    ASSERT_OK(written);
    EXPECT_EQ(*written, bytes.size());
    EXPECT_EQ(m_progress.events, (std::vector<std::string>{"started 300000", "chunk"}));
    EXPECT_EQ(m_progress.chunk_bytes, bytes.size());
    EXPECT_EQ(file_text(m_destination), bytes);
    struct stat info {};
    ASSERT_EQ(::stat(m_destination.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ReleaseDownloadTest, ChunkedPackageReportsNoTotal) {
    const std::string bytes = package_bytes(200'000);
    m_service.on("GET", "/p.tar.gz", streamed_package_reply(split_into(bytes, 5), StreamedBody::Framing::Chunked));
    const auto written = download(release_address("/p.tar.gz"));
    ASSERT_OK(written);
    EXPECT_EQ(m_progress.events, (std::vector<std::string>{"started without total", "chunk"}));
    EXPECT_EQ(m_progress.chunk_bytes, bytes.size());
    EXPECT_EQ(file_text(m_destination), bytes);
}

TEST_F(ReleaseDownloadTest, PackageRedirectToHttpsIsFollowed) {
    const std::string bytes = package_bytes(10'000);
    m_service.on("GET", "/p.tar.gz", FakeReply::redirect(302, release_address("/cdn/p.tar.gz", kMirrorHost)));
    m_service.on("GET", "/cdn/p.tar.gz", streamed_package_reply({bytes}, StreamedBody::Framing::ContentLength));
    ASSERT_OK(download(release_address("/p.tar.gz")));
    EXPECT_EQ(file_text(m_destination), bytes);
    // The redirect's own body is neither kept nor reported.
    EXPECT_EQ(m_progress.events, (std::vector<std::string>{"started 10000", "chunk"}));
    EXPECT_EQ(m_progress.chunk_bytes, bytes.size());
}

TEST_F(ReleaseDownloadTest, SizeLimitIsInclusive) {
    const std::string bytes = package_bytes(4096);
    m_service.on("GET", "/p.tar.gz", streamed_package_reply(split_into(bytes, 4), StreamedBody::Framing::Chunked));
    ASSERT_OK(download(release_address("/p.tar.gz"), {.max_bytes = 4096}));
    EXPECT_EQ(file_text(m_destination), bytes);
}

TEST_F(ReleaseDownloadTest, SlowButSteadyPackageIsNoStall) {
    FakeReply reply = streamed_package_reply(split_into(package_bytes(8000), 8), StreamedBody::Framing::Chunked);
    reply.stream->pause_between_chunks = milliseconds{50};
    m_service.on("GET", "/p.tar.gz", reply);
    // A stall of 30 s scaled to 1 s; the whole download takes longer than a pause but never stalls.
    const auto written = download(release_address("/p.tar.gz"), {.connect_timeout = seconds{300}}, 30);
    ASSERT_OK(written);
    EXPECT_EQ(*written, 8000u);
}

struct PackageFailureCase {
    const char* name;
    std::vector<std::pair<std::string, FakeReply>> replies;  // by path; the download asks for /p.tar.gz
    DownloadLimits limits;
    std::uint32_t time_scale;
    std::string message;  // the start of the message
    ErrorKind kind;
    // What the progress saw before the failure.
    std::vector<std::string> events;
};

void PrintTo(const PackageFailureCase& c, std::ostream* out) { *out << c.name; }

FakeReply cut_short(std::vector<std::string> chunks, StreamedBody::Framing framing,
                    std::optional<std::size_t> declared = std::nullopt) {
    FakeReply reply = streamed_package_reply(std::move(chunks), framing);
    reply.stream->declared_length = declared;
    reply.stream->break_after_chunks = true;
    return reply;
}

FakeReply stalling() {
    FakeReply reply =
        streamed_package_reply({std::string(1000, 'a'), std::string(1000, 'b')}, StreamedBody::Framing::Chunked);
    reply.stream->pause_between_chunks = seconds{30};  // ended early when the service stops
    return reply;
}

const DownloadLimits kDefaultLimits{};
const DownloadLimits kThousandBytes{.max_bytes = 1000};
// Only the stall is scaled down in the stall cases; connecting keeps its time.
const DownloadLimits kScaledStall{.stall_timeout = seconds{30}, .connect_timeout = seconds{600}};

const std::vector<PackageFailureCase> kPackageFailures = {
    {"NotFound",
     {{"/p.tar.gz", FakeReply::json(404, "no")}},
     kDefaultLimits,
     1,
     "更新包服务器 updates.kie.test 返回 HTTP 404",
     ErrorKind::Network,
     {}},
    {"ServerError",
     {{"/p.tar.gz", FakeReply::json(500, "no")}},
     kDefaultLimits,
     1,
     "更新包服务器 updates.kie.test 返回 HTTP 500",
     ErrorKind::Network,
     {}},
    {"RedirectToHttp",
     {{"/p.tar.gz", FakeReply::redirect(302, "http://mirror.upload.test/p.tar.gz")}},
     kDefaultLimits,
     1,
     "无法连接更新包服务器 updates.kie.test：重定向到了非 HTTPS 地址",
     ErrorKind::Network,
     {}},
    {"RedirectLoop",
     {{"/p.tar.gz", FakeReply::redirect(302, "/p.tar.gz")}},
     kDefaultLimits,
     1,
     "无法连接更新包服务器 updates.kie.test：重定向次数过多",
     ErrorKind::Network,
     {}},
    {"LargerByItsLength",
     {{"/p.tar.gz", streamed_package_reply({std::string(1001, 'x')}, StreamedBody::Framing::ContentLength)}},
     kThousandBytes,
     1,
     "更新包超过大小上限（1000 字节）",
     ErrorKind::Validation,
     {}},
    {"LargerWhileStreaming",
     {{"/p.tar.gz",
       streamed_package_reply({std::string(600, 'x'), std::string(600, 'y')}, StreamedBody::Framing::Chunked)}},
     kThousandBytes,
     1,
     "更新包超过大小上限（1000 字节）",
     ErrorKind::Validation,
     {"started without total", "chunk"}},
    {"ShorterThanItsLength",
     {{"/p.tar.gz", cut_short({std::string(700, 'x')}, StreamedBody::Framing::ContentLength, 5000)}},
     kDefaultLimits,
     1,
     "更新包不完整：只收到 700 字节，应为 5000 字节",
     ErrorKind::Network,
     {"started 5000", "chunk"}},
    {"ChunkedCutShort",
     {{"/p.tar.gz", cut_short({std::string(700, 'x')}, StreamedBody::Framing::Chunked)}},
     kDefaultLimits,
     1,
     "更新包不完整：连接提前关闭",
     ErrorKind::Network,
     {"started without total", "chunk"}},
    // 30 s scaled to 300 ms, against a server that sends one chunk and then nothing for 30 s.
    {"Stalled",
     {{"/p.tar.gz", stalling()}},
     kScaledStall,
     100,
     "更新包服务器 updates.kie.test 停止发送数据超过 300 毫秒",
     ErrorKind::Network,
     {"started without total", "chunk"}},
};

class PackageFailureTest : public ReleaseDownloadTest, public ::testing::WithParamInterface<PackageFailureCase> {};

TEST_P(PackageFailureTest, LeavesNoFile) {
    const auto& c = GetParam();
    for (const auto& [path, reply] : c.replies) m_service.on("GET", path, reply);
    const auto written = download(release_address("/p.tar.gz"), c.limits, c.time_scale);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind(), c.kind) << written.error().debug_string();
    EXPECT_TRUE(written.error().message().starts_with(c.message)) << written.error().debug_string();
    EXPECT_EQ(m_progress.events, c.events);
    EXPECT_LE(m_progress.chunk_bytes, c.limits.max_bytes);
    EXPECT_FALSE(std::filesystem::exists(m_destination));
}

INSTANTIATE_TEST_SUITE_P(Package, PackageFailureTest, ::testing::ValuesIn(kPackageFailures), test::case_name);

TEST_F(ReleaseDownloadTest, ExistingFileIsNeverOverwritten) {
    m_service.on("GET", "/p.tar.gz", FakeReply::json(200, "new"));
    { std::ofstream(m_destination) << "kept"; }
    const auto written = download(release_address("/p.tar.gz"));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind(), ErrorKind::Storage);
    EXPECT_TRUE(written.error().message().starts_with("无法写入更新包：")) << written.error().debug_string();
    EXPECT_EQ(file_text(m_destination), "kept");
    EXPECT_TRUE(m_service.requests().empty());
}

TEST_F(ReleaseDownloadTest, ThrowingProgressEndsTheDownloadCleanly) {
    m_service.on("GET", "/p.tar.gz",
                 streamed_package_reply(split_into(package_bytes(50'000), 5), StreamedBody::Framing::Chunked));
    const DownloadProgress throwing{.on_started = {},
                                    .on_chunk = [](std::size_t) { throw std::runtime_error("sink"); }};
    const auto written =
        download_release_package(release_address("/p.tar.gz"), m_destination, {}, kDirect, overrides(), throwing);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), StudioError::storage("下载更新时出现内部错误"));
    EXPECT_FALSE(std::filesystem::exists(m_destination));
}

TEST_F(ReleaseDownloadTest, PlainHttpPackageIsRefusedBeforeAnything) {
    const auto written = download("http://updates.kie.test/p.tar.gz");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message(), "更新包服务器 updates.kie.test 的地址必须使用 HTTPS");
    EXPECT_FALSE(std::filesystem::exists(m_destination));
    EXPECT_TRUE(m_service.requests().empty());
}

TEST_F(ReleaseDownloadTest, PackageGoesThroughTheUsersManualProxy) {
    m_service.on("GET", "/p.tar.gz", FakeReply::json(200, "bytes"));
    test::ConnectProxy proxy;
    const auto written = download(release_address("/p.tar.gz"), {}, 1, {ProxyMode::Manual, proxy.address()});
    ASSERT_OK(written);
    EXPECT_EQ(file_text(m_destination), "bytes");
    EXPECT_EQ(proxy.connects().size(), 1u);
}

TEST_F(ReleaseDownloadTest, ProxyFailuresNeverShowThePassword) {
    m_service.on("GET", "/latest.json", FakeReply::json(200, "{}"));
    test::ConnectProxy guarded({.user = "me", .password = "s3cret", .forward_port = std::nullopt});
    const NetworkSettings wrong{ProxyMode::Manual,
                                "http://me:wrong-s3cret@127.0.0.1:" + std::to_string(guarded.port())};
    const auto text = fetch_release_feed(release_address("/latest.json"), wrong, overrides());
    ASSERT_FALSE(text);
    EXPECT_TRUE(text.error().message().starts_with("无法连接更新源 updates.kie.test：")) << text.error().debug_string();
    EXPECT_EQ(text.error().message().find("s3cret"), std::string::npos) << text.error().debug_string();

    const auto blank = fetch_release_feed(release_address("/latest.json"), {ProxyMode::Manual, "  "}, overrides());
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error().message(), kBlankManualProxyMessage);
    EXPECT_TRUE(m_service.requests().empty());
}

}  // namespace
}  // namespace lumacrest
