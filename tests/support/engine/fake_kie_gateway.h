#pragma once

#include "kie/kie_gateway.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lumacrest::test {

enum class GatewayCall { Credits, Upload, CreateTask, QueryTask, Download };

// A call as the fake received it.
struct RecordedGatewayCall {
    GatewayCall call;
    std::string api_key;
    // The upload's file name, the task id of a query, the address of a download.
    std::string subject;
    // The task document of a creation; the upload's MIME type as a JSON text.
    nlohmann::json payload;
    std::size_t byte_count = 0;
    NetworkSettings network;
};

// A stand-in for the generation service, in process. Each operation answers the next scripted
// outcome of its kind, or a default when none is left: uploads "https://img.result.test/up/N.png",
// creations "task-N", queries a success with "https://img.result.test/out/TASK.png", downloads a
// real PNG of 64x48. A held operation waits in its call until it is released. Every call is
// logged. Safe from any number of threads.
class FakeKieGateway final : public KieGateway {
public:
    Result<CreditBalance> fetch_credits(std::string_view api_key, const NetworkSettings& network) override;
    Result<std::string> upload_file_stream(std::string_view api_key, std::string_view file_name,
                                           std::string_view mime_type, ImageBytes bytes,
                                           const NetworkSettings& network) override;
    std::expected<std::string, CreateTaskFailure> create_task(std::string_view api_key, const nlohmann::json& payload,
                                                              const NetworkSettings& network) override;
    std::expected<TaskPoll, QueryTaskError> query_task(std::string_view api_key, std::string_view task_id,
                                                       const NetworkSettings& network) override;
    std::expected<ImageBytes, QueryTaskError> download_result_bytes(std::string_view result_url,
                                                                    const NetworkSettings& network) override;

    void script_credits(Result<CreditBalance> outcome);
    void script_upload(Result<std::string> outcome);
    void script_create(std::expected<std::string, CreateTaskFailure> outcome);
    void script_query(std::expected<TaskPoll, QueryTaskError> outcome);
    void script_download(std::expected<ImageBytes, QueryTaskError> outcome);

    // Calls of that kind wait from now on until release; `waiting(call)` counts those waiting.
    void hold(GatewayCall call);
    void release(GatewayCall call);
    // Waits until `count` calls of the kind are held (or 5 s pass); false on time-out.
    bool wait_until_held(GatewayCall call, std::size_t count);

    std::vector<RecordedGatewayCall> calls() const;
    std::size_t count(GatewayCall call) const;

private:
    // Logs the call, waits while its kind is held, and answers its serial number (from 1).
    std::size_t enter(RecordedGatewayCall call);
    template <typename T>
    std::optional<T> next(std::deque<T>& queue);
    std::size_t count_locked(GatewayCall call) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<RecordedGatewayCall> m_calls;
    std::vector<GatewayCall> m_held;
    std::vector<std::size_t> m_waiting = std::vector<std::size_t>(5, 0);
    std::deque<Result<CreditBalance>> m_credits;
    std::deque<Result<std::string>> m_uploads;
    std::deque<std::expected<std::string, CreateTaskFailure>> m_creates;
    std::deque<std::expected<TaskPoll, QueryTaskError>> m_queries;
    std::deque<std::expected<ImageBytes, QueryTaskError>> m_downloads;
};

}  // namespace lumacrest::test
