// Kills the studio at random moments while it generates, starts it again each time, and checks
// that the ledger comes out whole: every job ends succeeded, no task that a job had stored is
// ever paid for a second time, each success has its one history cover and file, and the
// database passes its integrity check. The service runs in a process of its own for the whole
// test and logs every task creation and query; the studio's runs are compared with that log.
//
// LUMACREST_CRASH_SEED picks the kill moments (a fixed seed by default, so a failure repeats).

#include "crash_protocol.h"
#include "support/file_text.h"
#include "support/temp_dir.h"
#include "workspace/data_root_layout.h"
#include "workspace/database.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace lumacrest::test::crash {
namespace {

constexpr int kJobs = 100;
// Runs killed at a random moment, then runs left to finish.
constexpr int kKilledRuns = 40;
constexpr int kFinishingRuns = 4;
// A killed run dies, one time in five, within its first moments (opening the store, repairing,
// resuming); otherwise a random moment after the service has logged a random number of its
// requests, so the kills fall at random points of the work whatever the speed of the machine.
constexpr int kEarlyKillOneIn = 5;
constexpr int kLongestEarlyLifeMs = 80;
constexpr int kMostRequestsBeforeKill = 100;
constexpr int kLongestLateDelayMs = 20;
constexpr auto kFinishLimit = std::chrono::seconds(45);
constexpr unsigned kDefaultSeed = 20240611;

// A program started with its output in a file, its environment plus `tmpdir`, and SIGTERM when
// this process ends first.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& output,
                 const std::filesystem::path& tmpdir) {
        m_pid = fork();
        if (m_pid != 0) return;
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
        }
        setenv("TMPDIR", tmpdir.c_str(), 1);
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() {
        if (m_pid > 0 && !m_status) kill_now();
    }

    bool started() const { return m_pid > 0; }

    // The exit status when the process ended within the limit and before `enough` said so.
    std::optional<int> wait_for(std::chrono::milliseconds limit, const std::function<bool()>& enough = {}) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!m_status) {
            int status = 0;
            const pid_t done = waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_status = status;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline || (enough && enough())) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return m_status;
    }

    void kill_now() { stop(SIGKILL); }
    void stop(int signal) {
        ::kill(m_pid, signal);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_status = status;
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

std::string describe(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

struct JobRow {
    std::string id;
    std::string mark;
    std::string ratio;
    std::string status;
    std::string task_id;
    std::string error_code;
    std::string history_cover_id;
    std::string local_file_path;
};

struct CoverRow {
    std::string id;
    std::string local_file_path;
};

// The ledger as the last run left it, read with the studio stopped.
class LedgerFile {
public:
    explicit LedgerFile(const std::filesystem::path& data_root) {
        auto opened = db::Connection::open((data_root / kDatabaseFileName).string());
        if (!opened) throw std::runtime_error(opened.error().debug_string());
        m_conn = std::move(*opened);
    }

    std::vector<JobRow> jobs() const {
        std::vector<JobRow> rows;
        each_row(
            "SELECT id, title_snapshot, aspect_ratio, status, COALESCE(task_id, ''), COALESCE(error_code, ''), "
            "COALESCE(history_cover_id, ''), COALESCE(local_file_path, '') FROM generation_jobs",
            [&](const db::Statement& s) {
                rows.push_back({s.column_text(0), card_mark(s.column_text(1)).value_or("?"), s.column_text(2),
                                s.column_text(3), s.column_text(4), s.column_text(5), s.column_text(6),
                                s.column_text(7)});
            });
        return rows;
    }

    std::vector<CoverRow> covers() const {
        std::vector<CoverRow> rows;
        each_row("SELECT id, local_file_path FROM history_covers", [&](const db::Statement& s) {
            rows.push_back({s.column_text(0), s.column_text(1)});
        });
        return rows;
    }

    std::string integrity() const {
        std::string verdict;
        each_row("PRAGMA integrity_check", [&](const db::Statement& s) { verdict += s.column_text(0); });
        return verdict;
    }

private:
    template <typename OnRow>
    void each_row(std::string_view sql, OnRow on_row) const {
        auto stmt = db::Statement::prepare(m_conn, sql);
        if (!stmt) throw std::runtime_error(stmt.error().debug_string());
        while (true) {
            auto row = stmt->step();
            if (!row) throw std::runtime_error(row.error().debug_string());
            if (!*row) break;
            on_row(*stmt);
        }
    }

    db::Connection m_conn;
};

// The service's log: the tasks created for each job, in order, and every task queried.
struct ServiceLog {
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> created;  // (mark, ratio) -> tasks
    std::set<std::string> queried;
    std::size_t creations = 0;
    std::size_t queries = 0;

    static ServiceLog read(const std::filesystem::path& path) {
        ServiceLog log;
        std::istringstream lines(file_text(path));
        std::string kind;
        while (lines >> kind) {
            if (kind == kCreateLine) {
                std::string task, mark, ratio;
                lines >> task >> mark >> ratio;
                log.created[{mark, ratio}].push_back(task);
                ++log.creations;
            } else if (kind == kQueryLine) {
                std::string task;
                lines >> task;
                log.queried.insert(task);
                ++log.queries;
            }
        }
        return log;
    }
};

// Counts the lines a growing file has gained since the watcher was made.
class LineCounter {
public:
    explicit LineCounter(const std::filesystem::path& path) : m_in(path) { m_in.seekg(0, std::ios::end); }

    std::size_t lines() {
        char c = 0;
        while (m_in.get(c))
            if (c == '\n') ++m_lines;
        m_in.clear();  // at the end for now; the file grows
        return m_lines;
    }

private:
    std::ifstream m_in;
    std::size_t m_lines = 0;
};

// When a killed run dies: after a time, or that long after the service logged some more requests.
struct KillMoment {
    std::chrono::milliseconds life;
    std::optional<std::size_t> requests;
    std::chrono::milliseconds delay{0};
};

KillMoment random_kill_moment(std::mt19937& random) {
    if (std::uniform_int_distribution<int>(1, kEarlyKillOneIn)(random) == 1)
        return {std::chrono::milliseconds(std::uniform_int_distribution<int>(0, kLongestEarlyLifeMs)(random)),
                std::nullopt};
    const auto requests = std::uniform_int_distribution<std::size_t>(1, kMostRequestsBeforeKill)(random);
    const auto delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, kLongestLateDelayMs)(random));
    return {std::chrono::duration_cast<std::chrono::milliseconds>(kFinishLimit), requests, delay};
}

