#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumacrest::test {

// One CONNECT request as the proxy received it.
struct ProxyConnect {
    std::string target;                        // "host:port" as the client asked for it
    std::optional<std::string> authorization;  // the Proxy-Authorization header, when sent
};

// A small HTTP CONNECT proxy on 127.0.0.1 at a free port: it records each CONNECT, checks Basic
// credentials when it has some, then tunnels the bytes to 127.0.0.1 (at `forward_port`, or at
// the port the client asked for). Anything but CONNECT is answered 405.
class ConnectProxy {
public:
    struct Options {
        // Required credentials; a CONNECT without them (or with others) gets 407.
        std::optional<std::string> user;
        std::optional<std::string> password;
        std::optional<int> forward_port;
    };

    explicit ConnectProxy(Options options);
    ConnectProxy() : ConnectProxy(Options{}) {}
    ~ConnectProxy();
    ConnectProxy(const ConnectProxy&) = delete;
    ConnectProxy& operator=(const ConnectProxy&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:PORT"
    std::string address() const;
    std::vector<ProxyConnect> connects() const;

private:
    void accept_loop();
    void serve(int client);
    bool authorized(const std::optional<std::string>& header) const;

    Options m_options;
    int m_listener = -1;
    int m_stop_event = -1;
    int m_port = 0;
    std::thread m_acceptor;

    mutable std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    std::vector<ProxyConnect> m_connects;
};

}  // namespace lumacrest::test
