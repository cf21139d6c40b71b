/*
 * Feeds hand-written HTTP statuses and bodies to the functions that turn Kie replies into typed
 * results, and compares those results with expected ones. No request is sent: a row of a table
 * holds the status, the body and the outcome, and the mapper is called with them directly. Small
 * helpers at the top build the expected outcomes so that a row stays short. After the tables for
 * balance, upload, task creation and polling, one set of adapters gives these four mappers a
 * common signature, and the rules they share are run over that set. The last tests cover the
 * download steps and the failures where no reply came.
 */
#include "kie/service_replies.h"

#include "delivery/image_gate.h"
#include "kie/decimal_text.h"
#include "kie/service_envelope.h"
#include "kie/task_outcome_printers.h"
#include "support/image_fixtures.h"
#include "util/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace lumacrest::test {
namespace {

using CreateResult = std::expected<std::string, CreateTaskFailure>;
using QueryResult = std::expected<TaskPoll, QueryTaskError>;
using DownloadResult = std::expected<ImageBytes, QueryTaskError>;

// ---- Expected outcomes, spelled briefly ----

Result<CreditBalance> credits(double value) { return CreditBalance{value}; }
// The value returned by fail() is not tied to one result type: it converts here to a balance
// result, and further down to an upload result and to Result<void>.
Result<CreditBalance> credits_error(StudioError e) { return fail(std::move(e)); }

CreateResult task(std::string id) { return id; }
// The id is the task that the failing reply named. Leaving it out states that the reply named no
// task, which is a different expectation from the same error with an id.
CreateResult create_other(StudioError e, std::optional<std::string> id = std::nullopt) {
    return std::unexpected(CreateTaskFailure::other(std::move(e), std::move(id)));
}
// An expired reference address has its own alternative beside Other. It carries the service's
// message as text, not a StudioError, and has no place for a task id.
CreateResult create_expired(std::string message) {
    return std::unexpected(CreateTaskFailure(CreateTaskFailure::TempUrlExpired{std::move(message)}));
}

// Running, Succeeded and Failed are values of a poll that worked, so a failed task sits on the
// value side of the result. The error side is for polls that gave no usable answer, split into
// retryable and fatal.
QueryResult running() { return TaskPoll::Running{}; }
QueryResult succeeded(std::string url) { return TaskPoll::Succeeded{std::move(url)}; }
QueryResult failed(std::string code, std::string message) {
    return TaskPoll::Failed{std::move(code), std::move(message)};
}
// A retryable error holds bare text, while a fatal one holds a whole StudioError, so only the
// fatal kind can tell a refused key from missing credits.
QueryResult retry(std::string message) { return std::unexpected(QueryTaskError::retryable(std::move(message))); }
QueryResult fatal(StudioError e) { return std::unexpected(QueryTaskError::fatal(std::move(e))); }

StudioError network(std::string m) { return StudioError::network(std::move(m)); }

// Not JSON, so a row that uses it with 401 or 403 passes only if the mapper settles the outcome
// from the status without needing a parsed body.
constexpr const char* kHtmlPage = "<html><head><title>403 Forbidden</title></head><body>nginx</body></html>";

// ---- Credit balance ----

TEST(CreditsReplyTest, MapsEveryReply) {
    // The wording for a refused key differs between endpoints, so the tables below each spell out
    // their own instead of sharing one constant.
    const auto key = StudioError::api_key_missing("Kie API Key 无效或已失效，请核对后重新粘贴");
    const auto missing = network("Kie 积分响应缺少有效余额字段");
    struct Case {
        const char* name;
        int status;
        std::string body;
        Result<CreditBalance> expected;
    };
    // An integer code in the body takes precedence over the HTTP status; an absent, float, text or
    // oversized one gives way to it. So 9223372036854775808, one above the signed 64-bit maximum,
    // under status 502 is reported as 502. Success needs both to agree: status 404 with code 200
    // still fails, and the message prints 200. For the balance, a number in data.credits comes
    // first, then data.credit. Decimal text counts only when it is data itself:
    // {"credits":"12","credit":4} gives 4, and without credit it is an error.
    const Case cases[] = {
        {"data is a number", 200, R"({"code":200,"data":42})", credits(42)},
        {"data.credits", 200, R"({"code":200,"data":{"credits":7.25,"credit":1}})", credits(7.25)},
        {"data.credit", 200, R"({"code":200,"data":{"credit":3}})", credits(3)},
        {"data.credit when credits is no number", 200, R"({"code":200,"data":{"credits":"12","credit":4}})",
         credits(4)},
        {"data as decimal text", 200, R"({"code":200,"data":"12.5"})", credits(12.5)},
        {"negative balance", 200, R"({"code":200,"data":-3})", credits(-3)},
        {"large unsigned integer", 200, R"({"code":200,"data":18446744073709551615})", credits(18446744073709551615.0)},
        {"credits as text in an object", 200, R"({"code":200,"data":{"credits":"12"}})", credits_error(missing)},
        {"text with blanks", 200, R"({"code":200,"data":" 12"})", credits_error(missing)},
        {"text nan", 200, R"({"code":200,"data":"nan"})", credits_error(missing)},
        {"text Infinity", 200, R"({"code":200,"data":"-Infinity"})", credits_error(missing)},
        {"text 1e999", 200, R"({"code":200,"data":"1e999"})", credits_error(missing)},
        {"data absent", 200, R"({"code":200})", credits_error(missing)},
        {"data null", 200, R"({"code":200,"data":null})", credits_error(missing)},
        {"data boolean", 200, R"({"code":200,"data":true})", credits_error(missing)},
        {"data array", 200, R"({"code":200,"data":[5]})", credits_error(missing)},
        {"code absent takes the status", 200, R"({"data":9})", credits(9)},
        {"float code takes the status", 200, R"({"code":500.0,"data":9})", credits(9)},
        {"string code takes the status", 200, R"({"code":"500","data":9})", credits(9)},
        {"code beyond 64 bits takes the status", 200, R"({"code":18446744073709551616,"data":9})", credits(9)},
        {"html with 401", 401, kHtmlPage, credits_error(key)},
        {"html with 403", 403, kHtmlPage, credits_error(key)},
        {"body code 401", 200, R"({"code":401,"msg":"bad key"})", credits_error(key)},
        {"body code 403 under 500", 500, R"({"code":403})", credits_error(key)},
        {"other body code", 200, R"({"code":10,"msg":"维护中"})",
         credits_error(network("Kie 积分接口异常（10）：维护中"))},
        {"5xx is not apart", 503, R"({"code":503,"msg":"busy"})",
         credits_error(network("Kie 积分接口异常（503）：busy"))},
        {"status 404 with body code 200", 404, R"({"code":200,"data":1})",
         credits_error(network("Kie 积分接口异常（200）：查询积分失败"))},
        {"msg not a text", 500, R"({"msg":42})", credits_error(network("Kie 积分接口异常（500）：查询积分失败"))},
        {"u64 code above i64 max", 502, R"({"code":9223372036854775808,"msg":"m"})",
         credits_error(network("Kie 积分接口异常（502）：m"))},
    };
    for (const auto& c : cases) {
        // The trace adds the row's name to a failure message. As EXPECT_EQ does not stop the test,
        // one bad row still lets the later ones run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map_credits_reply(c.status, c.body), c.expected);
    }
}

// JSON has no literal for NaN or infinity, so both must be written as null to keep the output
// parsable. The comparison is on exact text: a whole balance such as 3 is expected as 3.0. The
// values are built directly, because the reply mapper refuses non-finite text and could not supply
// them.
TEST(CreditsReplyTest, WritesTheBalanceAndNullForANonFiniteOne) {
    EXPECT_EQ(to_json_text(CreditBalance{12.5}), R"({"credits":12.5})");
    EXPECT_EQ(to_json_text(CreditBalance{3}), R"({"credits":3.0})");
    EXPECT_EQ(to_json_text(CreditBalance{std::numeric_limits<double>::quiet_NaN()}), R"({"credits":null})");
    EXPECT_EQ(to_json_text(CreditBalance{-std::numeric_limits<double>::infinity()}), R"({"credits":null})");
}

// Reading is more lenient than the balance mapping: "nan" and "1e999" are accepted here as NaN and
// infinity, while the balance table expects the same texts to be refused. The finiteness rule
// therefore belongs to the balance mapper, not to this reader.
TEST(DecimalTextTest, ReadsTheDecimalFormsOnly) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string text;
        std::optional<double> value;
    };
    // The accepted form is at most one sign, digits with an optional point and at least one digit
    // on either side of it, then an optional exponent that has digits. Too large a value becomes
    // infinity and too small a one becomes 0; neither is a refusal. For example, 400 nines with
    // e-10 is still near 1e390, beyond a double, so infinity. And 0.0000001e-320 is 1e-327, below
    // half the smallest double of about 4.9e-324, so 0.
    const Case cases[] = {
        {"12.5", 12.5},
        {"+3", 3},
        {"-2", -2},
        {"5.", 5},
        {".5", 0.5},
        {"00012", 12},
        {"1e3", 1000},
        {"1E-2", 0.01},
        {"2.5e+2", 250},
        {"1e999", inf},
        {"-1e999", -inf},
        {std::string(400, '9'), inf},
        {std::string(400, '9') + "e-10", inf},
        {"1e-400", 0},
        {"0." + std::string(400, '0') + "1", 0},
        {"0.0000001e-320", 0},
        {"inf", inf},
        {"INFINITY", inf},
        {"+Inf", inf},
        {"-inf", -inf},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"0x10", std::nullopt},
        {"nan(1)", std::nullopt},
        {" 12", std::nullopt},
        {"12 ", std::nullopt},
        {"1_0", std::nullopt},
        {"++1", std::nullopt},
        {"+-1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"infinit", std::nullopt},
        {"12abc", std::nullopt},
        {"\xd9\xa1\xd9\xa2", std::nullopt},  // Arabic-Indic digits
    };
    for (const auto& c : cases) {
        // Some rows hold 400 digits or more; cutting the label at 40 characters keeps a failure
        // report readable.
        SCOPED_TRACE(c.text.substr(0, 40));
        // Exact equality is intended: "1E-2" has to give the very double that the literal 0.01
        // gives, so a reader that is off by a last bit fails the row.
        EXPECT_EQ(read_decimal_text(c.text), c.value);
    }
    // NaN compares unequal to itself, so these words cannot be rows of the table above and need
    // isnan instead.
    for (const char* word : {"nan", "NaN", "-nan", "+NAN"}) {
        SCOPED_TRACE(word);
        const auto value = read_decimal_text(word);
        // Stops the test before the next line reads an empty optional, which would be undefined
        // behaviour.
        ASSERT_TRUE(value.has_value());
        EXPECT_TRUE(std::isnan(*value));
    }
}

