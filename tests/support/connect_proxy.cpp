/*
 * Runs a CONNECT tunnel on loopback with one accepting thread and a further thread per client.
 * Each client thread reads the request head, records the CONNECT, checks its credentials, connects
 * to a local port and then copies bytes both ways. Every wait for input also polls one event
 * descriptor, which the destructor signals before it joins the threads. The mutex guards the
 * thread list and the recorded requests while clients are served.
 */
#include "support/connect_proxy.h"

#include "util/text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <stdexcept>

namespace lumacrest::test {

namespace {

constexpr std::size_t kMaxHead = 16 * 1024;

// Waits until `fd` is readable or the proxy stops; false when it stopped or failed.
bool wait_readable(int fd, int stop_event) {
    pollfd fds[] = {{fd, POLLIN, 0}, {stop_event, POLLIN, 0}};
    if (poll(fds, 2, -1) <= 0) return false;
    // The stop event wins even when `fd` is readable too. A hang-up or error on `fd` alone gives
    // true, so the call that follows meets it.
    return !(fds[1].revents & POLLIN);
}

bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE
        // would by default end the whole test process. One send may take only part of the data,
        // hence the loop.
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Reads up to the blank line that ends the request head.
std::optional<std::string> read_head(int fd, int stop_event) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (head.size() > kMaxHead || !wait_readable(fd, stop_event)) return std::nullopt;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) return std::nullopt;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    return head;
}

std::optional<std::string> header_value(std::string_view head, std::string_view name) {
    std::size_t pos = head.find("\r\n");
    // Starts after the request line, so that is never matched as a header. With nothing after the
    // blank line, pos ends on the final CRLF, pos + 2 equals the size and the loop stops.
    while (pos != std::string_view::npos && pos + 2 < head.size()) {
        const std::size_t start = pos + 2;
        const std::size_t end = head.find("\r\n", start);
        const std::string_view line = head.substr(start, end - start);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && equals_ascii_case_insensitive(line.substr(0, colon), name))
            return std::string(trim_unicode_whitespace(line.substr(colon + 1)));
        pos = end;
    }
    return std::nullopt;
}

// Small writes go out at once instead of waiting for the peer's delayed acknowledgement.
void send_at_once(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Gives a connected descriptor that the caller must close, or -1 with nothing left open.
int connect_loopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    send_at_once(fd);
    return fd;
}

// Copies bytes both ways until one side closes or the proxy stops.
void relay(int a, int b, int stop_event) {
    char buffer[16384];
    pollfd fds[] = {{a, POLLIN, 0}, {b, POLLIN, 0}, {stop_event, POLLIN, 0}};
    while (poll(fds, 3, -1) > 0) {
        if (fds[2].revents & POLLIN) return;
        for (int i = 0; i < 2; ++i) {
            // A hang-up or error counts as input so that recv reports it and ends the relay;
            // skipping it would leave poll returning at once, over and over.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t got = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (got <= 0 || !send_all(fds[1 - i].fd, std::string_view(buffer, static_cast<std::size_t>(got)))) return;
        }
    }
}

std::string base64(std::string_view text) {
    // Each started group of 3 bytes becomes 4 characters, and EVP_EncodeBlock adds a terminating
    // NUL, hence the extra byte. For 5 bytes that is 4 * 2 + 1 = 9, and resizing to the returned 8
    // drops the NUL.
    std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<int> port_of(std::string_view target) {
    // The last colon counts, so "[::1]:443" gives 443. "host:" and "host:80x" give nothing, since
    // the whole rest must be a number.
    const std::size_t colon = target.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    int port = 0;
    const auto digits = target.substr(colon + 1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return port;
}

}  // namespace

ConnectProxy::ConnectProxy(Options options) : m_options(std::move(options)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    m_stop_event = ::eventfd(0, EFD_CLOEXEC);
    if (m_listener < 0 || m_stop_event < 0) throw std::runtime_error("connect proxy: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("connect proxy: cannot listen");
    // The zeroed address asked for port 0, so the kernel chose a free one and getsockname reported
    // it. Listening starts before the thread does, so a client may connect as soon as the
    // constructor returns.
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { accept_loop(); });
}

ConnectProxy::~ConnectProxy() {
    const std::uint64_t one = 1;
    // Nothing reads this event back, so one write keeps it readable for the acceptor and every
    // connection thread alike.
    [[maybe_unused]] const ssize_t written = ::write(m_stop_event, &one, sizeof one);
    m_acceptor.join();
    // The acceptor has ended, so no connection thread is added any more.
    for (auto& connection : m_connections) connection.join();
    ::close(m_listener);
    ::close(m_stop_event);
}

std::string ConnectProxy::address() const { return "http://127.0.0.1:" + std::to_string(m_port); }

std::vector<ProxyConnect> ConnectProxy::connects() const {
    std::lock_guard lock(m_mutex);
    return m_connects;
}

void ConnectProxy::accept_loop() {
    while (wait_readable(m_listener, m_stop_event)) {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        send_at_once(client);
        std::lock_guard lock(m_mutex);
        m_connections.emplace_back([this, client] {
            serve(client);
            ::close(client);
        });
    }
}

bool ConnectProxy::authorized(const std::optional<std::string>& header) const {
    if (!m_options.user && !m_options.password) return true;
    // With just one of the two set, the other counts as empty. "user" and "pass" give "Basic
    // dXNlcjpwYXNz"; a missing header equals no string and is refused.
    const std::string expected = "Basic " + base64(m_options.user.value_or("") + ":" + m_options.password.value_or(""));
    return header == expected;
}

void ConnectProxy::serve(int client) {
    const auto head = read_head(client, m_stop_event);
    if (!head) return;
    const std::string_view request_line = std::string_view(*head).substr(0, head->find("\r\n"));
    if (!request_line.starts_with("CONNECT ")) {
        send_all(client, "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    const std::string_view rest = request_line.substr(8);
    ProxyConnect connect{std::string(rest.substr(0, rest.find(' '))), header_value(*head, "Proxy-Authorization")};
    {
        std::lock_guard lock(m_mutex);
        // Recorded before the credentials are checked, so connects() also lists attempts answered
        // 407, but not requests refused with 405.
        m_connects.push_back(connect);
    }
    if (!authorized(connect.authorization)) {
        send_all(client,
                 "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"test\"\r\n"
                 "Content-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    // The target's host is recorded but not resolved, and forward_port overrides its port. Without
    // forward_port, an unreadable port ends in the 502 below, as a failed connection does.
    const auto port = m_options.forward_port ? m_options.forward_port : port_of(connect.target);
    const int upstream = port ? connect_loopback(*port) : -1;
    if (upstream < 0) {
        send_all(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    if (send_all(client, "HTTP/1.1 200 Connection established\r\n\r\n")) relay(client, upstream, m_stop_event);
    ::close(upstream);
}

}  // namespace lumacrest::test
