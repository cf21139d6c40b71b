#pragma once

// What the crash test's three programs agree on: the files they meet in, the service's log lines
// and how a job is recognised from the task documents the service receives.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace lumacrest::test::crash {

// In the service's folder: its port and CA file, written once it listens; its log of requests.
inline constexpr std::string_view kReadyFile = "service.ready";
inline constexpr std::string_view kServiceLog = "service.log";
// In the studio's folder: one line per run of what the start-up resumed and retried.
inline constexpr std::string_view kStudioReport = "studio.report";

// Every generator card has a title with its own number between these brackets, so a task
// document names the card it came from; with the ratio it names the job.
inline constexpr std::string_view kMarkOpen = "［";
inline constexpr std::string_view kMarkClose = "］";
inline constexpr const char* kRatios[] = {"3:4", "16:9"};

inline std::string card_title(int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", number);
    return "崩溃样张" + std::string(kMarkOpen) + digits + std::string(kMarkClose);
}

// The bracketed number of the first mark in the text.
inline std::optional<std::string> card_mark(std::string_view text) {
    const std::size_t open = text.find(kMarkOpen);
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t start = open + kMarkOpen.size();
    const std::size_t close = text.find(kMarkClose, start);
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(start, close - start));
}

// Log lines: "create TASK_ID MARK RATIO" for each task created, "query TASK_ID" for each query.
inline constexpr std::string_view kCreateLine = "create";
inline constexpr std::string_view kQueryLine = "query";

// Exit codes of the studio program.
inline constexpr int kStudioAllSucceeded = 0;
inline constexpr int kStudioSettledWithFailures = 3;

}  // namespace lumacrest::test::crash
