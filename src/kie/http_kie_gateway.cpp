/*
 * Carries out the service's operations as one HTTPS request each and leaves the meaning of every
 * answer to mapping functions. The calls that need a key share one path: make the token, build a
 * client with the operation's own time-out, send the request under a body policy, then map either
 * the missing reply or the status and body. The download differs: it checks the address first,
 * sends no key, caps the body and returns raw bytes. The only state shared between calls is the
 * configuration, which is read here and never changed.
 */
#include "kie/http_kie_gateway.h"

#include "kie/bearer_token.h"
#include "network/http_client.h"
#include "network/mime_type.h"
#include "network/outbound_rule.h"
#include "network/parsed_url.h"

#include <string>

namespace lumacrest {

namespace {

constexpr std::string_view kCreditPath = "/api/v1/chat/credit";
constexpr std::string_view kUploadPath = "/api/file-stream-upload";
constexpr std::string_view kCreateTaskPath = "/api/v1/jobs/createTask";
// Ends in the open parameter, so the task id has to be appended last.
constexpr std::string_view kQueryTaskPath = "/api/v1/jobs/recordInfo?taskId=";
constexpr std::string_view kUploadFolder = "images/lumacrest-inputs";

// Joins the parts as they stand: the host must come without a scheme and the path must begin with
// a slash.
std::string https_url(std::string_view host, std::string_view path) {
    std::string url = "https://";
    url.append(host).append(path);
    return url;
}

// A view, not a copy: the reply that owns the body must outlive it. The callers keep the reply in
// a local variable until the mapping has returned.
std::string_view as_text(const Bytes& body) { return {reinterpret_cast<const char*>(body.data()), body.size()}; }

// A token of nullopt leaves the request without a key, and the default body serves the GET calls.
HttpRequest request_to(HttpMethod method, std::string url, std::optional<std::string> token, HttpBody body = {}) {
    HttpRequest request;
    request.method = method;
    request.url = std::move(url);
    request.bearer_token = std::move(token);
    request.body = std::move(body);
    return request;
}

// `read_body` is given the status and decides whether the body is read at all. Leaving out
// `byte_cap` sets no limit in the policy.
BodyPolicy body_policy(std::function<bool(std::uint16_t)> read_body, std::optional<std::size_t> byte_cap = {}) {
    BodyPolicy policy;
    policy.read_body = std::move(read_body);
    policy.byte_cap = byte_cap;
    return policy;
}

// An envelope body is read unless the status alone already answers: a refused key always does.
BodyPolicy envelope_policy() {
    return body_policy([](std::uint16_t status) { return !is_key_refusal(status); });
}

// A call that ended without a whole reply, as the reply mappings take it.
template <typename Mapping>
auto no_reply(const HttpFailure& failure, Mapping mapping) {
    // Only a time-out passes true; any other failure kind passes false with its text. The return
    // type follows the mapping, so each operation gets its own error type from the same helper.
    return mapping(failure.kind == HttpFailureKind::TimedOut, failure.text);
}

// The address the service handed back must parse and pass the outbound rule; `invalid` words the
// parse failure for the operation.
AddressCheck address_check(const KieHosts& hosts, StudioError (*invalid)(std::string_view)) {
    // The hosts are captured by reference, so the check must not outlive them. Here it is used
    // only within a call on the gateway that owns the configuration.
    return [&hosts, invalid](std::string_view url) -> Result<void> {
        auto parsed = parse_absolute_url(url);
        if (!parsed) return fail(invalid(parsed.error()));
        return validate_kie_outbound_url(*parsed, hosts);
    };
}

}  // namespace

Result<CreditBalance> HttpKieGateway::fetch_credits(std::string_view api_key, const NetworkSettings& network) {
    // TRY leaves the method with the error, so a key that yields no token ends the call before a
    // client is built.
    auto token = TRY(bearer_token(api_key));
    auto client = TRY(build_kie_http_client(network, kCreditsTimeoutSeconds, m_config));
    const auto request = request_to(HttpMethod::Get, https_url(m_config.hosts.api_host, kCreditPath), std::move(token));
    const auto reply = client.send(request, envelope_policy());
    if (!reply) return fail(no_reply(reply.error(), credits_no_reply));
    return map_credits_reply(reply->status, as_text(reply->body));
}

Result<std::string> HttpKieGateway::upload_file_stream(std::string_view api_key, std::string_view file_name,
                                                       std::string_view mime_type, ImageBytes bytes,
                                                       const NetworkSettings& network) {
    auto token = TRY(bearer_token(api_key));
    auto client = TRY(build_kie_http_client(network, kUploadTimeoutSeconds, m_config));
    // Stops a bad type before the form is built and anything is sent. The plain parse error is
    // wrapped as a validation error here.
    if (auto checked = check_mime_type(mime_type); !checked) return fail(StudioError::validation(checked.error()));
    MultipartForm form;
    form.parts.emplace_back(FormText{"uploadPath", std::string(kUploadFolder)});
    form.parts.emplace_back(FormText{"fileName", std::string(file_name)});
    // The file name goes out twice, as a text field and with the file part. The bytes are moved
    // because the method owns its copy of the image.
    form.parts.emplace_back(FormFile{"file", std::string(file_name), std::string(mime_type), std::move(bytes)});
    const auto request = request_to(HttpMethod::Post, https_url(m_config.hosts.upload_host, kUploadPath),
                                    std::move(token), std::move(form));
    const auto reply = client.send(request, envelope_policy());
    if (!reply) return fail(no_reply(reply.error(), upload_no_reply));
    // The mapping receives the address check along with the reply, so an address can be judged
    // before it is returned to the caller.
    return map_upload_reply(reply->status, as_text(reply->body), address_check(m_config.hosts, invalid_upload_address));
}

std::expected<std::string, CreateTaskFailure> HttpKieGateway::create_task(std::string_view api_key,
                                                                          const nlohmann::json& payload,
                                                                          const NetworkSettings& network) {
    auto token = bearer_token(api_key);
    // TRY is not used here because the plain error must first be wrapped in the failure type of
    // this operation.
    if (!token) return std::unexpected(CreateTaskFailure::other(token.error()));
    auto client = build_kie_http_client(network, kCreateTaskTimeoutSeconds, m_config);
    if (!client) return std::unexpected(CreateTaskFailure::other(client.error()));
    // Compact output with non-ASCII text kept as UTF-8. With `replace`, an invalid byte sequence
    // in a prompt becomes U+FFFD; the default handler would throw.
    const std::string document = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const auto request =
        request_to(HttpMethod::Post, https_url(m_config.hosts.api_host, kCreateTaskPath), std::move(*token),
                   ContentBody{"application/json", Bytes(document.begin(), document.end())});
    const auto reply = client->send(request, envelope_policy());
    // A lost reply does not prove that no task was created, so sending the request again here
    // could create a second one.
    if (!reply) return std::unexpected(no_reply(reply.error(), create_task_no_reply));
    return map_create_task_reply(reply->status, as_text(reply->body));
}

std::expected<TaskPoll, QueryTaskError> HttpKieGateway::query_task(std::string_view api_key, std::string_view task_id,
                                                                   const NetworkSettings& network) {
    auto token = bearer_token(api_key);
    // Without a token or a client no query can be sent, so both errors are reported as fatal.
    if (!token) return std::unexpected(QueryTaskError::fatal(token.error()));
    auto client = build_kie_http_client(network, kQueryTaskTimeoutSeconds, m_config);
    if (!client) return std::unexpected(QueryTaskError::fatal(client.error()));
    std::string path(kQueryTaskPath);
    // Encoded because a raw "&" or "#" in the id would end the parameter early.
    path.append(percent_encoded(task_id));
    const auto request = request_to(HttpMethod::Get, https_url(m_config.hosts.api_host, path), std::move(*token));
    // A busy service answers by its status alone.
    const auto policy =
        body_policy([](std::uint16_t status) { return !is_key_refusal(status) && !is_busy_reply(status); });
    const auto reply = client->send(request, policy);
    if (!reply) return std::unexpected(no_reply(reply.error(), query_no_reply));
    return map_query_reply(reply->status, as_text(reply->body));
}

std::expected<ImageBytes, QueryTaskError> HttpKieGateway::download_result_bytes(std::string_view result_url,
                                                                                const NetworkSettings& network) {
    // Checked before a client exists, so a refused address never reaches the network.
    if (auto admitted = check_result_address(result_url, address_check(m_config.hosts, invalid_result_address));
        !admitted)
        return std::unexpected(std::move(admitted).error());
    auto client = build_kie_http_client(network, kDownloadTimeoutSeconds, m_config);
    if (!client) return std::unexpected(QueryTaskError::fatal(client.error()));
    // No key goes with it: a result host is not the service's own.
    const auto request = request_to(HttpMethod::Get, std::string(result_url), std::nullopt);
    // The same status mapping decides here whether to read the body and below whether to refuse
    // the reply. Keep the two in step, or a body that was never read could reach
    // `finish_download`.
    const auto policy =
        body_policy([](std::uint16_t status) { return !map_download_status(status).has_value(); }, kMaxResultBytes);
    auto reply = client->send(request, policy);
    if (!reply) {
        // An oversized body and a broken stream have errors of their own; the remaining kinds,
        // time-outs included, take the common route.
        switch (reply.error().kind) {
        case HttpFailureKind::BodyTooLarge: return std::unexpected(download_too_large());
        case HttpFailureKind::StreamBroken: return std::unexpected(download_stream_broken(reply.error().text));
        default: return std::unexpected(no_reply(reply.error(), download_no_reply));
        }
    }
    if (auto refused = map_download_status(reply->status)) return std::unexpected(std::move(*refused));
    // The reply is not const, so that the image can be moved out without a copy.
    return finish_download(std::move(reply->body));
}

}  // namespace lumacrest