// ---- Reference upload ----

// The gateway's address check, recorded: refuses any address holding "evil.example".
struct RecordingCheck {
    // Addresses in the order in which they were checked. Tests read it to learn whether the check
    // ran and with what text.
    std::vector<std::string> seen;
    // The returned function keeps a pointer to this object, so the recorder must outlive it and
    // must not be moved or copied in place of the original while the function is in use.
    AddressCheck check() {
        return [this](std::string_view url) -> Result<void> {
            // Recorded before the decision, so a refused address counts as checked too.
            seen.emplace_back(url);
            if (url.find("evil.example") != std::string_view::npos)
                return fail(network("出站安全白名单拦截：域名 evil.example 不在 Kie.ai 官方白名单内"));
            return {};
        };
    }
};

// The address is judged last. A refused key, another code or a missing address ends the mapping
// before the outbound check is called, and the rows pin that through the checked flag. Only a
// reply that yields an address text reaches the check, whose refusal then comes back unchanged as
// the result.
TEST(UploadReplyTest, MapsEveryReply) {
    const auto key = StudioError::api_key_missing("Kie API Key 鉴权失败，请检查 Key 是否正确");
    const auto no_address = network("Kie 临时传图响应缺少 downloadUrl");
    struct Case {
        const char* name;
        int status;
        std::string body;
        Result<std::string> expected;
        // True when the check must have run exactly once, false when it must not have run. It is
        // separate from success: the row with the refused domain is checked and still fails.
        bool checked;
    };
    // The presence of downloadUrl decides, not its type: a null there gives the missing-address
    // error even though fileUrl holds a usable text. This differs from the balance, where a
    // credits member of the wrong type gives way to credit. The address is also expected byte for
    // byte, so the blank and the fragment in "a b?x=1#f" must survive without being normalised.
    const Case cases[] = {
        {"downloadUrl", 200,
         R"({"code":200,"data":{"downloadUrl":"https://t.example/a.png","fileUrl":"https://t.example/b.png"}})",
         "https://t.example/a.png", true},
        {"fileUrl without downloadUrl", 200, R"({"code":200,"data":{"fileUrl":"https://t.example/b.png"}})",
         "https://t.example/b.png", true},
        {"address kept exactly as received", 200,
         R"({"code":200,"data":{"downloadUrl":"https://t.example/a b?x=1#f"}})", "https://t.example/a b?x=1#f", true},
        {"downloadUrl null is not replaced by fileUrl", 200,
         R"({"code":200,"data":{"downloadUrl":null,"fileUrl":"https://t.example/b.png"}})", fail(no_address), false},
        {"downloadUrl a number", 200, R"({"code":200,"data":{"downloadUrl":5}})", fail(no_address), false},
        {"neither member", 200, R"({"code":200,"data":{}})", fail(no_address), false},
        {"data a text", 200, R"({"code":200,"data":"https://t.example/a.png"})", fail(no_address), false},
        {"data absent", 200, R"({"code":200})", fail(no_address), false},
        {"outbound rule refuses", 200, R"({"code":200,"data":{"downloadUrl":"https://evil.example/a.png"}})",
         fail(network("出站安全白名单拦截：域名 evil.example 不在 Kie.ai 官方白名单内")), true},
        {"html with 401", 401, kHtmlPage, fail(key), false},
        {"html with 403", 403, kHtmlPage, fail(key), false},
        {"body code 401", 200, R"({"code":401,"data":{"downloadUrl":"https://t.example/a.png"}})", fail(key), false},
        {"other code", 200, R"({"code":201,"msg":"上传中"})", fail(network("上传参考图失败（201）：上传中")), false},
        {"5xx", 500, R"({"code":500,"msg":"boom"})", fail(network("上传参考图失败（500）：boom")), false},
        {"status 404 with body code 200", 404, R"({"code":200,"data":{"downloadUrl":"https://t.example/a.png"}})",
         fail(network("上传参考图失败（200）：临时传图失败")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each row, so that the count below belongs to one reply.
        RecordingCheck recorder;
        const auto outcome = map_upload_reply(c.status, c.body, recorder.check());
        EXPECT_EQ(outcome, c.expected);
        EXPECT_EQ(recorder.seen.size(), c.checked ? 1u : 0u);
        // The refused domain has checked set but holds no address, so the outcome is tested before
        // it is dereferenced. Where there is one, the text that was checked must be the text
        // handed back; otherwise the check would have cleared a different address.
        if (c.checked && outcome) {
            EXPECT_EQ(recorder.seen.front(), *outcome);
        }
    }
}

// The parser's reason comes in as plain text and is placed after a fixed prefix, so the wording
// can be tested without an address that fails to parse.
TEST(UploadReplyTest, UnparsableAddressTextNamesTheParsersText) {
    EXPECT_EQ(invalid_upload_address("relative URL without a base"),
              network("返回的临时图片 URL 无效：relative URL without a base"));
}

// ---- Task creation ----

TEST(CreateTaskReplyTest, MapsEveryReply) {
    // A refused key comes before the other failures and keeps the id if the reply names a task, as
    // in the row with t9.
    const auto key = StudioError::api_key_missing("Kie API Key 无效，请在顶部重新配置");
    // Expected for code 402 and for a message that holds both "insufficient" and "credit" in any
    // letter case, provided that the reply names no task. "credit limit reached" has one of the
    // two words and stays an ordinary failure.
    const auto no_credit = StudioError::insufficient_credits("Kie 账户剩余积分不足，请充值后点击重试");
    struct Case {
        const char* name;
        int status;
        std::string body;
        CreateResult expected;
    };
    // For a reply that names no task, missing credits are recognised first, even under code 200,
    // then an expired address, then a failing status or code, and last a success without an id.
    // Expiry needs both 422 and a telling word: "url expired" under 400 is an ordinary failure. An
    // id made of blanks counts as absent, including the ideographic space U+3000, but an id with
    // other characters keeps its blanks: "  task_3 " is not trimmed. When the message is absent, a
    // default text takes its place.
    const Case cases[] = {
        {"taskId", 200, R"({"code":200,"msg":"success","data":{"taskId":"task_1"}})", task("task_1")},
        {"data as the id", 200, R"({"code":200,"data":"task_2"})", task("task_2")},
        {"taskId with blanks kept", 200, R"({"code":200,"data":{"taskId":"  task_3 "}})", task("  task_3 ")},
        {"blank data", 200, R"({"code":200,"msg":"ok","data":" \u3000"})",
         create_other(network("Kie 未返回有效 taskId：ok"))},
        {"blank taskId", 200, R"({"code":200,"msg":"ok","data":{"taskId":"\t"}})",
         create_other(network("Kie 未返回有效 taskId：ok"))},
        {"empty taskId", 200, R"({"code":200,"data":{"taskId":""}})",
         create_other(network("Kie 未返回有效 taskId：创建生图任务失败"))},
        {"numeric taskId", 200, R"({"code":200,"data":{"taskId":17}})",
         create_other(network("Kie 未返回有效 taskId：创建生图任务失败"))},
        {"data absent", 200, R"({"code":200})", create_other(network("Kie 未返回有效 taskId：创建生图任务失败"))},
        {"html with 401", 401, kHtmlPage, create_other(key)},
        {"html with 403", 403, kHtmlPage, create_other(key)},
        {"body code 401", 200, R"({"code":401})", create_other(key)},
        {"body code 403 naming a task", 200, R"({"code":403,"data":{"taskId":"t9"}})", create_other(key, "t9")},
        {"status 402", 402, R"({"msg":"pay"})", create_other(no_credit)},
        {"body code 402", 200, R"({"code":402})", create_other(no_credit)},
        {"insufficient and credit in any case", 400, R"({"code":400,"msg":"INSUFFICIENT Credit balance"})",
         create_other(no_credit)},
        {"insufficient credit even with code 200", 200, R"({"code":200,"msg":"insufficient credits"})",
         create_other(no_credit)},
        {"credit alone", 400, R"({"code":400,"msg":"credit limit reached"})",
         create_other(network("创建任务失败（400）：credit limit reached"))},
        {"422 expired", 422, R"({"code":422,"msg":"Input image has EXPIRED"})",
         create_expired("Input image has EXPIRED")},
        {"body code 422 with file", 200, R"({"code":422,"msg":"tempfile gone"})", create_expired("tempfile gone")},
        {"422 other", 422, R"({"code":422,"msg":"prompt too long"})",
         create_other(network("创建任务失败（422）：prompt too long"))},
        {"expired words without 422", 400, R"({"code":400,"msg":"url expired"})",
         create_other(network("创建任务失败（400）：url expired"))},
        {"5xx read like any other", 503, R"({"code":503,"msg":"busy"})",
         create_other(network("创建任务失败（503）：busy"))},
        {"status 404 with body code 200", 404, R"({"code":200,"data":{}})",
         create_other(network("创建任务失败（200）：创建生图任务失败"))},
        // A reply naming a task is never read as a credit or expired-address refusal, and its
        // failure carries the id.
        {"failure status naming a task", 500, R"({"code":500,"msg":"x","data":{"taskId":"t5"}})",
         create_other(network("创建任务失败（500）：x"), "t5")},
        {"402 naming a task", 402, R"({"code":402,"data":{"taskId":"t6"}})",
         create_other(network("创建任务失败（402）：创建生图任务失败"), "t6")},
        {"credit text naming a task", 400, R"({"code":400,"msg":"insufficient credit","data":"t7"})",
         create_other(network("创建任务失败（400）：insufficient credit"), "t7")},
        {"422 expired naming a task", 422, R"({"code":422,"msg":"url expired","data":{"taskId":"t8"}})",
         create_other(network("创建任务失败（422）：url expired"), "t8")},
        {"success with credit text naming a task", 200,
         R"({"code":200,"msg":"insufficient credit","data":{"taskId":"t10"}})", task("t10")},
        {"blank id names no task", 402, R"({"code":402,"data":{"taskId":"  "}})", create_other(no_credit)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map_create_task_reply(c.status, c.body), c.expected);
    }
}

// The match is on pieces of text, not whole words, and is broad: "Image too small" counts as
// expired. This is bearable because the creation mapper consults it under code 422 alone. Letter
// case is folded for ASCII only, so the full-width letters in the table do not match "url".
TEST(CreateTaskReplyTest, RecognisesExpiredAddressWordsInAsciiCaseOnly) {
    struct Case {
        const char* message;
        bool expired;
    };
    const Case cases[] = {
        {"Bad URL", true},
        {"link EXPIRED", true},
        {"TempFile missing", true},
        {"download failed", true},
        {"Image too small", true},
        {"FILE unreadable", true},
        {"got 404", true},
        {"prompt too long", false},
        {"", false},
        {"ＵＲＬ", false},
        {"ur l", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(is_likely_expired_temp_url_msg(c.message), c.expired);
    }
}

// ---- Task record ----

std::string record(std::string_view data) { return R"({"code":200,"msg":"success","data":)" + std::string(data) + "}"; }

// Order matters here. HTTP 401 and 403 are settled first, and 429 or a 5xx status asks for another
// poll without the body being parsed. Then the body's code is judged: 429 and 503 retry, 402 is
// fatal, and another code becomes a failed task named after it, such as KIE_404. With code 200,
// null or absent data means that the record is not ready and retries, while an empty object counts
// as running. The state word is read after that.
TEST(QueryReplyTest, MapsEveryReply) {
    const auto key = StudioError::api_key_missing("Kie API Key 鉴权失效，请核对 Key 后重试");
    // Replaces the service's wording when the failure reason contains nsfw, safety, policy or
    // moderation in any letter case. The code is replaced as well: failCode X1 with "Flagged as
    // NsFw" comes out as CONTENT_FILTERED. The reason is searched after it has been chosen, so a
    // word found in the envelope's msg counts when the record has no reason of its own.
    const std::string filtered = "图片或标题触发模型安全风控拦截，请微调措辞或更换照片重试";
    struct Case {
        const char* name;
        int status;
        std::string body;
        QueryResult expected;
    };
    // State words ignore letter case, and an unknown one means running, so "cancelled" keeps
    // polling while "canceled" is a failure. For the reason, the first member present wins among
    // failMsg, errorMessage and the envelope's msg, even if it is null or not a text; it then
    // gives the default wording instead of passing on. A failCode is kept if it is a text, even an
    // empty one, or an integer within 64 signed bits: 501 becomes "501", while 1.5 or true becomes
    // TASK_FAILED.
    const Case cases[] = {
        // The state word.
        {"SUCCESS in capitals", 200,
         record(R"({"state":"SUCCESS","resultJson":"{\"resultUrls\":[\"https://r.example/1.png\"]}"})"),
         succeeded("https://r.example/1.png")},
        {"resultJson invalid, resultUrls present", 200,
         record(R"({"state":"success","resultJson":"{not json","resultUrls":["https://r.example/2.png"]})"),
         succeeded("https://r.example/2.png")},
        {"succeeded without any address", 200, record(R"({"state":"completed","resultJson":"{not json"})"),
         failed("EMPTY_RESULT", "任务已完成但未返回结果图片链接")},
        {"status when no state", 200, record(R"({"status":"Succeeded","resultUrls":["u"]})"), succeeded("u")},
        {"state wins over status", 200, record(R"({"state":"generating","status":"success","resultUrls":["u"]})"),
         running()},
        {"state not a text is waiting", 200, record(R"({"state":1,"status":"success","resultUrls":["u"]})"), running()},
        {"canceled is failed", 200, record(R"({"state":"canceled","failMsg":"stopped"})"),
         failed("TASK_FAILED", "生图失败：stopped")},
        {"cancelled with ll is running", 200, record(R"({"state":"cancelled"})"), running()},
        {"waiting", 200, record(R"({"state":"waiting"})"), running()},
        {"data empty object", 200, record("{}"), running()},
        {"data a text", 200, record(R"("done")"), running()},
        {"data null", 200, record("null"), retry("任务状态同步中（data 为空）")},
        {"data absent", 200, R"({"code":200})", retry("任务状态同步中（data 为空）")},
        // The failed task's code and reason.
        {"text failCode", 200, record(R"({"state":"fail","failCode":"E_MODEL","failMsg":"Bad Prompt"})"),
         failed("E_MODEL", "生图失败：Bad Prompt")},
        {"empty failCode kept", 200, record(R"({"state":"error","failCode":"","failMsg":"x"})"),
         failed("", "生图失败：x")},
        {"integer failCode", 200, record(R"({"state":"FAILED","failCode":501,"failMsg":"x"})"),
         failed("501", "生图失败：x")},
        {"negative failCode", 200, record(R"({"state":"failed","failCode":-3,"failMsg":"x"})"),
         failed("-3", "生图失败：x")},
        {"fractional failCode", 200, record(R"({"state":"failed","failCode":1.5,"failMsg":"x"})"),
         failed("TASK_FAILED", "生图失败：x")},
        {"failCode beyond i64", 200, record(R"({"state":"failed","failCode":9223372036854775808,"failMsg":"x"})"),
         failed("TASK_FAILED", "生图失败：x")},
        {"boolean failCode", 200, record(R"({"state":"failed","failCode":true,"failMsg":"x"})"),
         failed("TASK_FAILED", "生图失败：x")},
        {"failMsg null does not consult msg", 200,
         R"({"code":200,"msg":"envelope","data":{"state":"fail","failMsg":null,"errorMessage":"e"}})",
         failed("TASK_FAILED", "生图失败：模型生成失败")},
        {"errorMessage without failMsg", 200, record(R"({"state":"fail","errorMessage":"e"})"),
         failed("TASK_FAILED", "生图失败：e")},
        {"envelope msg without both", 200, R"({"code":200,"msg":"envelope","data":{"state":"fail"}})",
         failed("TASK_FAILED", "生图失败：envelope")},
        {"nothing present", 200, R"({"code":200,"data":{"state":"fail"}})",
         failed("TASK_FAILED", "生图失败：模型生成失败")},
        {"errorMessage not a text", 200, record(R"({"state":"fail","errorMessage":5})"),
         failed("TASK_FAILED", "生图失败：模型生成失败")},
        {"nsfw in any case", 200, record(R"({"state":"fail","failCode":"X1","failMsg":"Flagged as NsFw"})"),
         failed("CONTENT_FILTERED", filtered)},
        {"safety", 200, record(R"({"state":"fail","failCode":7,"failMsg":"SAFETY system"})"),
         failed("CONTENT_FILTERED", filtered)},
        {"policy from msg", 200, R"({"code":200,"msg":"violates content Policy","data":{"state":"fail"}})",
         failed("CONTENT_FILTERED", filtered)},
        {"moderation", 200, record(R"({"state":"fail","errorMessage":"moderation"})"),
         failed("CONTENT_FILTERED", filtered)},
        // Status and code before the record.
        {"http 503 without reading the body", 503, "<html>not json", retry("Kie 轮询服务繁忙（HTTP 503）")},
        {"http 429", 429, R"({"code":200})", retry("Kie 轮询服务繁忙（HTTP 429）")},
        {"http 599", 599, "", retry("Kie 轮询服务繁忙（HTTP 599）")},
        {"body code 503", 200, R"({"code":503,"msg":"overloaded"})", retry("Kie 服务暂时繁忙（503）：overloaded")},
        {"body code 429 no msg", 200, R"({"code":429})", retry("Kie 服务暂时繁忙（429）：查询任务状态失败")},
        {"html with 401", 401, kHtmlPage, fatal(key)},
        {"html with 403", 403, kHtmlPage, fatal(key)},
        {"body code 401", 200, R"({"code":401})", fatal(key)},
        {"http 402", 402, R"({})", fatal(StudioError::insufficient_credits("Kie 账户积分不足"))},
        {"body code 402", 200, R"({"code":402})", fatal(StudioError::insufficient_credits("Kie 账户积分不足"))},
        {"http 404 with body code 200", 404, record(R"({"state":"success"})"),
         failed("KIE_200", "查询任务失败（200）：success")},
        {"body code 404", 200, R"({"code":404,"msg":"task not found"})",
         failed("KIE_404", "查询任务失败（404）：task not found")},
        {"negative body code is not busy", 200, R"({"code":-1})",
         failed("KIE_-1", "查询任务失败（-1）：查询任务状态失败")},
        {"code beyond i64 takes the status", 200, R"({"code":9223372036854775808,"data":{"state":"waiting"}})",
         running()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map_query_reply(c.status, c.body), c.expected);
    }
}

// Two sources are tried in order: resultJson, given as an object or as JSON text, then resultUrls
// beside it. A first source that is unreadable or has no usable first element must lead to the
// second, not to an error.
TEST(QueryReplyTest, ExtractsTheFirstResultAddress) {
    // Placed inside a quoted resultJson below, so the outer record stays shallow and parses. Only
    // the second parse, of the inner text, meets the 100,000 levels, and it has to fail in an
    // orderly way so that "c" from resultUrls is returned.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    struct Case {
        const char* name;
        std::string data;
        std::optional<std::string> url;
    };
    // Only the first element of a list is considered. With [5,"b"] the result is "c" from the next
    // source, not "b", and [null,"c"] in the last source gives nothing. An empty text still counts
    // as a found address and comes back as it is, which differs from finding none.
    const Case cases[] = {
        {"resultJson text", R"({"resultJson":"{\"resultUrls\":[\"a\",\"b\"]}","resultUrls":["c"]})", "a"},
        {"resultJson object", R"({"resultJson":{"resultUrls":["a"]},"resultUrls":["c"]})", "a"},
        {"resultJson text without urls", R"({"resultJson":"{}","resultUrls":["c"]})", "c"},
        {"resultJson text with empty urls", R"({"resultJson":"{\"resultUrls\":[]}","resultUrls":["c"]})", "c"},
        {"first element not a text moves to the next source",
         R"({"resultJson":"{\"resultUrls\":[5,\"b\"]}","resultUrls":["c"]})", "c"},
        {"resultJson text not json", R"({"resultJson":"[[","resultUrls":["c"]})", "c"},
        {"resultJson text nested 100,000 levels", R"({"resultJson":")" + deep + R"(","resultUrls":["c"]})", "c"},
        {"resultJson text an array", R"({"resultJson":"[\"a\"]","resultUrls":["c"]})", "c"},
        {"resultJson null", R"({"resultJson":null,"resultUrls":["c"]})", "c"},
        {"resultJson object without urls", R"({"resultJson":{"urls":["a"]},"resultUrls":["c"]})", "c"},
        {"empty text returned unchanged", R"({"resultUrls":[""]})", ""},
        {"resultUrls a text", R"({"resultUrls":"c"})", std::nullopt},
        {"resultUrls first null", R"({"resultUrls":[null,"c"]})", std::nullopt},
        {"nothing", R"({})", std::nullopt},
        {"data an array", R"([{"resultUrls":["c"]}])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = parse_reply_json(c.data);
        // The rows are JSON written by hand, so a slip in one is reported here with the parser's
        // text instead of being dereferenced on the next line.
        ASSERT_TRUE(data.has_value()) << data.error();
        EXPECT_EQ(extract_first_result_url(*data), c.url);
    }
}

// ---- What every envelope endpoint shares ----

// One envelope endpoint seen from the outside: its failure as a StudioError (nothing on success)
// and its parse-failure prefix. A query's transient failure or failed task shows as a Network
// error of its text.
struct Endpoint {
    const char* name;
    // Takes the HTTP status and the body. An empty result means that the reply was accepted, which
    // for a query includes a task that is still running.
    std::function<std::optional<StudioError>(int, std::string_view)> failure;
    // The fixed start of the message for a body that cannot be parsed; the parser's own reason is
    // expected to follow it.
    std::string unreadable_prefix;
};

// Reduces four different result types to one optional error, so that a shared rule is written once
// and run against each endpoint. A new endpoint with the same envelope joins these tests by being
// added to this list.
std::vector<Endpoint> envelope_endpoints() {
    // Lets through whatever address it is given, so a failure seen through the upload adapter
    // stems from the reply itself. The adapter captures it by copy, as the local is gone once this
    // function returns.
    const auto accept_all = [](std::string_view) -> Result<void> { return {}; };
    return {
        {"credits",
         [](int s, std::string_view b) -> std::optional<StudioError> {
             auto r = map_credits_reply(s, b);
             return r ? std::nullopt : std::optional(r.error());
         },
         "解析 Kie 积分响应失败："},
        {"upload",
         [accept_all](int s, std::string_view b) -> std::optional<StudioError> {
             auto r = map_upload_reply(s, b, accept_all);
             return r ? std::nullopt : std::optional(r.error());
         },
         "解析临时传图响应失败："},
        {"create",
         [](int s, std::string_view b) -> std::optional<StudioError> {
             auto r = map_create_task_reply(s, b);
             if (r) return std::nullopt;
             if (const auto* other = std::get_if<CreateTaskFailure::Other>(&r.error().failure)) return other->error;
             // The shared tests send nothing that should read as an expired address. If one is
             // reported all the same, this Validation error has neither the kind nor the text they
             // expect, so the test fails instead of passing unnoticed.
             return StudioError::validation("unexpected TempUrlExpired");
         },
         "解析建单响应失败："},
        {"query",
         [](int s, std::string_view b) -> std::optional<StudioError> {
             auto r = map_query_reply(s, b);
             if (r) {
                 // A failed task is a successful poll, so it has to be looked for on the value
                 // side; without this step the adapter would report it as no failure.
                 const auto* failed = std::get_if<TaskPoll::Failed>(&r->state);
                 return failed ? std::optional(StudioError::network(failed->message)) : std::nullopt;
             }
             if (const auto* fatal = std::get_if<QueryTaskError::Fatal>(&r.error().failure)) return fatal->error;
             // Fatal was ruled out on the line before, so Retryable is what remains; std::get
             // would throw if the variant held something else.
             return StudioError::network(std::get<QueryTaskError::Retryable>(r.error().failure).message);
         },
         "解析轮询响应异常："},
    };
}

TEST(EnvelopeEndpointsTest, RefusedKeyIsAnsweredBeforeTheBody) {
    for (const auto& endpoint : envelope_endpoints()) {
        for (const int status : {401, 403}) {
            // An HTML page, two bytes that cannot occur in UTF-8, and an empty body. A mapper that
            // parsed first would give a Network error for these, not the missing-key kind.
            for (const std::string& body : {std::string(kHtmlPage), std::string("\xff\xfe"), std::string()}) {
                SCOPED_TRACE(std::string(endpoint.name) + " " + std::to_string(status));
                const auto failure = endpoint.failure(status, body);
                // A failed ASSERT leaves the whole test, not just this round of the loop, which is
                // needed because the next line dereferences the result.
                ASSERT_TRUE(failure.has_value());
                EXPECT_EQ(failure->kind(), ErrorKind::ApiKeyMissing) << failure->debug_string();
            }
        }
    }
}

// Status 200 is used so that nothing is decided before the body is parsed. The parser has to
// refuse each body by returning an error, without exhausting the stack on the deep ones or copying
// the long one into its message.
TEST(EnvelopeEndpointsTest, UnreadableBodiesGiveTheEndpointsParseFailure) {
    // Balanced, and therefore valid by JSON's grammar, so a refusal of this text comes from its
    // depth and not from a syntax error.
    const std::string deep_arrays = std::string(100'000, '[') + std::string(100'000, ']');
    std::string deep_objects;
    for (int i = 0; i < 100'000; ++i) deep_objects += R"({"data":)";
    deep_objects += std::string(100'000, '}');
    // 6 << 20 is 6,291,456 letters with neither a closing quote nor a closing brace, so the
    // mistake shows only once the end of the body is reached.
    const std::string unterminated = R"({"code":200,"msg":")" + std::string(6 << 20, 'x');
    struct Body {
        const char* name;
        std::string text;
    };
    // In the UTF-8 row, C3 opens a two-byte sequence, but 28 is an ordinary parenthesis and cannot
    // continue it.
    const Body bodies[] = {
        {"html", "<html>502</html>"},
        {"invalid utf-8", "{\"code\":200,\"msg\":\"\xc3\x28\"}"},
        {"100,000 levels of arrays", deep_arrays},
        {"100,000 levels of objects", deep_objects},
        {"unterminated text of 6 MiB", unterminated},
    };
    for (const auto& endpoint : envelope_endpoints()) {
        for (const auto& body : bodies) {
            SCOPED_TRACE(std::string(endpoint.name) + ": " + body.name);
            const auto failure = endpoint.failure(200, body.text);
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->kind(), ErrorKind::Network) << failure->debug_string();
            EXPECT_TRUE(failure->message().starts_with(endpoint.unreadable_prefix)) << failure->message();
            // Longer than the prefix means that a reason was in fact added after it.
            EXPECT_GT(failure->message().size(), endpoint.unreadable_prefix.size());
            // The size is in bytes, and a Chinese character takes three of them. The limit shows
            // that the 6 MiB body is not echoed in the message.
            EXPECT_LT(failure->message().size(), 400u);
            // Must hold for the body with broken UTF-8 too, so its raw bytes may not be carried
            // over into the error text.
            EXPECT_TRUE(is_valid_utf8(failure->message()));
        }
    }
}

// The counterpart of the size limit above: parse errors stay short, but a message sent by the
// service is passed on whole. Code 418 is chosen because none of the four endpoints gives it a
// special meaning, so each takes its general failure path.
TEST(EnvelopeEndpointsTest, ServiceMessageOfSeveralMebibytesIsEmbeddedAsReceived) {
    // 4 << 20 is 4,194,304 letters after two Chinese characters, so a cut at either end of the
    // message would be noticed.
    const std::string message = "服务" + std::string(4 << 20, 'm');
    const std::string body = R"({"code":418,"msg":")" + message + R"("})";
    for (const auto& endpoint : envelope_endpoints()) {
        SCOPED_TRACE(endpoint.name);
        const auto failure = endpoint.failure(200, body);
        ASSERT_TRUE(failure.has_value());
        // Only the ending is compared, because the wording before the code differs from one
        // endpoint to the next.
        EXPECT_TRUE(failure->message().ends_with("（418）：" + message));
    }
}

// ---- Result download ----

TEST(DownloadOutcomeTest, StatusDecidesBeforeTheBody) {
    struct Case {
        int status;
        // Empty means that the status is acceptable and the body may be read.
        std::optional<QueryTaskError> expected;
    };
    const auto fatal_status = [](int s) {
        return QueryTaskError::fatal(network("下载生成结果图失败（HTTP " + std::to_string(s) + "）"));
    };
    const auto busy = [](int s) {
        return QueryTaskError::retryable("结果图下载节点繁忙（HTTP " + std::to_string(s) + "）");
    };
    // The rows sit on the edges of the ranges: 200 to 299 passes, while 199 and 300 are already
    // fatal. A retry is expected for 429 and from 500 upwards, with 600 included, so there is no
    // upper bound at 599. Here 403 is an ordinary fatal status and is not read as a refused key.
    const Case cases[] = {
        {200, std::nullopt},      {204, std::nullopt},      {299, std::nullopt},      {199, fatal_status(199)},
        {300, fatal_status(300)}, {304, fatal_status(304)}, {403, fatal_status(403)}, {404, fatal_status(404)},
        {429, busy(429)},         {500, busy(500)},         {503, busy(503)},         {600, busy(600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(map_download_status(c.status), c.expected);
    }
}

TEST(DownloadOutcomeTest, FinishesOnlyImagesThatPassTheGate) {
    const auto png = make_png(32, 24);
    // An accepted image comes back with the same bytes, not re-encoded.
    EXPECT_EQ(finish_download(png), DownloadResult(png));

    // The truncated row keeps the first half of a real PNG, so its opening bytes look right and a
    // test of the signature alone would let it through.
    const struct {
        const char* name;
        ImageBytes bytes;
    } refused[] = {
        {"empty", {}},
        {"not an image", ImageBytes(64, 'x')},
        {"truncated png", ImageBytes(png.begin(), png.begin() + png.size() / 2)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // The expected error is taken from the gate itself, so this test pins that the gate's
        // error is passed on unchanged inside a fatal one, and stays valid if the gate's wording
        // changes. The assertion below ensures that there is an error to read.
        const auto gate = validate_and_inspect_image_bytes(c.bytes);
        ASSERT_FALSE(gate.has_value());
        EXPECT_EQ(finish_download(c.bytes), DownloadResult(std::unexpected(QueryTaskError::fatal(gate.error()))));
    }
}

TEST(DownloadOutcomeTest, AddressCheckRefusalIsFatalAndUnchanged) {
    // One recorder serves both calls, so the final comparison also proves their order and that the
    // refused address reached the check exactly as given.
    RecordingCheck recorder;
    EXPECT_TRUE(check_result_address("https://r.example/a.png", recorder.check()).has_value());
    const auto refused = check_result_address("https://evil.example/a.png", recorder.check());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(),
              QueryTaskError::fatal(network("出站安全白名单拦截：域名 evil.example 不在 Kie.ai 官方白名单内")));
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"https://r.example/a.png", "https://evil.example/a.png"}));
    EXPECT_EQ(invalid_result_address("no scheme"), network("结果图链接格式无效：no scheme"));
}

TEST(DownloadOutcomeTest, BodyFailureTexts) {
    // 25 × 1024 × 1024 = 26,214,400 bytes, the 25MB named in the message below. Exceeding it is
    // fatal, as the same image would be too large again, whereas a broken stream may succeed on
    // another try.
    EXPECT_EQ(kMaxResultBytes, 26'214'400u);
    EXPECT_EQ(download_too_large(), QueryTaskError::fatal(StudioError::validation("结果图体积超过 25MB 安全上限")));
    EXPECT_EQ(download_stream_broken("connection reset"),
              QueryTaskError::retryable("读取结果图数据流中断：connection reset"));
}

// ---- Calls that got no reply ----

TEST(NoReplyTest, EachOperationMapsTheClientsFailure) {
    // The first argument of the calls below tells whether the client timed out. For balance,
    // upload and creation, true replaces the client's text with this common message, and false
    // keeps the client's text as a Network error.
    const auto timeout = network(std::string(kTimeoutMessage));
    EXPECT_EQ(credits_no_reply(true, "Operation timed out"), timeout);
    EXPECT_EQ(credits_no_reply(false, "Could not resolve host"), network("Could not resolve host"));
    EXPECT_EQ(upload_no_reply(true, "Operation timed out"), timeout);
    EXPECT_EQ(upload_no_reply(false, "SSL connect error"), network("SSL connect error"));
    // Without a reply no task can have been named, so the failure is expected to carry no id.
    EXPECT_EQ(create_task_no_reply(true, "Operation timed out"), CreateTaskFailure::other(timeout));
    EXPECT_EQ(create_task_no_reply(false, "Proxy CONNECT aborted"),
              CreateTaskFailure::other(network("Proxy CONNECT aborted")));
    // Polling keeps the client's own text, a time-out included, and asks again.
    EXPECT_EQ(query_no_reply(true, "Operation timed out"), QueryTaskError::retryable("Operation timed out"));
    EXPECT_EQ(query_no_reply(false, "Connection refused"), QueryTaskError::retryable("Connection refused"));
    // A download adds its own prefix to the client's text, for a time-out as well, and remains
    // retryable in both cases.
    EXPECT_EQ(download_no_reply(true, "Operation timed out"),
              QueryTaskError::retryable("下载结果图连接异常：Operation timed out"));
    EXPECT_EQ(download_no_reply(false, "Connection refused"),
              QueryTaskError::retryable("下载结果图连接异常：Connection refused"));
}

}  // namespace
}  // namespace lumacrest::test