// What the runs' start-ups did, summed over the report lines.
struct StartupCounts {
    std::size_t resumed = 0;
    std::size_t retried = 0;
    std::size_t startups = 0;

    static StartupCounts read(const std::filesystem::path& path) {
        StartupCounts counts;
        std::istringstream lines(file_text(path));
        std::string resumed_word, retried_word;
        std::size_t resumed = 0, retried = 0;
        while (lines >> resumed_word >> resumed >> retried_word >> retried) {
            counts.resumed += resumed;
            counts.retried += retried;
            ++counts.startups;
        }
        return counts;
    }
};

unsigned crash_seed() {
    if (const char* text = std::getenv("LUMACREST_CRASH_SEED")) return static_cast<unsigned>(std::stoul(text));
    return kDefaultSeed;
}

class EngineCrash : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_tmp);
        std::filesystem::create_directories(m_service_dir);
        m_service = std::make_unique<ChildProcess>(std::vector<std::string>{LUMACREST_CRASH_SERVICE, m_service_dir},
                                                   m_dir / "service.out", m_tmp);
        ASSERT_TRUE(m_service->started());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(m_service_dir / kReadyFile)) {
            ASSERT_FALSE(m_service->wait_for(std::chrono::milliseconds(0)).has_value())
                << "the service ended: " << file_text(m_dir / "service.out");
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the service did not start";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::istringstream ready(file_text(m_service_dir / kReadyFile));
        ready >> m_port >> m_ca_file;
    }

    void TearDown() override {
        if (m_service) m_service->stop(SIGTERM);
    }

    std::unique_ptr<ChildProcess> start_studio(int run) {
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{LUMACREST_CRASH_STUDIO, root(), std::to_string(m_port), m_ca_file,
                                     std::to_string(kJobs), report()},
            m_dir / ("studio-" + std::to_string(run) + ".out"), m_tmp);
    }

    std::filesystem::path root() const { return m_dir / "data"; }
    std::filesystem::path report() const { return m_dir / std::string(kStudioReport); }

    // Remembers every task id each job held at a stop, and fails when a job's stored id changes.
    void note_held_tasks(const LedgerFile& ledger) {
        for (const auto& job : ledger.jobs()) {
            if (job.task_id.empty()) continue;
            auto& held = m_held[job.id];
            if (!held.empty() && held.back() != job.task_id)
                ADD_FAILURE() << "job " << job.id << " held " << held.back() << " and then " << job.task_id;
            if (held.empty() || held.back() != job.task_id) held.push_back(job.task_id);
        }
    }

    TempDir m_dir;
    const std::filesystem::path m_tmp = m_dir / "tmp";
    const std::filesystem::path m_service_dir = m_dir / "service";
    std::unique_ptr<ChildProcess> m_service;
    int m_port = 0;
    std::string m_ca_file;
    std::map<std::string, std::vector<std::string>> m_held;  // job id -> task ids, in order
};

