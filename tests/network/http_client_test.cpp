#include "network/http_client.h"

#include "support/assertions.h"
#include "support/fake_https_service.h"
#include "support/test_ca.h"

#include <gtest/gtest.h>

#include <chrono>

namespace lumacrest {
namespace {

using test::FakeReply;
using test::RecordedRequest;
using test::StreamedBody;

const NetworkSettings kDirect{ProxyMode::Direct, ""};

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

HttpRequest get(std::string url, std::optional<std::string> token = std::nullopt) {
    HttpRequest request;
    request.url = std::move(url);
    request.bearer_token = std::move(token);
    return request;
}

HttpRequest post_json(std::string url, std::string json) {
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = std::move(url);
    request.bearer_token = "key-1";
    request.body = ContentBody{"application/json", bytes_of(json)};
    return request;
}

class HttpClientTest : public ::testing::Test {
protected:
    KieHttpClient client(std::uint32_t total_seconds = 5, std::uint32_t time_scale = 1) {
        auto built = build_kie_http_client(kDirect, total_seconds, m_service.network_config(time_scale));
        EXPECT_TRUE(built) << built.error().debug_string();
        return std::move(*built);
    }

    HttpOutcome send(const HttpRequest& request, const BodyPolicy& policy = {}) {
        return client().send(request, policy);
    }

    test::FakeHttpsService m_service;
};

TEST_F(HttpClientTest, SendsTheFixedUserAgentAndTheBearer) {
    m_service.on("GET", "/api/v1/chat/credit", FakeReply::json(200, R"({"code":200,"data":5})"));
    const auto reply = send(get("https://api.kie.test/api/v1/chat/credit?x=1", "key-1"));
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(text_of(reply->body), R"({"code":200,"data":5})");
    const auto requests = m_service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].host, "api.kie.test");
    EXPECT_EQ(requests[0].query, "x=1");
    EXPECT_EQ(requests[0].header("User-Agent"), "Lumacrest-Desktop/0.1.2");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer key-1");
}

TEST_F(HttpClientTest, AnyStatusIsAReply) {
    m_service.on("GET", "/busy", FakeReply::json(503, "busy"));
    m_service.on("GET", "/moved-nowhere", FakeReply::json(302, "no location"));
    const auto busy = send(get("https://api.kie.test/busy"));
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->status, 503);
    EXPECT_EQ(text_of(busy->body), "busy");
    // A redirect status without a Location is an answer of its own.
    const auto moved = send(get("https://api.kie.test/moved-nowhere"));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, 302);
    EXPECT_EQ(text_of(moved->body), "no location");
}

TEST_F(HttpClientTest, PostsJsonAndMultipartBodies) {
    m_service.on("POST", "/create", FakeReply::json(200, "{}"));
    ASSERT_TRUE(send(post_json("https://api.kie.test/create", R"({"model":"m"})")));

    HttpRequest upload;
    upload.method = HttpMethod::Post;
    upload.url = "https://upload.kie.test/create";
    MultipartForm form;
    form.parts.push_back(FormText{"uploadPath", "images/lumacrest-inputs"});
    form.parts.push_back(FormText{"fileName", "a1.png"});
    form.parts.push_back(FormFile{"file", "a1.png", "image/png", Bytes{0x89, 'P', 'N', 'G', 0, 1}});
    upload.body = std::move(form);
    ASSERT_TRUE(send(upload));

    const auto requests = m_service.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].body, R"({"model":"m"})");
    EXPECT_EQ(requests[0].header("Expect"), std::nullopt);
    ASSERT_EQ(requests[1].form_parts.size(), 3u);
    for (const auto& part : requests[1].form_parts) {
        if (part.name == "file") {
            EXPECT_EQ(part.file_name, "a1.png");
            EXPECT_EQ(part.content_type, "image/png");
            EXPECT_EQ(part.content, std::string("\x89PNG\0\1", 6));
        } else {
            EXPECT_EQ(part.content, part.name == "fileName" ? "a1.png" : "images/lumacrest-inputs");
        }
    }
}

