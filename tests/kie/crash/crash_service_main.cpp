// The generation service of the crash test, in a process of its own so that it outlives every
// studio it serves. It hands out a new task id for every creation, lets each task read
// "generating" a dozen times before it succeeds (the reads count across the studio's runs, as the
// real task goes on while the studio is down), serves a real PNG as the result, and appends every
// creation and every query to its log, each line written whole before the reply goes out.
//
// Usage: crash_service FOLDER. It writes FOLDER/service.ready when it listens and runs until
// SIGTERM or SIGINT.

#include "crash_protocol.h"
#include "support/fake_https_service.h"
#include "support/image_fixtures.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

namespace lumacrest::test::crash {
namespace {

using nlohmann::json;

// Enough reads that a job usually lives through several of the studio's short runs.
constexpr std::size_t kGeneratingReads = 12;
// A creation takes a moment, as at the service, so a kill often falls between the task's creation
// and the studio's record of it.
constexpr auto kCreationTime = std::chrono::milliseconds(10);

class CrashService {
public:
    explicit CrashService(const std::filesystem::path& log_path)
        : m_log(::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) {
        const Bytes png = make_png(64, 80);
        m_cover.assign(png.begin(), png.end());
        m_service.on("POST", "/api/file-stream-upload", [this](const RecordedRequest& r) { return upload(r); });
        m_service.on("POST", "/api/v1/jobs/createTask", [this](const RecordedRequest& r) { return create(r); });
        m_service.on("GET", "/api/v1/jobs/recordInfo", [this](const RecordedRequest& r) { return query(r); });
        m_service.on("GET", "/out/cover.png", [this](const RecordedRequest&) {
            FakeReply reply;
            reply.content_type = "image/png";
            reply.body = m_cover;
            return reply;
        });
    }
    ~CrashService() {
        if (m_log >= 0) ::close(m_log);
    }

    bool ready() const { return m_log >= 0; }
    int port() const { return m_service.port(); }
    const std::filesystem::path& ca_file() const { return m_service.certificates().ca_file(); }

private:
    FakeReply upload(const RecordedRequest& request) {
        std::string name = "unnamed";
        for (const auto& part : request.form_parts)
            if (part.name == "file") name = part.file_name;
        const std::lock_guard lock(m_mutex);
        return FakeReply::uploaded(++m_uploads, name);
    }

    FakeReply create(const RecordedRequest& request) {
        const json document = json::parse(request.body, nullptr, false);
        std::string mark = "?";
        std::string ratio = "?";
        if (document.is_object() && document.contains("input") && document["input"].is_object()) {
            const json& input = document["input"];
            if (input.contains("prompt") && input["prompt"].is_string())
                mark = card_mark(input["prompt"].get<std::string>()).value_or("?");
            if (input.contains("aspect_ratio") && input["aspect_ratio"].is_string())
                ratio = input["aspect_ratio"].get<std::string>();
        }
        std::string task_id;
        {
            const std::lock_guard lock(m_mutex);
            task_id = "task-" + std::to_string(++m_creations);
            m_reads[task_id] = 0;
            log_locked(std::string(kCreateLine) + " " + task_id + " " + mark + " " + ratio);
        }
        FakeReply reply =
            FakeReply::json(200, json{{"code", 200}, {"msg", "success"}, {"data", {{"taskId", task_id}}}}.dump());
        reply.delay = kCreationTime;
        return reply;
    }

    FakeReply query(const RecordedRequest& request) {
        const std::string task_id = request.query.starts_with("taskId=") ? request.query.substr(7) : std::string();
        std::size_t read = 0;
        {
            const std::lock_guard lock(m_mutex);
            log_locked(std::string(kQueryLine) + " " + task_id);
            const auto found = m_reads.find(task_id);
            if (found == m_reads.end())
                return FakeReply::json(200, json{{"code", 404}, {"msg", "task not found"}, {"data", nullptr}}.dump());
            read = ++found->second;
        }
        json data = {{"taskId", task_id}, {"state", "generating"}};
        if (read > kGeneratingReads) {
            const json result = {{"resultUrls", {"https://img.result.test/out/cover.png?task=" + task_id}}};
            data = {{"taskId", task_id}, {"state", "success"}, {"resultJson", result.dump()}};
        }
        return FakeReply::json(200, json{{"code", 200}, {"msg", "success"}, {"data", data}}.dump());
    }

    // One write per line, so a line is never split by another's.
    void log_locked(std::string line) {
        line.push_back('\n');
        if (m_log >= 0 && ::write(m_log, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            std::perror("crash service: log write");
    }

    FakeHttpsService m_service;
    std::string m_cover;
    const int m_log;
    std::mutex m_mutex;
    std::size_t m_uploads = 0;
    std::size_t m_creations = 0;
    std::map<std::string, std::size_t> m_reads;
};

}  // namespace
}  // namespace lumacrest::test::crash

int main(int argc, char** argv) {
    using namespace lumacrest::test::crash;
    if (argc != 2) {
        std::fprintf(stderr, "usage: crash_service FOLDER\n");
        return 2;
    }
    // Blocked before the service's threads exist, so only sigwait below receives them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    const std::filesystem::path folder = argv[1];
    CrashService service(folder / kServiceLog);
    if (!service.ready()) {
        std::perror("crash service: log");
        return 1;
    }
    {
        const std::filesystem::path partial = folder / (std::string(kReadyFile) + ".partial");
        std::ofstream(partial) << service.port() << "\n" << service.ca_file().string() << "\n";
        std::filesystem::rename(partial, folder / kReadyFile);
    }
    int received = 0;
    sigwait(&stop, &received);
    return 0;
}
