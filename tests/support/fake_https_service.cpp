/*
 * Runs an HTTPS server inside the test process that answers from a table of handlers and records
 * what it receives. The server's threads call serve, which turns the httplib request into a
 * RecordedRequest, lets answer store it and pick a reply, waits out any delay and then sends a
 * fixed or streamed body. One mutex guards the handler table, the recorded requests and the
 * stopping flag, so a test can register and inspect while requests are running. Destruction raises
 * that flag first, which cuts pending waits short before the thread is joined.
 */
#include "support/fake_https_service.h"

#include "util/text.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace lumacrest::test {

namespace {

std::string host_without_port(std::string host) {
    // "[::1]:443" keeps its brackets; "name:443" loses the port.
    const std::size_t colon = host.rfind(':');
    // A ']' after the last colon means the colon belongs to a bare IPv6 address such as "[::1]",
    // which has no port to remove.
    if (colon != std::string::npos && host.find(']', colon) == std::string::npos) host.resize(colon);
    return host;
}

RecordedRequest record(const httplib::Request& req) {
    RecordedRequest rec;
    rec.host = host_without_port(req.get_header_value("Host"));
    rec.method = req.method;
    rec.path = req.path;
    // The query is cut from the raw target, so "/a?x=1&y=%20" gives "x=1&y=%20" with its escapes
    // intact.
    if (const std::size_t mark = req.target.find('?'); mark != std::string::npos)
        rec.query = req.target.substr(mark + 1);
    for (const auto& [name, value] : req.headers) rec.headers.emplace_back(name, value);
    if (req.is_multipart_form_data()) {
        for (const auto& [name, part] : req.files)
            rec.form_parts.push_back({part.name, part.filename, part.content_type, part.content});
    } else {
        rec.body = req.body;
    }
    return rec;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (equals_ascii_case_insensitive(key, name)) return value;
    return std::nullopt;
}

FakeReply FakeReply::uploaded(std::size_t n, std::string_view file_name) {
    const std::string address = "https://files.upload.test/u/" + std::to_string(n) + "/" + std::string(file_name);
    // The double braces after "data" make it an object; a single pair would turn the key and
    // address into a two-element array.
    return json(200, nlohmann::json{{"code", 200}, {"msg", "ok"}, {"data", {{"downloadUrl", address}}}}.dump());
}

FakeReply FakeReply::json(int status, std::string body) {
    FakeReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

FakeReply FakeReply::redirect(int status, std::string location) {
    FakeReply reply;
    reply.status = status;
    reply.content_type = "text/plain";
    reply.headers.emplace_back("Location", std::move(location));
    reply.body = "moved";
    return reply;
}

KieHosts test_kie_hosts() {
    return {
        .api_host = std::string(kTestApiHost),
        .upload_host = std::string(kTestUploadHost),
        .allowed_suffixes = {".kie.test", ".upload.test", ".result.test"},
    };
}

KieNetworkConfig test_network_config(int port, const std::filesystem::path& ca_file, std::uint32_t time_scale) {
    KieNetworkConfig config;
    config.hosts = test_kie_hosts();
    // An empty host and port match every host and port.
    config.transport.connect_to = {"::127.0.0.1:" + std::to_string(port)};
    config.transport.ca_file = ca_file;
    config.transport.time_scale = time_scale;
    return config;
}

// The certificates are declared before the server, so their files exist when the server loads them
// here.
FakeHttpsService::FakeHttpsService()
    : m_server(std::make_unique<httplib::SSLServer>(m_certificates.certificate_file().c_str(),
                                                    m_certificates.key_file().c_str())) {
    if (!m_server->is_valid()) throw std::runtime_error("fake service: the TLS set-up failed");
    // Without it a reply written in two pieces waits for the client's delayed acknowledgement.
    m_server->set_tcp_nodelay(true);
    // One catch-all handler serves the four methods; the choice by method and path is made in
    // answer, which lets a test add handlers while the server runs.
    const auto handle = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
    m_server->Get(".*", handle);
    m_server->Post(".*", handle);
    m_server->Put(".*", handle);
    m_server->Delete(".*", handle);
    // Binding comes before the thread starts, so the port is known to the constructor and a failed
    // bind throws with no thread left to join.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("fake service: no port to listen on");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Stopping a server that has not started listening would leave it listening for ever.
    while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHttpsService::~FakeHttpsService() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // Handlers sleeping in wait must wake before the join, or a long reply delay would hold up the
    // destructor.
    m_stopped_signal.notify_all();
    m_server->stop();
    m_thread.join();
}

void FakeHttpsService::on(std::string method, std::string path, FakeHandler handler) {
    std::lock_guard lock(m_mutex);
    // Registering the same method and path again replaces the earlier handler.
    m_handlers[{std::move(method), std::move(path)}] = std::move(handler);
}

void FakeHttpsService::on(std::string method, std::string path, FakeReply reply) {
    // The fixed reply is kept inside a handler that returns a fresh copy for each request.
    on(std::move(method), std::move(path), [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

std::vector<RecordedRequest> FakeHttpsService::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<RecordedRequest> FakeHttpsService::requests_to(std::string_view host) const {
    std::vector<RecordedRequest> found;
    // requests() returns a copy, so moving entries out of it leaves the service's own record
    // untouched.
    for (auto& request : requests())
        if (request.host == host) found.push_back(std::move(request));
    return found;
}

KieNetworkConfig FakeHttpsService::network_config(std::uint32_t time_scale) const {
    return test_network_config(m_port, m_certificates.ca_file(), time_scale);
}

FakeReply FakeHttpsService::answer(const RecordedRequest& request) {
    FakeHandler handler;
    {
        std::lock_guard lock(m_mutex);
        // Recording happens before the lookup, so a request that ends in the 404 below still
        // appears in requests().
        m_requests.push_back(request);
        const auto it = m_handlers.find({request.method, request.path});
        if (it == m_handlers.end()) return FakeReply::json(404, R"({"code":404,"msg":"no handler"})");
        handler = it->second;
    }
    // The handler is a copy and runs after the lock is released, so it may call on() or requests()
    // itself, and a slow one does not block other requests. It can therefore run on several
    // threads at once.
    return handler(request);
}

bool FakeHttpsService::wait(std::chrono::milliseconds duration) {
    std::unique_lock lock(m_mutex);
    // wait_for returns the stopping flag, so the negation gives true when the full duration
    // passed. Checking the flag as a predicate also covers a stop that came before the wait began.
    return !m_stopped_signal.wait_for(lock, duration, [this] { return m_stopping; });
}

void FakeHttpsService::serve(const httplib::Request& req, httplib::Response& res) {
    const FakeReply reply = answer(record(req));
    // A wait ended by shutdown leaves the response unfilled, since the service is going away.
    if (reply.delay.count() > 0 && !wait(reply.delay)) return;
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (!reply.stream) {
        res.set_content(reply.body, reply.content_type);
        return;
    }
    stream_body(*reply.stream, reply.content_type, res);
}

// The server calls the provider after serve has returned and its reply is gone, so the lambda
// holds its own copy of the stream.
void FakeHttpsService::stream_body(const StreamedBody& stream, const std::string& content_type,
                                   httplib::Response& res) {
    // Providers are copied by the server; the position is shared between the copies.
    auto next = std::make_shared<std::size_t>(0);
    // Writes the next chunk; at the end either finishes the body or cuts the connection.
    auto write_next = [this, stream, next](httplib::DataSink& sink) {
        if (*next < stream.chunks.size()) {
            // The pause falls between chunks only: three chunks give two pauses. A stop during a
            // pause ends the body.
            if (*next > 0 && stream.pause_between_chunks.count() > 0 && !wait(stream.pause_between_chunks))
                return false;
            // The index moves on before the write, so each chunk is offered once.
            const auto& chunk = stream.chunks[(*next)++];
            return sink.write(chunk.data(), chunk.size());
        }
        // Returning false without done() leaves a chunked body without its final zero-length
        // chunk, which lets the client tell a cut from a normal end.
        if (stream.break_after_chunks) return false;
        sink.done();
        return true;
    };
    switch (stream.framing) {
    case StreamedBody::Framing::Chunked:
        res.set_chunked_content_provider(
            content_type, [write_next](std::size_t, httplib::DataSink& sink) { return write_next(sink); });
        return;
    case StreamedBody::Framing::UntilClose:
        res.set_content_provider(content_type,
                                 [write_next](std::size_t, httplib::DataSink& sink) { return write_next(sink); });
        return;
    case StreamedBody::Framing::ContentLength: break;
    }
    std::size_t total = 0;
    for (const auto& chunk : stream.chunks) total += chunk.size();
    // The server asks for more until the declared length is written; when the chunks run out
    // first the connection is cut.
    res.set_content_provider(
        stream.declared_length.value_or(total), content_type,
        [write_next, next, count = stream.chunks.size()](std::size_t, std::size_t, httplib::DataSink& sink) {
            // This check comes before write_next can reach its own end-of-body branch, so
            // break_after_chunks has no effect in this framing. Chunks "abc" and "de" with a
            // declared length of 10 send 5 bytes and then end here.
            if (*next >= count) return false;
            return write_next(sink);
        });
}

}  // namespace lumacrest::test