TEST_F(HttpClientTest, UnsendableRequestsAreRefusedBeforeAnyConnection) {
    HttpRequest bad_token = get("https://api.kie.test/x", "key\r\nX-Injected: 1");
    HttpRequest bad_json_type = post_json("https://api.kie.test/x", "{}");
    std::get<ContentBody>(bad_json_type.body).content_type = "application/json\r\nX: 1";
    HttpRequest bad_file_type;
    bad_file_type.method = HttpMethod::Post;
    bad_file_type.url = "https://upload.kie.test/x";
    bad_file_type.body = MultipartForm{{FormFile{"file", "a.png", "image/ png", Bytes{1}}}};
    struct Case {
        const char* name;
        HttpRequest request;
        const char* text;
    };
    const Case cases[] = {
        {"ControlCharacterInToken", bad_token, "bearer token holds a control character"},
        {"BadContentType", bad_json_type, "invalid MIME type: application/json\r\nX: 1"},
        {"BadFileMimeType", bad_file_type, "invalid MIME type: image/ png"},
        {"UnparsableUrl", get("https://api.kie.test:99999/x"),
         "Port number was not a decimal number between 0 and 65535"},
    };
    for (const auto& c : cases) {
        const auto reply = send(c.request);
        ASSERT_FALSE(reply) << c.name;
        EXPECT_EQ(reply.error().kind, HttpFailureKind::InvalidRequest) << c.name;
        EXPECT_EQ(reply.error().text, c.text) << c.name;
    }
    EXPECT_TRUE(m_service.requests().empty());
}

TEST_F(HttpClientTest, BodyPolicySeesTheFinalStatusBeforeAnyByte) {
    m_service.on("GET", "/start", FakeReply::redirect(302, "/final"));
    m_service.on("GET", "/final", FakeReply::json(401, "denied"));
    std::vector<std::uint16_t> asked;
    BodyPolicy policy;
    policy.read_body = [&](std::uint16_t status) {
        asked.push_back(status);
        return false;
    };
    const auto reply = send(get("https://api.kie.test/start"), policy);
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(reply->status, 401);
    EXPECT_TRUE(reply->body.empty());
    EXPECT_EQ(asked, std::vector<std::uint16_t>{401});
}

// ---- Redirects ----

// A chain /hop1 -> /hop2 -> ... -> /hopN -> /final on the API host.
void register_chain(test::FakeHttpsService& service, int redirects) {
    for (int i = 1; i <= redirects; ++i)
        service.on("GET", "/hop" + std::to_string(i),
                   FakeReply::redirect(302, i == redirects ? "/final" : "/hop" + std::to_string(i + 1)));
    service.on("GET", "/final", FakeReply::json(200, "arrived"));
}

TEST_F(HttpClientTest, FollowsThreeRedirectsAndRefusesTheFourth) {
    register_chain(m_service, 3);
    const auto three = send(get("https://api.kie.test/hop1"));
    ASSERT_TRUE(three) << three.error().text;
    EXPECT_EQ(text_of(three->body), "arrived");
    EXPECT_EQ(m_service.requests().size(), 4u);
}

TEST_F(HttpClientTest, FourthRedirectIsRefusedEvenWhenAllowed) {
    register_chain(m_service, 4);
    const auto four = send(get("https://api.kie.test/hop1"));
    ASSERT_FALSE(four);
    EXPECT_EQ(four.error().kind, HttpFailureKind::Transport);
    EXPECT_EQ(four.error().text, "重定向次数过多");
    const auto requests = m_service.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests.back().path, "/hop4");
}

