/*
 * Starts a helper program in a process group of its own, with a chosen environment and its output
 * going to a log file, and later takes the whole group down again. The constructor resolves the
 * program, forks and learns through a pipe whether the exec worked. Waiting and stopping then
 * share the leader's pid, which is also the group id, and its recorded status. Separate helpers
 * list a process's descendants from /proc and pick an unused loopback port.
 */
#include "e2e/driver/child_process.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

namespace lumacrest::test {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollStep = std::chrono::milliseconds(10);

// The pointers lead into the given strings, so `texts` must outlive the result and stay unchanged
// until the exec. The closing null is the end mark execve expects.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The signals a test process may have set aside (the fake service ignores SIGPIPE) go back to
// their defaults in the child, and nothing stays blocked.
void reset_signals() {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    // An ignored signal stays ignored across execve, as does the blocked mask, so both have to be
    // undone before it.
    for (const int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD}) ::sigaction(signal, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The program as the child's PATH finds it.
std::optional<std::string> program_path(const std::string& name, const ChildEnvironment& environment) {
    // A name with a slash is taken as a path and not searched for.
    if (name.find('/') != std::string::npos) return name;
    std::istringstream folders(environment.get("PATH").value_or("/usr/local/bin:/usr/bin:/bin"));
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty PATH entry means the current folder: "/a::/b" tries /a, then ".", then /b.
        const auto candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

// For "42 (a) b) S 7 ..." the text after the last ')' gives state S and parent 7. A process that
// ended meanwhile leaves no readable text and yields none.
std::optional<pid_t> parent_of(const std::filesystem::path& stat_file) {
    std::ifstream in(stat_file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "pid (comm) state ppid ...": the name may hold spaces and parentheses, so read after the last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    if (!(rest >> state >> parent)) return std::nullopt;
    return parent;
}

}  // namespace

ChildEnvironment ChildEnvironment::inherited() {
    ChildEnvironment environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Only the first '=' divides, so "A=b=c" becomes name A with value "b=c".
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) environment.m_values[text.substr(0, equals)] = text.substr(equals + 1);
    }
    return environment;
}

ChildEnvironment& ChildEnvironment::set(const std::string& name, std::string value) {
    m_values[name] = std::move(value);
    return *this;
}

ChildEnvironment& ChildEnvironment::unset(const std::string& name) {
    m_values.erase(name);
    return *this;
}

std::optional<std::string> ChildEnvironment::get(const std::string& name) const {
    const auto found = m_values.find(name);
    if (found == m_values.end()) return std::nullopt;
    return found->second;
}

std::vector<std::string> ChildEnvironment::entries() const {
    std::vector<std::string> entries;
    for (const auto& [name, value] : m_values) entries.push_back(name + "=" + value);
    return entries;
}

// Orphaned descendants are handed to this process instead of init, which lets the group wait in
// stop() reap them.
void adopt_orphaned_descendants() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

// `m_pid` is set only once the exec has succeeded; on every earlier failure the constructor
// returns without throwing, and wait() then answers none.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildEnvironment& environment,
                           const std::filesystem::path& log_file)
    : m_log_file(log_file) {
    // Everything the child needs is made before the fork: after it only system calls run.
    const auto program = program_path(argv.at(0), environment);
    if (!program) return;
    std::vector<std::string> arguments = argv;
    std::vector<std::string> variables = environment.entries();
    auto argument_pointers = c_strings(arguments);
    auto variable_pointers = c_strings(variables);
    const int log = ::open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int exec_report[2];
    if (log < 0 || input < 0 || ::pipe2(exec_report, O_CLOEXEC) != 0) {
        for (const int fd : {log, input})
            if (fd >= 0) ::close(fd);
        return;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        // The group goes when the test does, even when the test is killed or crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before the prctl call, no death signal would ever come, so the child
        // leaves by itself.
        if (::getppid() != parent) ::_exit(127);
        reset_signals();
        ::dup2(input, STDIN_FILENO);
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::execve(program->c_str(), argument_pointers.data(), variable_pointers.data());
        const int error = errno;
        [[maybe_unused]] const auto written = ::write(exec_report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(exec_report[1]);
    ::close(log);
    ::close(input);
    int error = 0;
    // A successful exec closes the close-on-exec write end and the read meets end of file with 0
    // bytes; a failed one delivers a whole errno. The parent must have closed its own write end
    // first, or the read would never end.
    const bool exec_failed = pid > 0 && ::read(exec_report[0], &error, sizeof error) == sizeof error;
    ::close(exec_report[0]);
    // The child that could not exec is reaped here, since no later call knows its pid.
    if (pid > 0 && exec_failed) ::waitpid(pid, nullptr, 0);
    if (pid > 0 && !exec_failed) {
        // Set here too, so that a signal to the group right after the fork finds it.
        ::setpgid(pid, pid);
        m_pid = pid;
    }
}

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::running() const { return m_pid > 0 && !m_status; }

// Polls until the leader's status is recorded; a limit of 0 still checks once. Once recorded, the
// status is kept and waitpid is not called again, as the pid may by then belong to another
// process.
bool ChildProcess::reap_leader(std::chrono::milliseconds within) {
    const auto deadline = Clock::now() + within;
    while (!m_status) {
        int status = 0;
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_status = status;
        } else if (done < 0) {
            m_status = -1;  // not ours to wait for any more
        } else if (Clock::now() >= deadline) {
            return false;
        } else {
            std::this_thread::sleep_for(kPollStep);
        }
    }
    return true;
}

// Answers the raw wait status, not the exit code: exit code 1 reads as 256, death by SIGTERM
// typically as 15, and 0 is a clean exit.
std::optional<int> ChildProcess::wait(std::chrono::milliseconds within) {
    if (m_pid <= 0 || !reap_leader(within)) return std::nullopt;
    return m_status;
}

// Signal 0 delivers nothing and only tests for the group. Zombies not yet reaped still count as
// members.
bool ChildProcess::group_exists() const { return m_pid > 0 && ::kill(-m_pid, 0) == 0; }

bool ChildProcess::stop(std::chrono::milliseconds grace) {
    if (m_pid <= 0) return true;
    if (group_exists()) ::kill(-m_pid, SIGTERM);
    // The grace period ends as soon as the leader does; members still alive then are killed
    // without further delay.
    reap_leader(grace);
    // Whatever ignored the request, or outlived the leader, is killed; members adopted by this
    // process are waited for, so none stays behind as a zombie.
    const auto deadline = Clock::now() + std::chrono::milliseconds(3000);
    while (group_exists()) {
        ::kill(-m_pid, SIGKILL);
        // The leader is tried before the group wait, which discards statuses and would otherwise
        // lose the leader's. Both reaps are needed for the group to vanish and the loop to end.
        reap_leader(std::chrono::milliseconds(0));
        while (waitpid(-m_pid, nullptr, WNOHANG) > 0) {}
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollStep);
    }
    // Had the group wait taken the leader after all, this call finds no child and records -1, so
    // running() still turns false.
    reap_leader(std::chrono::milliseconds(0));
    return true;
}

// May be read while the child runs. The log is opened for appending, so text already in the file
// comes first.
std::string ChildProcess::log_text() const {
    std::ifstream in(m_log_file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<pid_t> process_tree(pid_t ancestor) {
    std::multimap<pid_t, pid_t> children;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (const auto parent = parent_of(entry.path() / "stat")) children.emplace(*parent, std::stoi(name));
    }
    std::vector<pid_t> tree{ancestor};
    // `tree` is both result and queue: with 10 the parent of 11 and 12, and 11 of 13, it grows to
    // 10, 11, 12, 13. The ancestor is always included, even without children.
    for (std::size_t next = 0; next < tree.size(); ++next) {
        const auto [first, last] = children.equal_range(tree[next]);
        for (auto it = first; it != last; ++it) tree.push_back(it->second);
    }
    return tree;
}

// Binding to port 0 makes the kernel choose. The socket is closed before returning, so the port is
// not reserved and the caller should use it soon; -1 means failure.
int free_local_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

}  // namespace lumacrest::test
