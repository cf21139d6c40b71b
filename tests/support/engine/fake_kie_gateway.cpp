/*
 * Answers the generation service's operations from scripts or defaults while a test watches and
 * steers the calls. Each operation first goes through enter(), which logs it and blocks while its
 * kind is held, and then takes the next scripted outcome or makes a default. One mutex guards the
 * log, the held kinds, the waiting counts and the scripts; one condition variable wakes both held
 * calls and a test waiting for them.
 */
#include "support/engine/fake_kie_gateway.h"

#include "support/image_fixtures.h"

#include <algorithm>
#include <chrono>

namespace lumacrest::test {

namespace {
// Indexes m_waiting, which has 5 places for the 5 enumerators (Credits 0 to Download 4); a new
// kind needs a larger vector.
std::size_t slot(GatewayCall call) { return static_cast<std::size_t>(call); }
}  // namespace

std::size_t FakeKieGateway::enter(RecordedGatewayCall call) {
    std::unique_lock lock(m_mutex);
    const GatewayCall kind = call.call;
    m_calls.push_back(std::move(call));
    // Counted under the lock that added the call, so serials within a kind are unique. Scripted
    // answers use them up too: after one scripted creation, the next default is "task-2".
    const std::size_t serial = count_locked(kind);
    ++m_waiting[slot(kind)];
    m_changed.notify_all();
    // The condition is checked first, so a kind that isn't held passes without giving up the lock,
    // and its brief count in m_waiting goes unseen. Releasing another kind wakes this call only to
    // wait again.
    m_changed.wait(lock, [&] { return std::ranges::find(m_held, kind) == m_held.end(); });
    --m_waiting[slot(kind)];
    return serial;
}

// Takes outcomes in the order they were scripted. It runs after enter() has returned, so a test
// can hold a call, script its answer and then release it. With several calls of one kind at once,
// the lock decides which gets which outcome, whatever their serials.
template <typename T>
std::optional<T> FakeKieGateway::next(std::deque<T>& queue) {
    const std::lock_guard lock(m_mutex);
    if (queue.empty()) return std::nullopt;
    T outcome = std::move(queue.front());
    queue.pop_front();
    return outcome;
}

Result<CreditBalance> FakeKieGateway::fetch_credits(std::string_view api_key, const NetworkSettings& network) {
    enter({GatewayCall::Credits, std::string(api_key), "", nullptr, 0, network});
    if (auto scripted = next(m_credits)) return std::move(*scripted);
    return CreditBalance{100};
}

Result<std::string> FakeKieGateway::upload_file_stream(std::string_view api_key, std::string_view file_name,
                                                       std::string_view mime_type, ImageBytes bytes,
                                                       const NetworkSettings& network) {
    const std::size_t serial = enter({GatewayCall::Upload, std::string(api_key), std::string(file_name),
                                      std::string(mime_type), bytes.size(), network});
    if (auto scripted = next(m_uploads)) return std::move(*scripted);
    return "https://img.result.test/up/" + std::to_string(serial) + ".png";
}

std::expected<std::string, CreateTaskFailure> FakeKieGateway::create_task(std::string_view api_key,
                                                                          const nlohmann::json& payload,
                                                                          const NetworkSettings& network) {
    const std::size_t serial = enter({GatewayCall::CreateTask, std::string(api_key), "", payload, 0, network});
    if (auto scripted = next(m_creates)) return std::move(*scripted);
    return "task-" + std::to_string(serial);
}

std::expected<TaskPoll, QueryTaskError> FakeKieGateway::query_task(std::string_view api_key, std::string_view task_id,
                                                                   const NetworkSettings& network) {
    enter({GatewayCall::QueryTask, std::string(api_key), std::string(task_id), nullptr, 0, network});
    if (auto scripted = next(m_queries)) return std::move(*scripted);
    return TaskPoll::Succeeded{"https://img.result.test/out/" + std::string(task_id) + ".png"};
}

std::expected<ImageBytes, QueryTaskError> FakeKieGateway::download_result_bytes(std::string_view result_url,
                                                                                const NetworkSettings& network) {
    // This operation takes no API key, so the log holds an empty one.
    enter({GatewayCall::Download, "", std::string(result_url), nullptr, 0, network});
    if (auto scripted = next(m_downloads)) return std::move(*scripted);
    return make_png(64, 48);
}

void FakeKieGateway::script_credits(Result<CreditBalance> outcome) {
    const std::lock_guard lock(m_mutex);
    m_credits.push_back(std::move(outcome));
}
void FakeKieGateway::script_upload(Result<std::string> outcome) {
    const std::lock_guard lock(m_mutex);
    m_uploads.push_back(std::move(outcome));
}
void FakeKieGateway::script_create(std::expected<std::string, CreateTaskFailure> outcome) {
    const std::lock_guard lock(m_mutex);
    m_creates.push_back(std::move(outcome));
}
void FakeKieGateway::script_query(std::expected<TaskPoll, QueryTaskError> outcome) {
    const std::lock_guard lock(m_mutex);
    m_queries.push_back(std::move(outcome));
}
void FakeKieGateway::script_download(std::expected<ImageBytes, QueryTaskError> outcome) {
    const std::lock_guard lock(m_mutex);
    m_downloads.push_back(std::move(outcome));
}

void FakeKieGateway::hold(GatewayCall call) {
    const std::lock_guard lock(m_mutex);
    // Calls already past their wait in enter() aren't stopped. No wake-up is needed, since adding
    // a kind can't let a waiting call go on.
    m_held.push_back(call);
}

void FakeKieGateway::release(GatewayCall call) {
    {
        const std::lock_guard lock(m_mutex);
        // Removes every entry of the kind, so one release undoes repeated holds.
        std::erase(m_held, call);
    }
    m_changed.notify_all();
}

bool FakeKieGateway::wait_until_held(GatewayCall call, std::size_t count) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_waiting[slot(call)] >= count; });
}

std::vector<RecordedGatewayCall> FakeKieGateway::calls() const {
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

std::size_t FakeKieGateway::count(GatewayCall call) const {
    const std::lock_guard lock(m_mutex);
    return count_locked(call);
}

std::size_t FakeKieGateway::count_locked(GatewayCall call) const {
    return static_cast<std::size_t>(std::ranges::count(m_calls, call, &RecordedGatewayCall::call));
}

}  // namespace lumacrest::test
