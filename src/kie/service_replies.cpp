/*
 * Turns the HTTP status and body of a service reply into the outcome of one operation: a balance,
 * an upload address, a task id, a task reading or a verdict on a download. The mappers that read a
 * body share one order: the status is judged first, then the body is read into an envelope, then
 * the envelope's own code is judged before its data is used. No state is kept between calls, so
 * what happens next rests on the kind of error returned. A download is split into steps: address
 * check, status, then the finished bytes.
 */
#include "kie/service_replies.h"

#include "delivery/image_gate.h"
#include "kie/decimal_text.h"
#include "kie/service_envelope.h"
#include "util/text.h"

#include <array>
#include <cmath>
#include <span>

namespace lumacrest {

namespace {

// ---- The texts, one block per operation ----

namespace credits_text {
constexpr std::string_view kFallback = "查询积分失败";
// Ends in a colon because the envelope reader's error text is appended to it.
constexpr std::string_view kUnreadable = "解析 Kie 积分响应失败：";
constexpr std::string_view kKeyRefused = "Kie API Key 无效或已失效，请核对后重新粘贴";
constexpr std::string_view kNoBalance = "Kie 积分响应缺少有效余额字段";
std::string unexpected_code(std::int64_t code, std::string_view message) {
    return "Kie 积分接口异常（" + std::to_string(code) + "）：" + std::string(message);
}
}  // namespace credits_text

namespace upload_text {
constexpr std::string_view kFallback = "临时传图失败";
constexpr std::string_view kUnreadable = "解析临时传图响应失败：";
constexpr std::string_view kKeyRefused = "Kie API Key 鉴权失败，请检查 Key 是否正确";
constexpr std::string_view kNoAddress = "Kie 临时传图响应缺少 downloadUrl";
constexpr std::string_view kInvalidAddress = "返回的临时图片 URL 无效：";
std::string unexpected_code(std::int64_t code, std::string_view message) {
    return "上传参考图失败（" + std::to_string(code) + "）：" + std::string(message);
}
}  // namespace upload_text

namespace create_text {
constexpr std::string_view kFallback = "创建生图任务失败";
constexpr std::string_view kUnreadable = "解析建单响应失败：";
constexpr std::string_view kKeyRefused = "Kie API Key 无效，请在顶部重新配置";
constexpr std::string_view kNoCredit = "Kie 账户剩余积分不足，请充值后点击重试";
constexpr std::string_view kNoTaskId = "Kie 未返回有效 taskId：";
std::string unexpected_code(std::int64_t code, std::string_view message) {
    return "创建任务失败（" + std::to_string(code) + "）：" + std::string(message);
}
}  // namespace create_text

namespace query_text {
constexpr std::string_view kFallback = "查询任务状态失败";
constexpr std::string_view kUnreadable = "解析轮询响应异常：";
constexpr std::string_view kKeyRefused = "Kie API Key 鉴权失效，请核对 Key 后重试";
constexpr std::string_view kNoCredit = "Kie 账户积分不足";
constexpr std::string_view kNoData = "任务状态同步中（data 为空）";
constexpr std::string_view kDefaultReason = "模型生成失败";
constexpr std::string_view kTaskFailedCode = "TASK_FAILED";
constexpr std::string_view kFilteredCode = "CONTENT_FILTERED";
constexpr std::string_view kFiltered = "图片或标题触发模型安全风控拦截，请微调措辞或更换照片重试";
constexpr std::string_view kEmptyResultCode = "EMPTY_RESULT";
constexpr std::string_view kEmptyResult = "任务已完成但未返回结果图片链接";
// The status form carries no service message because it answers before the body is read; busy_code
// is used once an envelope has been read.
std::string busy_status(int http_status) { return "Kie 轮询服务繁忙（HTTP " + std::to_string(http_status) + "）"; }
std::string busy_code(std::int64_t code, std::string_view message) {
    return "Kie 服务暂时繁忙（" + std::to_string(code) + "）：" + std::string(message);
}
// Code 422 becomes "KIE_422". Codes 401, 402, 403, 429 and those from 500 up do not get this far,
// as map_query_reply answers them earlier.
std::string failed_code(std::int64_t code) { return "KIE_" + std::to_string(code); }
std::string failed_query(std::int64_t code, std::string_view message) {
    return "查询任务失败（" + std::to_string(code) + "）：" + std::string(message);
}
std::string failed_task(std::string_view reason) { return "生图失败：" + std::string(reason); }
}  // namespace query_text

namespace download_text {
constexpr std::string_view kInvalidAddress = "结果图链接格式无效：";
constexpr std::string_view kNoReply = "下载结果图连接异常：";
// The 25MB in this text is kMaxResultBytes: 25 × 1024 × 1024 = 26,214,400. Change the two
// together.
constexpr std::string_view kTooLarge = "结果图体积超过 25MB 安全上限";
constexpr std::string_view kStreamBroken = "读取结果图数据流中断：";
std::string busy_status(int http_status) { return "结果图下载节点繁忙（HTTP " + std::to_string(http_status) + "）"; }
std::string failed_status(int http_status) { return "下载生成结果图失败（HTTP " + std::to_string(http_status) + "）"; }
}  // namespace download_text

// ---- Shared readings of a reply ----

bool is_success(int http_status, const ServiceEnvelope& envelope) {
    // Both numbers must be exactly 200, so HTTP 201, or HTTP 200 with another code in the
    // envelope, is no success even when data is present.
    return http_status == 200 && envelope.response_code == 200;
}

// A case-sensitive substring search without word boundaries. Callers lower-case the text first, so
// the words in their lists must be lower case too.
bool contains_any(std::string_view text, std::span<const std::string_view> words) {
    for (const auto word : words) {
        if (text.find(word) != std::string_view::npos) return true;
    }
    return false;
}

// The pointer refers into the Json value and owns nothing, so it is good only while that value
// lives unchanged. Null stands both for a missing member and for one of another type, which lets
// callers test once.
const std::string* as_text(const Json* value) {
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// ---- Credit balance ----

// A JSON number; the reader refuses one beyond a double, so it is finite.
std::optional<double> json_number(const Json* value) {
    // Null is accepted so that a find_member result can be passed straight in.
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

// Unlike a JSON number, a text can spell an infinity, hence the test for finiteness.
std::optional<double> finite_decimal_text(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const auto number = read_decimal_text(value.get_ref<const std::string&>());
    return number && std::isfinite(*number) ? number : std::nullopt;
}

// The first source that holds a balance: `data` itself, `data.credits`, `data.credit`, or `data` as
// a decimal text. A text that reads as an infinity or nan is no balance.
std::optional<double> balance_of(const Json& data) {
    // A source that holds no number is passed over: {"credits": "12", "credit": 7} gives 7,
    // because only `data` itself is also read as a text. A balance of 0 counts as found, since the
    // optional is tested and not the number in it.
    if (const auto number = json_number(&data)) return number;
    if (const auto number = json_number(find_member(data, "credits"))) return number;
    if (const auto number = json_number(find_member(data, "credit"))) return number;
    return finite_decimal_text(data);
}

// ---- Task creation ----

// The task a creation reply names: `data.taskId` when it is a text, else `data` when it is a text;
// a blank one names none. Returned as received, blanks included.
std::optional<std::string> named_task_id(const ServiceEnvelope& envelope) {
    const Json* data = envelope.data();
    if (!data) return std::nullopt;
    const std::string* id = as_text(find_member(*data, "taskId"));
    // This yields an id only for a bare text such as "data": "abc". When `taskId` is present but a
    // number, `data` is an object, so as_text gives null and no task is named.
    if (!id) id = as_text(data);
    if (!id || is_blank(*id)) return std::nullopt;
    return *id;
}

// Both words must occur, in either order and at any distance: "Insufficient credits" matches,
// "credit expired" does not.
bool reports_insufficient_credit(std::string_view message) {
    const std::string lowered = ascii_lowercase(message);
    return lowered.find("credit") != std::string::npos && lowered.find("insufficient") != std::string::npos;
}

// ---- Task record ----

constexpr std::array<std::string_view, 4> kFailedStates = {"fail", "failed", "error", "canceled"};
// Words in both state lists are lower case because state_word lowers what it returns. A final
// state that is in neither list would be polled as still running.
constexpr std::array<std::string_view, 3> kSucceededStates = {"success", "succeeded", "completed"};
constexpr std::array<std::string_view, 4> kFilterWords = {"safety", "nsfw", "policy", "moderation"};

// Compares whole words, unlike contains_any, so "failing" is not taken for the state "fail".
bool is_one_of(std::string_view word, std::span<const std::string_view> words) {
    for (const auto w : words) {
        if (word == w) return true;
    }
    return false;
}

// `data.state` when present, else `data.status`; a member that is no text, or none, is "waiting".
std::string state_word(const Json& data) {
    // Presence picks the member and its type is judged afterwards: {"state": 3, "status":
    // "success"} gives "waiting", not "success".
    const Json* chosen = find_member(data, "state");
    if (!chosen) chosen = find_member(data, "status");
    const std::string* word = as_text(chosen);
    return word ? ascii_lowercase(*word) : std::string("waiting");
}

// A text is kept as it is, a number that json_as_i64 can read becomes its decimal digits, and
// anything else, a missing member included, gives TASK_FAILED.
std::string fail_code(const Json& data) {
    const Json* code = find_member(data, "failCode");
    if (const std::string* text = as_text(code)) return *text;
    if (code) {
        if (const auto number = json_as_i64(*code)) return std::to_string(*number);
    }
    return std::string(query_text::kTaskFailedCode);
}

// The first member present among `data.failMsg`, `data.errorMessage` and the envelope's `msg`
// decides: its text, or the default reason when it is no text.
std::string fail_reason(const Json& data, const Json& envelope) {
    const Json* reason = find_member(data, "failMsg");
    if (!reason) reason = find_member(data, "errorMessage");
    if (!reason) reason = find_member(envelope, "msg");
    const std::string* text = as_text(reason);
    return text ? *text : std::string(query_text::kDefaultReason);
}

// The filter words are sought in the bare reason, and a match replaces both the service's code and
// its text. "Blocked by Safety system" gives CONTENT_FILTERED, while "timeout" with a `failCode`
// of "501" keeps "501" and gets the general prefix before its reason.
TaskPoll failed_task(const Json& data, const Json& envelope) {
    std::string reason = fail_reason(data, envelope);
    if (contains_any(ascii_lowercase(reason), kFilterWords))
        return TaskPoll::Failed{std::string(query_text::kFilteredCode), std::string(query_text::kFiltered)};
    return TaskPoll::Failed{fail_code(data), query_text::failed_task(reason)};
}

// A finished task without an address becomes a Failed reading and not a retryable error: the state
// is final, so polling must end.
TaskPoll succeeded_task(const Json& data) {
    if (auto url = extract_first_result_url(data)) return TaskPoll::Succeeded{std::move(*url)};
    return TaskPoll::Failed{std::string(query_text::kEmptyResultCode), std::string(query_text::kEmptyResult)};
}

// The first element of `holder.resultUrls` when that is a non-empty array starting with a text.
std::optional<std::string> first_result_url_in(const Json& holder) {
    const Json* urls = find_member(holder, "resultUrls");
    // The empty test must come before front(), which is undefined on an empty array. Later
    // elements are not tried when the first is no text.
    if (!urls || !urls->is_array() || urls->empty()) return std::nullopt;
    if (const std::string* first = as_text(&urls->front())) return *first;
    return std::nullopt;
}

}  // namespace

// ---- Credit balance ----

Result<CreditBalance> map_credits_reply(int http_status, std::string_view body) {
    // A refused key is answered before the body is read: a gateway's page for it is no JSON.
    if (is_key_refusal(http_status)) return fail(StudioError::api_key_missing(std::string(credits_text::kKeyRefused)));
    auto envelope = read_service_envelope(http_status, body, credits_text::kFallback);
    if (!envelope) return fail(StudioError::network(std::string(credits_text::kUnreadable) + envelope.error()));
    // The key can also be refused inside the body, for example HTTP 200 with code 401. Testing
    // this before is_success keeps it from being reported as a network error.
    if (is_key_refusal(envelope->response_code))
        return fail(StudioError::api_key_missing(std::string(credits_text::kKeyRefused)));
    // The text shows the envelope's code even when it was the HTTP status that failed the test.
    if (!is_success(http_status, *envelope))
        return fail(
            StudioError::network(credits_text::unexpected_code(envelope->response_code, envelope->response_message)));
    const Json* data = envelope->data();
    // Missing `data` and `data` without a balance end in the same error, so a reply that cannot be
    // understood is not shown as a balance of zero.
    const auto balance = data ? balance_of(*data) : std::nullopt;
    if (!balance) return fail(StudioError::network(std::string(credits_text::kNoBalance)));
    return CreditBalance{*balance};
}

StudioError credits_no_reply(bool timed_out, std::string_view client_text) {
    return StudioError::from_http_error(timed_out, client_text);
}

// ---- Reference upload ----

Result<std::string> map_upload_reply(int http_status, std::string_view body, const AddressCheck& check) {
    if (is_key_refusal(http_status)) return fail(StudioError::api_key_missing(std::string(upload_text::kKeyRefused)));
    auto envelope = read_service_envelope(http_status, body, upload_text::kFallback);
    if (!envelope) return fail(StudioError::network(std::string(upload_text::kUnreadable) + envelope.error()));
    if (is_key_refusal(envelope->response_code))
        return fail(StudioError::api_key_missing(std::string(upload_text::kKeyRefused)));
    if (!is_success(http_status, *envelope))
        return fail(
            StudioError::network(upload_text::unexpected_code(envelope->response_code, envelope->response_message)));

    // `downloadUrl` when present, else `fileUrl`; a present `downloadUrl` that is no text is not
    // replaced by the other.
    const Json* data = envelope->data();
    const Json* chosen = nullptr;
    if (data) {
        chosen = find_member(*data, "downloadUrl");
        if (!chosen) chosen = find_member(*data, "fileUrl");
    }
    // Null passes through as_text, so missing data, the absence of both members and a member of
    // another type all meet in the one test below.
    const std::string* address = as_text(chosen);
    if (!address) return fail(StudioError::network(std::string(upload_text::kNoAddress)));
    // TRY leaves the function with the check's error, so an address that fails the check is not
    // handed to the caller.
    TRY(check(*address));
    return *address;
}

StudioError upload_no_reply(bool timed_out, std::string_view client_text) {
    return StudioError::from_http_error(timed_out, client_text);
}

StudioError invalid_upload_address(std::string_view parser_text) {
    return StudioError::network(std::string(upload_text::kInvalidAddress) + std::string(parser_text));
}

// ---- Task creation ----

std::expected<std::string, CreateTaskFailure> map_create_task_reply(int http_status, std::string_view body) {
    using Failure = std::unexpected<CreateTaskFailure>;
    // The id is optional because the key can be refused at two points: by the status, before a
    // body was read, and by the envelope's code, when the reply may still name a task.
    const auto key_refused = [](std::optional<std::string> task_id = std::nullopt) {
        return Failure(CreateTaskFailure::other(StudioError::api_key_missing(std::string(create_text::kKeyRefused)),
                                                std::move(task_id)));
    };
    if (is_key_refusal(http_status)) return key_refused();
    auto envelope = read_service_envelope(http_status, body, create_text::kFallback);
    if (!envelope)
        return Failure(
            CreateTaskFailure::other(StudioError::network(std::string(create_text::kUnreadable) + envelope.error())));

    const std::int64_t code = envelope->response_code;
    const std::string& message = envelope->response_message;
    // A reply that names a task may have started a paid task: it is never read as a refusal for
    // credit or for an expired address, and any failure carries the id so the task is polled.
    auto task_id = named_task_id(*envelope);
    // The id is moved only on paths that return at once, so the tests further down still see it
    // whole.
    if (is_key_refusal(code)) return key_refused(std::move(task_id));
    if (!task_id) {
        // Any one of the three signs is enough. They must be tested before the expired address: a
        // 422 saying "insufficient credit for image" also contains "image" and would otherwise
        // cause a new upload instead of telling the user to top up.
        if (http_status == 402 || code == 402 || reports_insufficient_credit(message))
            return Failure(
                CreateTaskFailure::other(StudioError::insufficient_credits(std::string(create_text::kNoCredit))));
        // The 422 is required because the words looked for, such as "file" and "image", are too
        // common to decide by the message alone.
        if ((http_status == 422 || code == 422) && is_likely_expired_temp_url_msg(message))
            return Failure(CreateTaskFailure::TempUrlExpired{message});
    }
    if (is_success(http_status, *envelope)) {
        // A success without an id leaves nothing to poll, so it becomes a failure that shows the
        // service's message.
        if (task_id) return std::move(*task_id);
        return Failure(CreateTaskFailure::other(StudioError::network(std::string(create_text::kNoTaskId) + message)));
    }
    // With HTTP 200, code 500 and a `taskId` of "t1", the result is an Other that holds both the
    // network error and "t1".
    return Failure(CreateTaskFailure::other(StudioError::network(create_text::unexpected_code(code, message)),
                                            std::move(task_id)));
}

// Without a reply no id is known, so `task_id` stays empty.
CreateTaskFailure create_task_no_reply(bool timed_out, std::string_view client_text) {
    return CreateTaskFailure::other(StudioError::from_http_error(timed_out, client_text));
}

bool is_likely_expired_temp_url_msg(std::string_view message) {
    // One substring is enough: "Image fetch failed" matches through "image", while "prompt is too
    // long" matches nothing. "expire" also covers "expired" and "expires".
    static constexpr std::array<std::string_view, 7> kWords = {"url",   "expire", "tempfile", "download",
                                                               "image", "file",   "404"};
    return contains_any(ascii_lowercase(message), kWords);
}

// ---- Task record ----

std::expected<TaskPoll, QueryTaskError> map_query_reply(int http_status, std::string_view body) {
    using Failure = std::unexpected<QueryTaskError>;
    // Decided by the status alone, before the body is read.
    if (is_busy_reply(http_status)) return Failure(QueryTaskError::retryable(query_text::busy_status(http_status)));
    const auto key_refused = [] {
        return Failure(QueryTaskError::fatal(StudioError::api_key_missing(std::string(query_text::kKeyRefused))));
    };
    if (is_key_refusal(http_status)) return key_refused();

    auto envelope = read_service_envelope(http_status, body, query_text::kFallback);
    // A body that cannot be read says nothing about the task itself, so the query may be repeated.
    if (!envelope) return Failure(QueryTaskError::retryable(std::string(query_text::kUnreadable) + envelope.error()));
    const std::int64_t code = envelope->response_code;
    const std::string& message = envelope->response_message;
    if (is_key_refusal(code)) return key_refused();
    // Must stay before the is_success test, which would turn a 402 into a Failed reading with the
    // code KIE_402.
    if (http_status == 402 || code == 402)
        return Failure(QueryTaskError::fatal(StudioError::insufficient_credits(std::string(query_text::kNoCredit))));
    // Catches a busy service behind an ordinary status: HTTP 200 with code 500 is asked again.
    // Below the next test it would end the task as KIE_500.
    if (is_busy_reply(code)) return Failure(QueryTaskError::retryable(query_text::busy_code(code, message)));
    // What is left is a final answer, so it is returned as a reading of the task and not as a
    // query error.
    if (!is_success(http_status, *envelope))
        return TaskPoll::Failed{query_text::failed_code(code), query_text::failed_query(code, message)};

    const Json* data = envelope->data();
    // Missing data and a JSON null are both asked again. An empty object passes this test and,
    // having no state, reads as "waiting".
    if (!data || data->is_null()) return Failure(QueryTaskError::retryable(std::string(query_text::kNoData)));
    const std::string state = state_word(*data);
    if (is_one_of(state, kFailedStates)) return failed_task(*data, envelope->value);
    if (is_one_of(state, kSucceededStates)) return succeeded_task(*data);
    // Any word outside the two lists counts as unfinished.
    return TaskPoll::Running{};
}

QueryTaskError query_no_reply(bool /*timed_out*/, std::string_view client_text) {
    return QueryTaskError::retryable(std::string(client_text));
}

// With the `resultJson` text {"resultUrls": ["A"]} and `data.resultUrls` ["B"], the result is "A".
// If `resultJson` is a text that does not parse, or an object without a usable list, the result is
// "B".
std::optional<std::string> extract_first_result_url(const Json& data) {
    if (const Json* result_json = find_member(data, "resultJson")) {
        if (const std::string* text = as_text(result_json)) {
            // A text that does not parse, or holds no address, leaves `data.resultUrls`.
            if (const auto parsed = parse_reply_json(*text)) {
                // The address is a copy, so it outlives `parsed`, which is destroyed at the end of
                // this block.
                if (auto url = first_result_url_in(*parsed)) return url;
            }
        } else if (auto url = first_result_url_in(*result_json)) {
            return url;
        }
    }
    return first_result_url_in(data);
}

// ---- Result download ----

std::expected<void, QueryTaskError> check_result_address(std::string_view url, const AddressCheck& check) {
    // Fatal because another attempt would check the same address again.
    if (auto checked = check(url); !checked) return std::unexpected(QueryTaskError::fatal(std::move(checked).error()));
    return {};
}

StudioError invalid_result_address(std::string_view parser_text) {
    return StudioError::network(std::string(download_text::kInvalidAddress) + std::string(parser_text));
}

// The busy test comes first, since a 503 also lies outside 200 to 299 and would otherwise be
// fatal. A 404 or an unfollowed 302 is fatal; unlike is_success, any 2xx passes.
std::optional<QueryTaskError> map_download_status(int http_status) {
    if (is_busy_reply(http_status)) return QueryTaskError::retryable(download_text::busy_status(http_status));
    if (http_status < 200 || http_status > 299)
        return QueryTaskError::fatal(StudioError::network(download_text::failed_status(http_status)));
    return std::nullopt;
}

// A time-out and a broken connection are both asked again, so the flag makes no difference here.
QueryTaskError download_no_reply(bool /*timed_out*/, std::string_view client_text) {
    return QueryTaskError::retryable(std::string(download_text::kNoReply) + std::string(client_text));
}

// Fatal, as the same image would exceed the limit again.
QueryTaskError download_too_large() {
    return QueryTaskError::fatal(StudioError::validation(std::string(download_text::kTooLarge)));
}

// Retryable, since a new attempt can still bring the whole body.
QueryTaskError download_stream_broken(std::string_view client_text) {
    return QueryTaskError::retryable(std::string(download_text::kStreamBroken) + std::string(client_text));
}

// The bytes are taken by value so that a caller can move them in, and the return moves them on
// without a copy. A refusal by the gate is fatal: these bytes did arrive whole.
std::expected<ImageBytes, QueryTaskError> finish_download(ImageBytes bytes) {
    if (auto inspected = validate_and_inspect_image_bytes(bytes); !inspected)
        return std::unexpected(QueryTaskError::fatal(std::move(inspected).error()));
    return bytes;
}

// The wide parameter takes both an int HTTP status and an envelope code. 402 is left out because
// it stands for missing credit, which callers answer separately.
bool is_key_refusal(std::int64_t code) { return code == 401 || code == 403; }
// The upper end is open, so an envelope code of 1000 counts as busy just as 503 does.
bool is_busy_reply(std::int64_t code) { return code == 429 || code >= 500; }

}  // namespace lumacrest