TEST_F(HttpClientTest, RefusedRedirectTargetsReceiveNothing) {
    struct Case {
        const char* location;
        const char* refused_host;
        const char* reason;
    };
    const Case cases[] = {
        {"https://evil.test/steal", "evil.test",
         "网络请求失败：出站安全白名单拦截：域名 evil.test 不在 Kie.ai 官方白名单内"},
        {"//evil.test/steal", "evil.test", "网络请求失败：出站安全白名单拦截：域名 evil.test 不在 Kie.ai 官方白名单内"},
        {"http://img.result.test/a.png", "img.result.test",
         "网络请求失败：出站安全白名单拦截：仅允许 HTTPS 协议（收到 http）"},
        {"https://img.result.test:8443/a.png", "img.result.test",
         "网络请求失败：出站安全白名单拦截：不允许非标准端口 8443"},
        {"https://user:pw@img.result.test/a.png", "img.result.test",
         "网络请求失败：出站安全白名单拦截：URL 不允许携带凭据信息"},
        {"https://127.0.0.1/a.png", "127.0.0.1", "网络请求失败：出站安全白名单拦截：禁止访问 IP 或本地地址 127.0.0.1"},
        {"https://2130706433/a.png", "127.0.0.1", "网络请求失败：出站安全白名单拦截：禁止访问 IP 或本地地址 127.0.0.1"},
        {"https://localhost/a.png", "localhost", "网络请求失败：出站安全白名单拦截：禁止访问 IP 或本地地址 localhost"},
        {"https://a b/", "a b", "Bad hostname"},
    };
    m_service.on("GET", "/steal", FakeReply::json(200, "stolen"));
    m_service.on("GET", "/a.png", FakeReply::json(200, "image"));
    for (const auto& c : cases) {
        m_service.on("GET", "/start", FakeReply::redirect(302, c.location));
        const auto reply = send(get("https://api.kie.test/start", "key-1"));
        ASSERT_FALSE(reply) << c.location;
        EXPECT_EQ(reply.error().kind, HttpFailureKind::Transport) << c.location;
        EXPECT_EQ(reply.error().text, c.reason) << c.location;
        EXPECT_TRUE(m_service.requests_to(c.refused_host).empty()) << c.location;
    }
    EXPECT_EQ(m_service.requests().size(), std::size(cases));
}

