#pragma once

// The generation service as the engine sees it: five operations, each one request. Shared by every
// job task and command, so implementations must be safe to call from several threads at once.

#include "error/result.h"
#include "kie/credit_balance.h"
#include "kie/service_replies.h"
#include "kie/task_outcomes.h"
#include "network/network_settings.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace lumacrest {

class KieGateway {
public:
    virtual ~KieGateway() = default;

    // The account's balance.
    virtual Result<CreditBalance> fetch_credits(std::string_view api_key, const NetworkSettings& network) = 0;
    // Uploads one reference image; the temporary address the service keeps it under.
    virtual Result<std::string> upload_file_stream(std::string_view api_key, std::string_view file_name,
                                                   std::string_view mime_type, ImageBytes bytes,
                                                   const NetworkSettings& network) = 0;
    // Creates a generation task from the document; its id.
    virtual std::expected<std::string, CreateTaskFailure> create_task(std::string_view api_key,
                                                                      const nlohmann::json& payload,
                                                                      const NetworkSettings& network) = 0;
    // Reads the state of a task.
    virtual std::expected<TaskPoll, QueryTaskError> query_task(std::string_view api_key, std::string_view task_id,
                                                               const NetworkSettings& network) = 0;
    // Downloads a finished result image; the key never goes to a result host.
    virtual std::expected<ImageBytes, QueryTaskError> download_result_bytes(std::string_view result_url,
                                                                            const NetworkSettings& network) = 0;
};

}  // namespace lumacrest