TEST_F(EngineCrash, KilledStudiosLeaveEveryJobSettledAndNoTaskPaidTwice) {
    const unsigned seed = crash_seed();
    std::mt19937 random(seed);

    int kills = 0;
    int runs = 0;
    bool finished = false;
    for (; runs < kKilledRuns + kFinishingRuns && !finished; ++runs) {
        const bool killed_run = runs < kKilledRuns;
        const KillMoment moment =
            killed_run ? random_kill_moment(random)
                       : KillMoment{std::chrono::duration_cast<std::chrono::milliseconds>(kFinishLimit), std::nullopt};
        LineCounter requests(m_service_dir / kServiceLog);
        auto studio = start_studio(runs);
        ASSERT_TRUE(studio->started());
        auto status =
            studio->wait_for(moment.life, [&] { return moment.requests && requests.lines() >= *moment.requests; });
        if (!status && moment.requests) status = studio->wait_for(moment.delay);
        if (!status) {
            ASSERT_TRUE(killed_run) << "run " << runs << " did not finish";
            studio->kill_now();
            ++kills;
        } else {
            ASSERT_TRUE(WIFEXITED(*status) && (WEXITSTATUS(*status) == kStudioAllSucceeded ||
                                               WEXITSTATUS(*status) == kStudioSettledWithFailures))
                << "run " << runs << " ended with " << describe(*status) << ":\n"
                << file_text(m_dir / ("studio-" + std::to_string(runs) + ".out"));
            finished = WEXITSTATUS(*status) == kStudioAllSucceeded;
        }
        if (std::filesystem::exists(root() / kDatabaseFileName)) note_held_tasks(LedgerFile(root()));
    }
    ASSERT_TRUE(finished) << "the jobs were not all done after " << runs << " runs";

    const LedgerFile ledger(root());
    const auto jobs = ledger.jobs();
    const ServiceLog log = ServiceLog::read(m_service_dir / kServiceLog);

    // Every job succeeded, and the service saw tasks only for the jobs of the ledger.
    ASSERT_EQ(jobs.size(), static_cast<std::size_t>(kJobs));
    std::set<std::pair<std::string, std::string>> identities;
    for (const auto& job : jobs) {
        EXPECT_EQ(job.status, "succeeded") << job.id << " " << job.error_code;
        EXPECT_TRUE(identities.insert({job.mark, job.ratio}).second) << "two jobs for " << job.mark << job.ratio;
    }
    for (const auto& [identity, tasks] : log.created)
        EXPECT_TRUE(identities.contains(identity)) << "a task for no job: " << identity.first << " " << identity.second;

    // A second task for a job only when the first never reached the store (the studio died between
    // the creation and its record): no task a job held, or that anyone polled, was replaced.
    std::size_t lost_to_kills = 0;
    for (const auto& job : jobs) {
        const auto found = log.created.find({job.mark, job.ratio});
        ASSERT_NE(found, log.created.end()) << "no task was created for " << job.id;
        const auto& tasks = found->second;
        EXPECT_EQ(tasks.back(), job.task_id) << job.id << " kept a task that was not its last";
        const auto& held = m_held[job.id];
        for (std::size_t i = 0; i + 1 < tasks.size(); ++i) {
            EXPECT_EQ(std::count(held.begin(), held.end(), tasks[i]), 0)
                << job.id << " had stored " << tasks[i] << " and a new task was created";
            EXPECT_FALSE(log.queried.contains(tasks[i]))
                << job.id << " polled " << tasks[i] << " and a new task was created";
        }
        lost_to_kills += tasks.size() - 1;
    }

    // One history cover per success, its file on disk, and no cover without its job.
    std::map<std::string, CoverRow> covers;
    for (const auto& cover : ledger.covers()) covers.emplace(cover.id, cover);
    std::size_t succeeded = 0;
    for (const auto& job : jobs) {
        if (job.status != "succeeded") continue;
        ++succeeded;
        const auto cover = covers.find(job.history_cover_id);
        ASSERT_NE(cover, covers.end()) << job.id << " has no history cover";
        EXPECT_EQ(cover->second.local_file_path, job.local_file_path);
        EXPECT_TRUE(std::filesystem::is_regular_file(job.local_file_path)) << job.local_file_path;
    }
    EXPECT_EQ(covers.size(), succeeded);
    EXPECT_EQ(ledger.integrity(), "ok");

    const StartupCounts startups = StartupCounts::read(report());
    std::cout << "crash test (seed " << seed << "): " << runs << " runs, " << kills << " kills, " << startups.startups
              << " start-ups past the resume, " << startups.resumed << " jobs resumed, " << startups.retried
              << " cards retried, " << log.creations << " task creations for " << kJobs << " jobs (" << lost_to_kills
              << " lost to a kill before their id was stored), " << log.queries << " queries\n";
    RecordProperty("seed", std::to_string(seed));
    RecordProperty("kills", kills);
    RecordProperty("creations", static_cast<int>(log.creations));
    RecordProperty("resumed", static_cast<int>(startups.resumed));
}

}  // namespace
}  // namespace lumacrest::test::crash