TEST_F(HttpClientTest, RedirectMethodRules) {
    struct Case {
        int status;
        const char* method_after;
        bool keeps_body;
    };
    const Case cases[] = {
        {301, "GET", false}, {302, "GET", false}, {303, "GET", false}, {307, "POST", true}, {308, "POST", true},
    };
    m_service.on("GET", "/done", FakeReply::json(200, "got"));
    m_service.on("POST", "/done", FakeReply::json(200, "posted"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        m_service.on("POST", "/create", FakeReply::redirect(c.status, "/done"));
        const std::size_t before = m_service.requests().size();
        const auto reply = send(post_json("https://api.kie.test/create", R"({"a":1})"));
        ASSERT_TRUE(reply) << reply.error().text;
        const auto requests = m_service.requests();
        ASSERT_EQ(requests.size(), before + 2);
        const auto& followed = requests.back();
        EXPECT_EQ(followed.method, c.method_after);
        EXPECT_EQ(followed.body, c.keeps_body ? R"({"a":1})" : "");
        EXPECT_EQ(followed.header("Content-Type").has_value(), c.keeps_body);
    }
}

TEST_F(HttpClientTest, MultipartFormIsSentAgainOn307) {
    m_service.on("POST", "/upload", FakeReply::redirect(307, "https://upload.kie.test/upload-here"));
    m_service.on("POST", "/upload-here", FakeReply::json(200, "{}"));
    HttpRequest upload;
    upload.method = HttpMethod::Post;
    upload.url = "https://upload.kie.test/upload";
    upload.body =
        MultipartForm{{FormText{"fileName", "b.png"}, FormFile{"file", "b.png", "image/png", Bytes(5000, 7)}}};
    ASSERT_TRUE(send(upload));
    const auto requests = m_service.requests();
    ASSERT_EQ(requests.size(), 2u);
    ASSERT_EQ(requests[1].form_parts.size(), 2u);
    EXPECT_EQ(requests[1].form_parts[0].content, std::string(5000, '\7'));
}

TEST_F(HttpClientTest, BearerStaysOnServiceHostsOnly) {
    struct Case {
        const char* location;
        const char* host;
        bool carries_bearer;
    };
    const Case cases[] = {
        {"https://img.result.test/r.png", "img.result.test", false},
        {"https://cdn.kie.test/r.png", "cdn.kie.test", false},
        {"https://upload.kie.test/r.png", "upload.kie.test", true},
        {"/r.png", "api.kie.test", true},
    };
    m_service.on("GET", "/r.png", FakeReply::json(200, "png"));
    for (const auto& c : cases) {
        m_service.on("GET", "/start", FakeReply::redirect(302, c.location));
        const std::size_t before = m_service.requests().size();
        ASSERT_TRUE(send(get("https://api.kie.test/start", "key-1"))) << c.location;
        const auto requests = m_service.requests();
        ASSERT_EQ(requests.size(), before + 2) << c.location;
        EXPECT_EQ(requests[before].header("Authorization"), "Bearer key-1");
        EXPECT_EQ(requests.back().host, c.host);
        EXPECT_EQ(requests.back().header("Authorization").has_value(), c.carries_bearer) << c.location;
    }
    // A request that starts on another host never carries it.
    ASSERT_TRUE(send(get("https://img.result.test/r.png", "key-1")));
    EXPECT_FALSE(m_service.requests().back().header("Authorization"));
}

// ---- Time-outs ----

TEST_F(HttpClientTest, TimeoutsAreDividedByTheTimeScale) {
    const auto scaled = client(90, 1000);
    EXPECT_EQ(scaled.total_timeout(), std::chrono::milliseconds(90));
    EXPECT_EQ(scaled.connect_timeout(), std::chrono::milliseconds(12));
    const auto plain = client(15);
    EXPECT_EQ(plain.total_timeout(), std::chrono::milliseconds(15000));
    EXPECT_EQ(plain.connect_timeout(), std::chrono::milliseconds(12000));
}

TEST_F(HttpClientTest, SlowReplyExceedsTheTotalTimeout) {
    FakeReply slow = FakeReply::json(200, "late");
    slow.delay = std::chrono::seconds(5);
    m_service.on("GET", "/slow", slow);
    const auto started = std::chrono::steady_clock::now();
    const auto reply = client(10, 50).send(get("https://api.kie.test/slow"));  // 200 ms
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind, HttpFailureKind::TimedOut);
    EXPECT_NE(reply.error().text.find("timed out"), std::string::npos) << reply.error().text;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST_F(HttpClientTest, TimeoutCoversRedirectsAndBody) {
    FakeReply slow_body;
    slow_body.stream = StreamedBody{.chunks = {"a", "b", "c"},
                                    .framing = StreamedBody::Framing::Chunked,
                                    .declared_length = std::nullopt,
                                    .break_after_chunks = false,
                                    .pause_between_chunks = std::chrono::milliseconds(150)};
    m_service.on("GET", "/start", FakeReply::redirect(302, "/body"));
    m_service.on("GET", "/body", slow_body);
    const auto reply = client(10, 50).send(get("https://api.kie.test/start"));  // 200 ms in all
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind, HttpFailureKind::StreamBroken);
}

// ---- Body cap and broken streams ----

constexpr std::size_t kCap = 1000;

FakeReply streamed(std::vector<std::string> chunks, StreamedBody::Framing framing,
                   std::optional<std::size_t> declared = std::nullopt, bool broken = false) {
    FakeReply reply;
    reply.content_type = "image/png";
    reply.stream = StreamedBody{.chunks = std::move(chunks),
                                .framing = framing,
                                .declared_length = declared,
                                .break_after_chunks = broken,
                                .pause_between_chunks = std::chrono::milliseconds(0)};
    return reply;
}

std::vector<std::string> pieces(std::size_t total, std::size_t piece) {
    std::vector<std::string> out;
    for (std::size_t done = 0; done < total; done += piece) out.emplace_back(std::min(piece, total - done), 'x');
    return out;
}

