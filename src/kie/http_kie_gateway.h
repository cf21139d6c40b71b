#pragma once

#include "kie/kie_gateway.h"
#include "network/kie_hosts.h"

#include <cstdint>

namespace lumacrest {

// The time-out of each operation, in seconds.
inline constexpr std::uint32_t kCreditsTimeoutSeconds = 15;
inline constexpr std::uint32_t kUploadTimeoutSeconds = 60;
inline constexpr std::uint32_t kCreateTaskTimeoutSeconds = 30;
inline constexpr std::uint32_t kQueryTaskTimeoutSeconds = 20;
inline constexpr std::uint32_t kDownloadTimeoutSeconds = 90;

// The service client over HTTPS. Every call builds its own client from the settings it is given,
// so a changed proxy takes effect with the next call and no connection outlives its call. It
// never retries and keeps nothing: what a reply means is decided by the reply mappings, what to
// do next by the engine.
class HttpKieGateway final : public KieGateway {
public:
    // Production hosts and transport; tests pass their own.
    explicit HttpKieGateway(KieNetworkConfig config = {}) : m_config(std::move(config)) {}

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

private:
    KieNetworkConfig m_config;
};

}  // namespace lumacrest
