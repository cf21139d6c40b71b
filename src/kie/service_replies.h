#pragma once

// What each reply of the generation service means: one function per operation that maps the HTTP
// status and the body of its reply onto the operation's outcome, and one that maps a call that got
// no reply at all. Nothing here touches the network; the gateway sends the request and hands the
// reply over.

#include "error/result.h"
#include "kie/credit_balance.h"
#include "kie/task_outcomes.h"
#include "util/json.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

using ImageBytes = std::vector<std::uint8_t>;

// The gateway's check of an address the service handed back: it parses as an absolute URL and
// passes the outbound-address rule. Its error is answered unchanged.
using AddressCheck = std::function<Result<void>(std::string_view url)>;

// An HTTP status or service code that refuses the key (401, 403), and one of a busy service (429,
// 5xx); the gateway reads them too, to skip bodies the status alone answers.
bool is_key_refusal(std::int64_t code);
bool is_busy_reply(std::int64_t code);

// ---- Credit balance ----

Result<CreditBalance> map_credits_reply(int http_status, std::string_view body);
StudioError credits_no_reply(bool timed_out, std::string_view client_text);

// ---- Reference upload ----

// The temporary address of the uploaded file, exactly as received.
Result<std::string> map_upload_reply(int http_status, std::string_view body, const AddressCheck& check);
StudioError upload_no_reply(bool timed_out, std::string_view client_text);
// The error of an upload address that does not parse, for the gateway's AddressCheck.
StudioError invalid_upload_address(std::string_view parser_text);

// ---- Task creation ----

// The task id, exactly as received.
std::expected<std::string, CreateTaskFailure> map_create_task_reply(int http_status, std::string_view body);
CreateTaskFailure create_task_no_reply(bool timed_out, std::string_view client_text);

// Whether a refusal of task creation reads like an expired or unusable reference address (ASCII
// letters compared without case).
bool is_likely_expired_temp_url_msg(std::string_view message);

// ---- Task record ----

std::expected<TaskPoll, QueryTaskError> map_query_reply(int http_status, std::string_view body);
// Transient: the client's own text, the time-out included.
QueryTaskError query_no_reply(bool timed_out, std::string_view client_text);

// The first result address of a finished task's `data`: from the `resultJson` text, the
// `resultJson` object or `data.resultUrls`, whichever first holds a text as its first element.
std::optional<std::string> extract_first_result_url(const Json& data);

// ---- Result download ----

// The largest result image accepted; a body that would grow beyond it stops there.
inline constexpr std::size_t kMaxResultBytes = 26'214'400;

// The address check before any request; its refusal is fatal.
std::expected<void, QueryTaskError> check_result_address(std::string_view url, const AddressCheck& check);
// The error of a result address that does not parse, for the gateway's AddressCheck.
StudioError invalid_result_address(std::string_view parser_text);
// The reply's status decides before its body is read: nothing when it is a success.
std::optional<QueryTaskError> map_download_status(int http_status);
QueryTaskError download_no_reply(bool timed_out, std::string_view client_text);
// The body grew beyond kMaxResultBytes.
QueryTaskError download_too_large();
// A chunk of the body failed to arrive.
QueryTaskError download_stream_broken(std::string_view client_text);
// The whole body passed through the image gate: the bytes unchanged, or the gate's refusal.
std::expected<ImageBytes, QueryTaskError> finish_download(ImageBytes bytes);

}  // namespace lumacrest