TEST_F(HttpClientTest, ByteCapIsCheckedOnTheBytesThemselves) {
    using Framing = StreamedBody::Framing;
    struct Case {
        const char* name;
        FakeReply reply;
        std::optional<std::size_t> kept;  // nullopt: BodyTooLarge
    };
    const Case cases[] = {
        {"ExactlyTheCapFixed", FakeReply::json(200, std::string(kCap, 'x')), kCap},
        {"OneMoreFixed", FakeReply::json(200, std::string(kCap + 1, 'x')), std::nullopt},
        {"ExactlyTheCapChunked", streamed(pieces(kCap, 300), Framing::Chunked), kCap},
        {"OneMoreChunked", streamed(pieces(kCap + 1, 300), Framing::Chunked), std::nullopt},
        {"OneMoreUntilClose", streamed(pieces(kCap + 1, 300), Framing::UntilClose), std::nullopt},
        // Content-Length claims far more than is sent; the cap stops it at the first byte past.
        {"LengthOverstated", streamed(pieces(kCap + 1, 300), Framing::ContentLength, 10 * kCap), std::nullopt},
        // Content-Length claims the cap while more follows; only the declared bytes are read.
        {"LengthUnderstated", streamed({std::string(kCap + 500, 'x')}, Framing::ContentLength, kCap), kCap},
    };
    BodyPolicy policy;
    policy.byte_cap = kCap;
    for (const auto& c : cases) {
        m_service.on("GET", "/image.png", c.reply);
        const auto reply = send(get("https://img.result.test/image.png"), policy);
        if (c.kept) {
            ASSERT_TRUE(reply) << c.name << ": " << reply.error().text;
            EXPECT_EQ(reply->body.size(), *c.kept) << c.name;
        } else {
            ASSERT_FALSE(reply) << c.name;
            EXPECT_EQ(reply.error().kind, HttpFailureKind::BodyTooLarge) << c.name;
        }
    }
}

TEST_F(HttpClientTest, ConnectionClosedMidStreamIsStreamBroken) {
    using Framing = StreamedBody::Framing;
    const FakeReply broken[] = {
        streamed({"abc", "def"}, Framing::Chunked, std::nullopt, true),
        streamed({"abc", "def"}, Framing::ContentLength, 100),
    };
    for (const auto& reply : broken) {
        m_service.on("GET", "/image.png", reply);
        const auto outcome = send(get("https://img.result.test/image.png"));
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().kind, HttpFailureKind::StreamBroken) << outcome.error().text;
        EXPECT_FALSE(outcome.error().text.empty());
    }
}

// ---- Trust ----

TEST_F(HttpClientTest, OnlyTheConfiguredCaIsTrusted) {
    m_service.on("GET", "/x", FakeReply::json(200, "{}"));
    const test::TestCertificates other;
    for (const auto& ca :
         {std::optional<std::filesystem::path>(other.ca_file()), std::optional<std::filesystem::path>()}) {
        auto config = m_service.network_config();
        config.transport.ca_file = ca;
        auto built = build_kie_http_client(kDirect, 5, config);
        ASSERT_OK(built);
        const auto reply = built->send(get("https://api.kie.test/x", "key-1"));
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error().kind, HttpFailureKind::Transport) << reply.error().text;
    }
    EXPECT_TRUE(m_service.requests().empty());
}

TEST(HttpClientServiceDownTest, NoListenerIsATransportFailure) {
    const test::TestCertificates certificates;
    // Nothing listens on port 1 of the loopback.
    auto built = build_kie_http_client(kDirect, 5, test::test_network_config(1, certificates.ca_file()));
    ASSERT_OK(built);
    const auto reply = built->send(get("https://api.kie.test/x"));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind, HttpFailureKind::Transport);
    EXPECT_NE(reply.error().text.find("127.0.0.1"), std::string::npos) << reply.error().text;
}

TEST(HttpClientBuildTest, ManualProxyErrorsFailTheBuild) {
    const auto built = build_kie_http_client({ProxyMode::Manual, " "}, 5);
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error(), StudioError::validation("手动代理地址不能为空（示例：http://127.0.0.1:7890）"));
}

}  // namespace
}  // namespace lumacrest
