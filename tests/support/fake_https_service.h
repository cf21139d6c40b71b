#pragma once

#include "network/kie_hosts.h"
#include "support/test_ca.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class SSLServer;
class DataSink;
struct Request;
struct Response;
}  // namespace httplib

namespace lumacrest::test {

// The host names tests give the service. Every one of them is in the default test certificate.
inline constexpr std::string_view kTestApiHost = "api.kie.test";
inline constexpr std::string_view kTestUploadHost = "upload.kie.test";
inline constexpr std::string_view kTestResultHost = "img.result.test";  // below an allowed suffix
inline constexpr std::string_view kTestOutsideHost = "evil.test";       // below no allowed suffix

// API host, upload host and the suffixes ".kie.test", ".upload.test", ".result.test".
KieHosts test_kie_hosts();

// A config whose hosts are the test names and whose transport sends every host to 127.0.0.1 at
// the port, trusting only the given CA. A port nothing listens on gives a service that is down.
KieNetworkConfig test_network_config(int port, const std::filesystem::path& ca_file, std::uint32_t time_scale = 1);

struct RecordedFormPart {
    std::string name;
    std::string file_name;
    std::string content_type;
    std::string content;
};

// One request as the service received it.
struct RecordedRequest {
    std::string host;  // the Host header without a port
    std::string method;
    std::string path;
    std::string query;  // the raw text after '?', empty when none
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // empty for a multipart form, whose parts are below
    std::vector<RecordedFormPart> form_parts;

    // The first header of that name (case-insensitive).
    std::optional<std::string> header(std::string_view name) const;
};

// A body sent in pieces.
struct StreamedBody {
    enum class Framing {
        Chunked,        // Transfer-Encoding: chunked
        ContentLength,  // Content-Length: declared_length, or the true total when unset
        UntilClose,     // neither; the body ends when the connection closes
    };
    std::vector<std::string> chunks;
    Framing framing = Framing::Chunked;
    std::optional<std::size_t> declared_length;
    // After the chunks the connection is cut without ending the body properly.
    bool break_after_chunks = false;
    std::chrono::milliseconds pause_between_chunks{0};
};

struct FakeReply {
    int status = 200;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Sent instead of `body` when set.
    std::optional<StreamedBody> stream;
    // Waited before the status goes out; the wait ends early when the service stops.
    std::chrono::milliseconds delay{0};

    static FakeReply json(int status, std::string body);
    static FakeReply redirect(int status, std::string location);
    // The upload host's success: a temporary address for upload number `n`, ending in `file_name`.
    static FakeReply uploaded(std::size_t n, std::string_view file_name);
};

using FakeHandler = std::function<FakeReply(const RecordedRequest&)>;

// An HTTPS service on 127.0.0.1 at a free port, with a certificate of its own test CA. Tests
// register replies per method and path (any host); unregistered requests get 404. Every request
// is recorded, so a test can show what reached the service and what never did. Handlers run on
// the service's threads.
class FakeHttpsService {
public:
    FakeHttpsService();
    ~FakeHttpsService();
    FakeHttpsService(const FakeHttpsService&) = delete;
    FakeHttpsService& operator=(const FakeHttpsService&) = delete;

    void on(std::string method, std::string path, FakeHandler handler);
    void on(std::string method, std::string path, FakeReply reply);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests_to(std::string_view host) const;

    int port() const { return m_port; }
    const TestCertificates& certificates() const { return m_certificates; }
    // test_network_config for this service.
    KieNetworkConfig network_config(std::uint32_t time_scale = 1) const;

private:
    void serve(const httplib::Request& req, httplib::Response& res);
    void stream_body(const StreamedBody& stream, const std::string& content_type, httplib::Response& res);
    // Records the request and finds its reply.
    FakeReply answer(const RecordedRequest& request);
    // Sleeps for the duration unless the service stops first; false when it stopped.
    bool wait(std::chrono::milliseconds duration);

    TestCertificates m_certificates;
    std::unique_ptr<httplib::SSLServer> m_server;
    int m_port = 0;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::condition_variable m_stopped_signal;
    bool m_stopping = false;
    std::map<std::pair<std::string, std::string>, FakeHandler> m_handlers;
    std::vector<RecordedRequest> m_requests;
};

}  // namespace lumacrest::test
