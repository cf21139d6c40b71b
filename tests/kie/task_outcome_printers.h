#pragma once

// Printers for the outcomes of the service's operations, so a failed comparison names the variant
// and its texts rather than bytes. Found by argument-dependent lookup.

#include "kie/credit_balance.h"
#include "kie/task_outcomes.h"
#include "support/assertions.h"

#include <gtest/gtest.h>

#include <expected>
#include <ostream>

namespace lumacrest {

inline void PrintTo(const CreditBalance& balance, std::ostream* out) {
    *out << "CreditBalance{" << balance.credits << "}";
}

inline void PrintTo(const TaskPoll& poll, std::ostream* out) {
    if (std::holds_alternative<TaskPoll::Running>(poll.state)) {
        *out << "Running";
    } else if (const auto* done = std::get_if<TaskPoll::Succeeded>(&poll.state)) {
        *out << "Succeeded(" << ::testing::PrintToString(done->result_url) << ")";
    } else if (const auto* failed = std::get_if<TaskPoll::Failed>(&poll.state)) {
        *out << "Failed(" << ::testing::PrintToString(failed->code) << ", " << ::testing::PrintToString(failed->message)
             << ")";
    }
}

inline void PrintTo(const QueryTaskError& error, std::ostream* out) {
    if (const auto* retry = std::get_if<QueryTaskError::Retryable>(&error.failure))
        *out << "Retryable(" << ::testing::PrintToString(retry->message) << ")";
    else
        *out << "Fatal(" << std::get<QueryTaskError::Fatal>(error.failure).error.debug_string() << ")";
}

inline void PrintTo(const CreateTaskFailure& failure, std::ostream* out) {
    if (const auto* expired = std::get_if<CreateTaskFailure::TempUrlExpired>(&failure.failure)) {
        *out << "TempUrlExpired(" << ::testing::PrintToString(expired->message) << ")";
        return;
    }
    const auto& other = std::get<CreateTaskFailure::Other>(failure.failure);
    *out << "Other(" << other.error.debug_string();
    if (other.task_id) *out << ", task " << ::testing::PrintToString(*other.task_id);
    *out << ")";
}

template <typename T, typename E>
requires(!std::is_same_v<E, StudioError> &&
         !std::is_same_v<E, std::string>) void PrintTo(const std::expected<T, E>& result, std::ostream* out) {
    if (!result)
        *out << "error " << ::testing::PrintToString(result.error());
    else if constexpr (std::is_void_v<T>)
        *out << "ok";
    else
        *out << "ok " << ::testing::PrintToString(*result);
}

}  // namespace lumacrest
