#pragma once

// The outcomes of the two task operations of the generation service, as the job runner and the
// poll loop act on them.

#include "error/studio_error.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace lumacrest {

// One reading of a task's record.
struct TaskPoll {
    // No final state yet.
    struct Running {
        bool operator==(const Running&) const = default;
    };
    // Finished; the address of its first result image.
    struct Succeeded {
        std::string result_url;
        bool operator==(const Succeeded&) const = default;
    };
    // Finished without a usable image; both texts are stored on the result card as they are.
    struct Failed {
        std::string code;
        std::string message;
        bool operator==(const Failed&) const = default;
    };

    TaskPoll(Running v) : state(v) {}
    TaskPoll(Succeeded v) : state(std::move(v)) {}
    TaskPoll(Failed v) : state(std::move(v)) {}

    std::variant<Running, Succeeded, Failed> state;
    bool operator==(const TaskPoll&) const = default;
};

// A query or a download that gave no reading: a transient failure is asked again later, a fatal
// one fails the job.
struct QueryTaskError {
    struct Retryable {
        std::string message;
        bool operator==(const Retryable&) const = default;
    };
    struct Fatal {
        StudioError error;
        bool operator==(const Fatal&) const = default;
    };

    QueryTaskError(Retryable v) : failure(std::move(v)) {}
    QueryTaskError(Fatal v) : failure(std::move(v)) {}
    static QueryTaskError retryable(std::string message) { return Retryable{std::move(message)}; }
    static QueryTaskError fatal(StudioError error) { return Fatal{std::move(error)}; }

    std::variant<Retryable, Fatal> failure;
    bool operator==(const QueryTaskError&) const = default;
};

// A task creation that gave no task to poll, or one that named a task and still failed.
struct CreateTaskFailure {
    // The service refused an uploaded reference address as expired: upload again and retry once.
    struct TempUrlExpired {
        std::string message;
        bool operator==(const TempUrlExpired&) const = default;
    };
    // Any other failure. A reply that named a task carries its id, so the job keeps it and polls
    // that task instead of paying for another one.
    struct Other {
        StudioError error;
        std::optional<std::string> task_id;
        bool operator==(const Other&) const = default;
    };

    CreateTaskFailure(TempUrlExpired v) : failure(std::move(v)) {}
    CreateTaskFailure(Other v) : failure(std::move(v)) {}
    static CreateTaskFailure other(StudioError error, std::optional<std::string> task_id = std::nullopt) {
        return Other{std::move(error), std::move(task_id)};
    }

    std::variant<TempUrlExpired, Other> failure;
    bool operator==(const CreateTaskFailure&) const = default;
};

}  // namespace lumacrest
