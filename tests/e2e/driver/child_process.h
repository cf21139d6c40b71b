#pragma once

// A program started by a test, in a process group of its own so that everything it starts in
// turn (the studio under the web driver, the web view's helper processes) ends with it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumacrest::test {

// The environment a child is given: the test's own, changed by name.
class ChildEnvironment {
public:
    // Starts from the calling process's environment.
    static ChildEnvironment inherited();

    ChildEnvironment& set(const std::string& name, std::string value);
    ChildEnvironment& unset(const std::string& name);
    std::optional<std::string> get(const std::string& name) const;
    std::vector<std::string> entries() const;

private:
    std::map<std::string, std::string> m_values;
};

// Makes this process the reaper of the orphans of its children, so that a helper process whose
// parent died is still waited for here rather than left to whoever is the system's reaper.
void adopt_orphaned_descendants();

class ChildProcess {
public:
    // Starts `argv` (argv[0] looked up on PATH) with its standard output and error appended to
    // the log file. Nothing is started when spawning fails; `running()` then answers false.
    ChildProcess(const std::vector<std::string>& argv, const ChildEnvironment& environment,
                 const std::filesystem::path& log_file);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running() const;
    // Waits for the program to end by itself; its exit status, or none when it is still running.
    std::optional<int> wait(std::chrono::milliseconds within);
    pid_t pid() const { return m_pid; }
    // Asks the whole group to end, waits up to the grace period, then kills what is left of it
    // and waits for every member this process can wait for. Answers whether the group is gone.
    bool stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));
    // The exit status once the leader has ended and been waited for.
    std::optional<int> exit_status() const { return m_status; }
    const std::filesystem::path& log_file() const { return m_log_file; }
    std::string log_text() const;

private:
    bool reap_leader(std::chrono::milliseconds within);
    bool group_exists() const;

    pid_t m_pid = -1;
    std::optional<int> m_status;
    std::filesystem::path m_log_file;
};

// Every process whose chain of parents leads to `ancestor`, ancestor included.
std::vector<pid_t> process_tree(pid_t ancestor);

// A TCP port on 127.0.0.1 that nothing listened on a moment ago.
int free_local_port();

}  // namespace lumacrest::test
