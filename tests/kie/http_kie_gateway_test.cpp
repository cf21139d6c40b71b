/*
 * Runs HttpKieGateway over real connections against a local fake HTTPS service and checks both
 * ends: what an operation answers and what the service recorded. A test registers replies by
 * method and path, calls the gateway, then reads the recorded requests; an empty record shows that
 * a refusal came before sending. Failures differ by operation: credits and uploads answer a plain
 * StudioError, creation a CreateTaskFailure, and polls and downloads a QueryTaskError that is
 * either retryable or fatal. Downloads also differ in carrying no key and in checking the size and
 * content of what arrives.
 */
#include "kie/http_kie_gateway.h"

#include "kie/task_outcome_printers.h"
#include "support/assertions.h"
#include "support/fake_https_service.h"
#include "support/image_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>

namespace lumacrest::test {
namespace {

// Passed to the calls so that no proxy stands between the gateway and the local service.
const NetworkSettings kDirect{ProxyMode::Direct, ""};

// Copies by iterator range, so zero bytes inside an image survive and the result can be compared
// with a recorded body.
std::string text_of(const ImageBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

RecordedFormPart part_named(const RecordedRequest& request, std::string_view name) {
    for (const auto& part : request.form_parts) {
        if (part.name == name) return part;
    }
    // ADD_FAILURE marks the test as failed but does not stop it, so an empty part is returned for
    // the caller's comparisons to work on.
    ADD_FAILURE() << "no form part " << name;
    return {};
}

// The JSON helper fills in the status and the body; its content type is then replaced. A delay
// longer than the client's time-out turns any reply into a time-out.
FakeReply reply(int status, std::string content_type, std::string body,
                std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
    FakeReply out = FakeReply::json(status, std::move(body));
    out.content_type = std::move(content_type);
    out.delay = delay;
    return out;
}

// With ContentLength framing the declared length may exceed what the chunks hold, which looks to
// the client like a transfer cut short. Chunked framing announces no length at all.
FakeReply streamed(std::vector<std::string> chunks, StreamedBody::Framing framing,
                   std::optional<std::size_t> declared_length = std::nullopt) {
    FakeReply out;
    StreamedBody stream;
    stream.chunks = std::move(chunks);
    stream.framing = framing;
    stream.declared_length = declared_length;
    out.stream = std::move(stream);
    return out;
}

// Nothing listens there any more.
int port_of_a_stopped_service() {
    // The port is read before the local service is destroyed, so the caller gets a real port
    // number whose listener has already closed.
    const FakeHttpsService stopped;
    return stopped.port();
}

std::string result_url(std::string_view path) { return "https://" + std::string(kTestResultHost) + std::string(path); }

// The real gateway against the fake service, under the test host names.
class HttpKieGatewayTest : public ::testing::Test {
protected:
    // The scale divides the client's time-outs: 1 keeps them, while 1000 turns 15 s into 15 ms.
    HttpKieGateway gateway(std::uint32_t time_scale = 1) const {
        return HttpKieGateway(m_service.network_config(time_scale));
    }

    RecordedRequest only_request() const {
        const auto requests = m_service.requests();
        // EXPECT is used because ASSERT cannot appear in a function that returns a value. The
        // count also catches a request that was silently sent twice.
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? RecordedRequest{} : requests.front();
    }

    // GoogleTest builds a new fixture object for each test, so the record starts out empty every
    // time.
    FakeHttpsService m_service;
};

TEST_F(HttpKieGatewayTest, CreditsAreAskedOfTheApiHostWithTheTrimmedKey) {
    // The balance arrives as the string "12.5" and has to come out as the number 12.5.
    m_service.on("GET", "/api/v1/chat/credit", FakeReply::json(200, R"({"code":200,"msg":"ok","data":"12.5"})"));
    const auto credits = gateway().fetch_credits("  sk-test-key \n", kDirect);
    EXPECT_EQ(credits, Result<CreditBalance>(CreditBalance{12.5}));
    const auto request = only_request();
    EXPECT_EQ(request.host, kTestApiHost);
    EXPECT_EQ(request.header("Authorization"), "Bearer sk-test-key");
    EXPECT_EQ(request.header("User-Agent"), "Lumacrest-Desktop/0.1.2");
}

TEST_F(HttpKieGatewayTest, ARefusedKeyIsTheKeyErrorEvenBehindAnHtmlPage) {
    // The body is not JSON, so the status 401 has to be judged before any attempt to parse it.
    // Each operation has its own text for the refusal, and for a poll it is fatal, since asking
    // again with the same key would not help.
    const FakeReply refused = reply(401, "text/html", "<html>Unauthorized</html>");
    m_service.on("GET", "/api/v1/chat/credit", refused);
    m_service.on("GET", "/api/v1/jobs/recordInfo", refused);
    EXPECT_EQ(gateway().fetch_credits("sk-test-key", kDirect),
              Result<CreditBalance>(fail(StudioError::api_key_missing("Kie API Key 无效或已失效，请核对后重新粘贴"))));
    EXPECT_EQ(gateway().query_task("sk-test-key", "task-1", kDirect),
              (std::expected<TaskPoll, QueryTaskError>(std::unexpected(
                  QueryTaskError::fatal(StudioError::api_key_missing("Kie API Key 鉴权失效，请核对 Key 后重试"))))));
}

TEST_F(HttpKieGatewayTest, AKeyWithALineBreakNeverLeaves) {
    const StudioError refused = StudioError::validation("请输入有效的 Kie.ai API Key");
    // The line break sits in the middle, where trimming does not reach. Sent as it is, it would
    // end the Authorization header and start a second header, X-Injected.
    const std::string key = "sk-test\r\nX-Injected: 1";
    auto g = gateway();
    EXPECT_EQ(g.fetch_credits(key, kDirect), Result<CreditBalance>(fail(refused)));
    EXPECT_EQ(g.upload_file_stream(key, "a.png", "image/png", make_png(2, 2), kDirect),
              Result<std::string>(fail(refused)));
    EXPECT_EQ(g.create_task(key, nlohmann::json::object(), kDirect),
              (std::expected<std::string, CreateTaskFailure>(std::unexpected(CreateTaskFailure::other(refused)))));
    EXPECT_EQ(g.query_task(key, "task-1", kDirect),
              (std::expected<TaskPoll, QueryTaskError>(std::unexpected(QueryTaskError::fatal(refused)))));
    // No replies were registered and none were needed: all four operations refuse the key before
    // they connect.
    EXPECT_TRUE(m_service.requests().empty());
}

TEST_F(HttpKieGatewayTest, NoReplyAndTimeOutsMapPerOperation) {
    // Scaled by 1000, time-outs of 15 s to 90 s become 15 ms to 90 ms, so a delay of 400 ms
    // exceeds each of them. The replies have status 200, which leaves the delay as the reason for
    // the failures.
    const auto late = std::chrono::milliseconds(400);
    m_service.on("GET", "/api/v1/chat/credit", reply(200, "application/json", R"({"code":200,"data":1})", late));
    m_service.on("POST", "/api/file-stream-upload", reply(200, "application/json", R"({"code":200})", late));
    m_service.on("POST", "/api/v1/jobs/createTask", reply(200, "application/json", R"({"code":200})", late));
    m_service.on("GET", "/api/v1/jobs/recordInfo", reply(200, "application/json", R"({"code":200,"data":{}})", late));
    m_service.on("GET", "/r.png", reply(200, "image/png", "", late));
    // Every time-out (15 s to 90 s) scaled down to milliseconds, all shorter than the delay.
    auto slow = gateway(1000);
    const StudioError timed_out = StudioError::network("连接超时，请检查网络或代理设置");
    EXPECT_EQ(slow.fetch_credits("sk-test-key", kDirect), Result<CreditBalance>(fail(timed_out)));
    EXPECT_EQ(slow.upload_file_stream("sk-test-key", "a.png", "image/png", make_png(2, 2), kDirect),
              Result<std::string>(fail(timed_out)));
    // A time-out at creation belongs to the general failure and must not be taken for an expired
    // reference address.
    EXPECT_EQ(slow.create_task("sk-test-key", nlohmann::json::object(), kDirect),
              (std::expected<std::string, CreateTaskFailure>(std::unexpected(CreateTaskFailure::other(timed_out)))));

    // A query and a download that time out are asked again later, with the client's own text.
    const auto polled = slow.query_task("sk-test-key", "task-1", kDirect);
    ASSERT_FALSE(polled);
    // The failure is a variant, so get_if gives null when it holds the other alternative. The
    // pointer has to be asserted before the message is read.
    const auto* retry_poll = std::get_if<QueryTaskError::Retryable>(&polled.error().failure);
    ASSERT_NE(retry_poll, nullptr);
    EXPECT_FALSE(retry_poll->message.empty());
    const auto downloaded = slow.download_result_bytes(result_url("/r.png"), kDirect);
    ASSERT_FALSE(downloaded);
    const auto* retry_download = std::get_if<QueryTaskError::Retryable>(&downloaded.error().failure);
    ASSERT_NE(retry_download, nullptr);
    EXPECT_TRUE(retry_download->message.starts_with("下载结果图连接异常：")) << retry_download->message;

    // Only the port is dead; the certificate file still comes from the running service. What fails
    // is therefore the connection and not the setup of TLS.
    HttpKieGateway down(test_network_config(port_of_a_stopped_service(), m_service.certificates().ca_file()));
    const auto credits = down.fetch_credits("sk-test-key", kDirect);
    ASSERT_FALSE(credits);
    EXPECT_EQ(credits.error().kind(), ErrorKind::Network);
    // A failed connection has the same error kind as a time-out, so the text is what tells the two
    // apart.
    EXPECT_NE(credits.error().message(), "连接超时，请检查网络或代理设置");
}

TEST_F(HttpKieGatewayTest, AnUploadIsAFormOnTheUploadHostAndAnswersTheAddressAsReceived) {
    // The %20 is there to show that the address comes back as received, neither decoded nor
    // encoded a second time.
    const std::string address = result_url("/inputs/a%20b.png");
    m_service.on("POST", "/api/file-stream-upload",
                 FakeReply::json(200, R"({"code":200,"msg":"ok","data":{"downloadUrl":")" + address + R"("}})"));
    const ImageBytes png = make_png(3, 2);
    const auto uploaded = gateway().upload_file_stream(" sk-test-key ", "cafe.png", "image/png", png, kDirect);
    EXPECT_EQ(uploaded, Result<std::string>(address));

    const auto request = only_request();
    EXPECT_EQ(request.host, kTestUploadHost);
    EXPECT_EQ(request.header("Authorization"), "Bearer sk-test-key");
    // Two text fields and the file itself. The name travels twice, in the fileName field and as
    // the file name of the file part.
    ASSERT_EQ(request.form_parts.size(), 3u);
    EXPECT_EQ(part_named(request, "uploadPath").content, "images/lumacrest-inputs");
    EXPECT_EQ(part_named(request, "fileName").content, "cafe.png");
    const RecordedFormPart file = part_named(request, "file");
    EXPECT_EQ(file.file_name, "cafe.png");
    EXPECT_EQ(file.content_type, "image/png");
    EXPECT_EQ(file.content, text_of(png));
}

TEST_F(HttpKieGatewayTest, AnUploadAddressOutsideTheServiceIsRefused) {
    // Both the HTTP status and the code in the body report success, so the refusal rests on the
    // host of the returned address alone.
    m_service.on("POST", "/api/file-stream-upload",
                 FakeReply::json(200, R"({"code":200,"data":{"downloadUrl":"https://evil.test/a.png"}})"));
    EXPECT_EQ(
        gateway().upload_file_stream("sk-test-key", "a.png", "image/png", make_png(2, 2), kDirect),
        Result<std::string>(fail(StudioError::network("出站安全白名单拦截：域名 evil.test 不在 Kie.ai 官方白名单内"))));
}

TEST_F(HttpKieGatewayTest, AnUnusableMimeTypeIsRefusedBeforeSending) {
    // The MIME type ends up in a header of the form part, so a line break in it would add another
    // header line there.
    const auto uploaded =
        gateway().upload_file_stream("sk-test-key", "a.png", "image/png\r\nX: 1", make_png(2, 2), kDirect);
    ASSERT_FALSE(uploaded);
    EXPECT_EQ(uploaded.error().kind(), ErrorKind::Validation);
    EXPECT_TRUE(m_service.requests().empty());
}

TEST_F(HttpKieGatewayTest, ATaskIsCreatedFromTheDocumentAsJson) {
    // The spaces around the id are deliberate: unlike the key, a task id is handed back exactly as
    // the service sent it.
    m_service.on("POST", "/api/v1/jobs/createTask",
                 FakeReply::json(200, R"({"code":200,"msg":"success","data":{"taskId":" task-7 "}})"));
    // Quotes and Chinese text show that the prompt reaches the service with the same escaping that
    // dump gives the document.
    const nlohmann::json payload = {{"model", "nano-banana-2"}, {"input", {{"prompt", "封面 \"A\""}}}};
    EXPECT_EQ(gateway().create_task("sk-test-key", payload, kDirect),
              (std::expected<std::string, CreateTaskFailure>(" task-7 ")));
    const auto request = only_request();
    EXPECT_EQ(request.host, kTestApiHost);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.body, payload.dump());
}

TEST_F(HttpKieGatewayTest, AnExpiredReferenceIsToldApart) {
    // An expired address has an alternative of its own because it can be cured: the engine uploads
    // the images again and creates the task once more. The service's message is kept in it.
    m_service.on("POST", "/api/v1/jobs/createTask", FakeReply::json(422, R"({"code":422,"msg":"input url expired"})"));
    EXPECT_EQ(gateway().create_task("sk-test-key", nlohmann::json::object(), kDirect),
              (std::expected<std::string, CreateTaskFailure>(
                  std::unexpected(CreateTaskFailure(CreateTaskFailure::TempUrlExpired{"input url expired"})))));
}

TEST_F(HttpKieGatewayTest, TheTaskIdIsSentEncodedAndTheRecordRead) {
    // resultJson is a JSON document inside a JSON string, so it takes a second parse to reach the
    // address. The state is in capitals here and still has to count as success.
    m_service.on(
        "GET", "/api/v1/jobs/recordInfo",
        FakeReply::json(
            200,
            R"({"code":200,"data":{"state":"SUCCESS","resultJson":"{\"resultUrls\":[\"https://img.result.test/r.png\"]}"}})"));
    // The id holds characters with a meaning in a query. A bare & would start a new parameter, so
    // it becomes %26, the slash %2F, the equals sign %3D and the space %20, while é becomes its
    // two UTF-8 bytes, %C3%A9.
    EXPECT_EQ(gateway().query_task("sk-test-key", "a b/c&d=é", kDirect),
              (std::expected<TaskPoll, QueryTaskError>(TaskPoll::Succeeded{"https://img.result.test/r.png"})));
    EXPECT_EQ(only_request().query, "taskId=a%20b%2Fc%26d%3D%C3%A9");
}

TEST_F(HttpKieGatewayTest, ABusyQueryIsRetryableByItsStatusAlone) {
    // The body is a scrap of HTML, so the status 503 alone has to make this retryable.
    m_service.on("GET", "/api/v1/jobs/recordInfo", reply(503, "text/html", "<h1>"));
    EXPECT_EQ(gateway().query_task("sk-test-key", "task-1", kDirect),
              (std::expected<TaskPoll, QueryTaskError>(
                  std::unexpected(QueryTaskError::retryable("Kie 轮询服务繁忙（HTTP 503）")))));
}

TEST_F(HttpKieGatewayTest, AResultIsDownloadedWithoutTheKey) {
    // A real PNG is needed, because downloaded bytes are checked to be an image before they are
    // returned.
    const ImageBytes png = make_png(32, 24);
    m_service.on("GET", "/r.png", reply(200, "image/png", text_of(png)));
    EXPECT_EQ(gateway().download_result_bytes(result_url("/r.png"), kDirect),
              (std::expected<ImageBytes, QueryTaskError>(png)));
    const auto request = only_request();
    EXPECT_EQ(request.host, kTestResultHost);
    EXPECT_FALSE(request.header("Authorization").has_value());
}

TEST_F(HttpKieGatewayTest, ARefusedResultAddressSendsNothing) {
    struct Case {
        const char* name;
        std::string url;
        std::string message;
    };
    // Each address breaks one rule, and the message names the offending part: the scheme, the
    // domain or the IP address. These are fatal because the same address would be refused again on
    // a retry.
    const Case cases[] = {
        {"http", "http://img.result.test/r.png", "出站安全白名单拦截：仅允许 HTTPS 协议（收到 http）"},
        {"outside host", "https://evil.test/r.png", "出站安全白名单拦截：域名 evil.test 不在 Kie.ai 官方白名单内"},
        {"loopback", "https://127.0.0.1/r.png", "出站安全白名单拦截：禁止访问 IP 或本地地址 127.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gateway().download_result_bytes(c.url, kDirect),
                  (std::expected<ImageBytes, QueryTaskError>(
                      std::unexpected(QueryTaskError::fatal(StudioError::network(c.message))))));
    }
    const auto unparsable = gateway().download_result_bytes("not a url", kDirect);
    ASSERT_FALSE(unparsable);
    const auto* fatal = std::get_if<QueryTaskError::Fatal>(&unparsable.error().failure);
    ASSERT_NE(fatal, nullptr);
    // Only the start is compared, since the rest of the text gives the details of the parse error.
    EXPECT_TRUE(fatal->error.message().starts_with("结果图链接格式无效："));
    EXPECT_TRUE(m_service.requests().empty());
}

TEST_F(HttpKieGatewayTest, DownloadFailuresMapToRetryOrGiveUp) {
    const std::string broken(1000, 'x');
    m_service.on("GET", "/busy", reply(503, "text/plain", "busy"));
    m_service.on("GET", "/gone", reply(404, "text/plain", "gone"));
    // Announces 5000 bytes but sends 1000, so the read breaks off after a good status line and
    // headers.
    m_service.on("GET", "/broken", streamed({broken}, StreamedBody::Framing::ContentLength, 5000));
    // The header claims a PNG while the body is plain text: the bytes decide, not the content
    // type.
    m_service.on("GET", "/not-an-image", reply(200, "image/png", "plain text"));
    auto g = gateway();

    // A busy node may recover, so 503 is retryable, while 404 below ends the attempt for good.
    EXPECT_EQ(g.download_result_bytes(result_url("/busy"), kDirect),
              (std::expected<ImageBytes, QueryTaskError>(
                  std::unexpected(QueryTaskError::retryable("结果图下载节点繁忙（HTTP 503）")))));
    EXPECT_EQ(g.download_result_bytes(result_url("/gone"), kDirect),
              (std::expected<ImageBytes, QueryTaskError>(
                  std::unexpected(QueryTaskError::fatal(StudioError::network("下载生成结果图失败（HTTP 404）"))))));

    const auto cut = g.download_result_bytes(result_url("/broken"), kDirect);
    ASSERT_FALSE(cut);
    const auto* retryable = std::get_if<QueryTaskError::Retryable>(&cut.error().failure);
    ASSERT_NE(retryable, nullptr);
    // A transfer cut short is worth another try, unlike a complete body that turns out not to be
    // an image, which is fatal below.
    EXPECT_TRUE(retryable->message.starts_with("读取结果图数据流中断：")) << retryable->message;

    const auto refused = g.download_result_bytes(result_url("/not-an-image"), kDirect);
    ASSERT_FALSE(refused);
    const auto* fatal = std::get_if<QueryTaskError::Fatal>(&refused.error().failure);
    ASSERT_NE(fatal, nullptr);
    EXPECT_EQ(fatal->error.kind(), ErrorKind::Validation);
}

TEST_F(HttpKieGatewayTest, TheSizeCapLetsExactlyTwentyFiveMebibytesThrough) {
    // The cap is 25 * 1024 * 1024 = 26214400 bytes, and this body has exactly that size.
    const std::string at_cap(kMaxResultBytes, 'x');
    m_service.on("GET", "/at-cap", reply(200, "image/png", at_cap));
    // One byte over the cap, sent in chunks without a declared length, so the excess can be
    // noticed only by counting the bytes as they arrive.
    m_service.on("GET", "/over-cap", streamed({at_cap, "x"}, StreamedBody::Framing::Chunked));
    auto g = gateway();

    // At the cap the bytes reach the image gate, which refuses them as no image.
    const auto at = g.download_result_bytes(result_url("/at-cap"), kDirect);
    ASSERT_FALSE(at);
    const auto* gate = std::get_if<QueryTaskError::Fatal>(&at.error().failure);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->error.kind(), ErrorKind::Validation);
    // Both refusals are validation errors, so only the message shows that this one did not come
    // from the size cap.
    EXPECT_NE(gate->error.message(), "结果图体积超过 25MB 安全上限");

    EXPECT_EQ(g.download_result_bytes(result_url("/over-cap"), kDirect),
              (std::expected<ImageBytes, QueryTaskError>(
                  std::unexpected(QueryTaskError::fatal(StudioError::validation("结果图体积超过 25MB 安全上限"))))));
}

}  // namespace
}  // namespace lumacrest::test
