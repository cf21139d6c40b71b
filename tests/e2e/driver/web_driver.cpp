/*
 * Starts a driver process on a free port, polls it until it answers, and then speaks to it in
 * single HTTP requests that each carry a time-out. All calls go through request, which reduces a
 * reply to its "value" or to an error text. create_session or attach_session must succeed first:
 * begin_session stores the session id that the script and screenshot calls put in their paths.
 * Without an id those calls fail before anything is sent. Stopping deletes the session before it
 * ends the process group.
 */
#include "e2e/driver/web_driver.h"

#include <httplib.h>

#include <future>
#include <thread>

namespace lumacrest::test {

namespace {

using Clock = std::chrono::steady_clock;

// The client takes whole seconds and the remainder in microseconds: 1500 ms becomes 1 and 500000.
// Connecting has a fixed limit of 2 s, as the driver is on the same machine.
void set_timeouts(httplib::Client& client, std::chrono::milliseconds timeout) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout - seconds);
    client.set_connection_timeout(2, 0);
    client.set_read_timeout(seconds.count(), micros.count());
    client.set_write_timeout(seconds.count(), micros.count());
}

// A driver's failure reply: {"value": {"error", "message"}}.
std::string failure_text(int status, const std::string& body) {
    const auto parsed = PageJson::parse(body, nullptr, false);
    // The shape is checked before value() is used, which would throw on anything but an object.
    // Other bodies are shown as they came.
    if (parsed.is_object() && parsed.contains("value") && parsed["value"].is_object()) {
        const auto& value = parsed["value"];
        return "HTTP " + std::to_string(status) + " " + value.value("error", "") + ": " + value.value("message", "");
    }
    return "HTTP " + std::to_string(status) + ": " + body;
}

}  // namespace

std::unique_ptr<WebDriver> WebDriver::start(const ChildEnvironment& environment, const std::filesystem::path& log_dir,
                                            std::chrono::milliseconds timeout) {
    return start_with(environment, log_dir / "webdriver.log", {}, timeout);
}

std::unique_ptr<WebDriver> WebDriver::start_for_running_browser(const ChildEnvironment& environment,
                                                                const std::filesystem::path& log_dir,
                                                                std::string_view browser_address,
                                                                std::chrono::milliseconds timeout) {
    return start_with(environment, log_dir / "webdriver-attached.log", {"--target=" + std::string(browser_address)},
                      timeout);
}

std::unique_ptr<WebDriver> WebDriver::start_with(const ChildEnvironment& environment,
                                                 const std::filesystem::path& log_file,
                                                 std::vector<std::string> extra_args,
                                                 std::chrono::milliseconds timeout) {
    const int port = free_local_port();
    if (port <= 0) return nullptr;
    std::vector<std::string> argv{LUMACREST_WEBKIT_WEBDRIVER, "--host=127.0.0.1", "--port=" + std::to_string(port)};
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    auto process = std::make_unique<ChildProcess>(argv, environment, log_file);
    if (!process->running()) return nullptr;
    // From here the driver object owns the process, so giving up below also stops it through the
    // destructor. The constructor is private, which rules out make_unique.
    std::unique_ptr<WebDriver> driver(new WebDriver(std::move(process), port));
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        // A refused connection fails quickly and is tried again after 10 ms. A probe begun just
        // before the deadline may run past it.
        if (driver->request("GET", "/status", nullptr, std::chrono::milliseconds(500))) return driver;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

WebDriver::WebDriver(std::unique_ptr<ChildProcess> process, int port) : m_process(std::move(process)), m_port(port) {}

WebDriver::~WebDriver() { stop(); }

// Each call makes its own client, so the request create_session runs on another thread shares no
// connection with others. The body is sent only with POST; a null body is sent as empty text.
DriverResult WebDriver::request(std::string_view method, const std::string& path, const PageJson* body,
                                std::chrono::milliseconds timeout) {
    httplib::Client client("127.0.0.1", m_port);
    set_timeouts(client, timeout);
    const std::string text = body ? body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) : "";
    const httplib::Result reply = method == "GET"      ? client.Get(path)
                                  : method == "DELETE" ? client.Delete(path)
                                                       : client.Post(path, text, "application/json; charset=utf-8");
    if (!reply) return std::unexpected(std::string(method) + " " + path + ": " + httplib::to_string(reply.error()));
    // Only 200 counts as success; any other status becomes an error text even when its body is
    // valid JSON.
    if (reply->status != 200) return std::unexpected(failure_text(reply->status, reply->body));
    auto parsed = PageJson::parse(reply->body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("value"))
        return std::unexpected("unreadable reply to " + path + ": " + reply->body);
    return std::move(parsed["value"]);
}

DriverResult WebDriver::create_session(const BrowserLaunch& launch, std::chrono::milliseconds timeout) {
    const PageJson capabilities = {
        {"capabilities",
         {{"alwaysMatch",
           {{"browserName", launch.browser_name},
            {"webkitgtk:browserOptions", {{"binary", launch.binary.string()}, {"args", launch.args}}}}}}}};
    // The driver waits for a browser that has died as long as for one still starting. It starts
    // the browser at once, so a driver without a child a moment later has lost it: end the driver.
    auto pending = std::async(std::launch::async, [&] { return request("POST", "/session", &capabilities, timeout); });
    const auto started = Clock::now();
    bool browser_ended = false;
    while (pending.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        // The wait in the loop condition still paces this path at 50 ms. The first second is left
        // for the driver to start its child, and once the driver has been stopped only the
        // request's end is awaited.
        if (browser_ended || Clock::now() - started < std::chrono::seconds(1)) continue;
        // The tree includes the driver itself, so a size of 1 means it has no child left.
        if (process_tree(m_process->pid()).size() == 1) {
            browser_ended = true;
            // Ending the driver breaks the connection, so the pending request fails now and not at
            // the end of its time-out.
            m_process->stop();
        }
    }
    // The result is collected even when the browser was lost, because the task refers to local
    // variables and must finish before they go. The clearer message below then replaces its
    // connection error.
    auto session = pending.get();
    if (browser_ended) return std::unexpected("the browser ended before its session began");
    return begin_session(session);
}

DriverResult WebDriver::attach_session(std::string_view browser_name, std::chrono::milliseconds timeout) {
    const PageJson capabilities = {{"capabilities", {{"alwaysMatch", {{"browserName", std::string(browser_name)}}}}}};
    return begin_session(request("POST", "/session", &capabilities, timeout));
}

// The id is stored only from a well-formed reply; a failure leaves has_session() as it was. The
// whole value is passed on to the caller.
DriverResult WebDriver::begin_session(const DriverResult& session) {
    if (!session) return session;
    if (!session->contains("sessionId") || !(*session)["sessionId"].is_string())
        return std::unexpected("a session without an id: " + session->dump());
    m_session_id = (*session)["sessionId"].get<std::string>();
    return session;
}

DriverResult WebDriver::execute_async(std::string_view script, const PageJson& args,
                                      std::chrono::milliseconds timeout) {
    if (!has_session()) return std::unexpected("no session");
    const PageJson timeouts = {{"script", timeout.count()}};
    // The script time-out belongs to the session, so it is set again before each call. If that
    // fails the script is not run. For a 20 s script the driver is told 20000 and the client waits
    // up to 25 s for data.
    if (auto set = request("POST", "/session/" + m_session_id + "/timeouts", &timeouts, std::chrono::seconds(5)); !set)
        return set;
    const PageJson body = {{"script", std::string(script)}, {"args", args}};
    // The driver gives up at the script time-out; the client waits a little longer for its answer.
    return request("POST", "/session/" + m_session_id + "/execute/async", &body, timeout + std::chrono::seconds(5));
}

// The answer is what the script returns, without a callback. The 30 s limit only the client's
// wait; the script time-out last set by execute_async still holds in the session.
DriverResult WebDriver::execute(std::string_view script, const PageJson& args) {
    if (!has_session()) return std::unexpected("no session");
    const PageJson body = {{"script", std::string(script)}, {"args", args}};
    return request("POST", "/session/" + m_session_id + "/execute/sync", &body, std::chrono::seconds(30));
}

DriverResult WebDriver::screenshot() {
    if (!has_session()) return std::unexpected("no session");
    return request("GET", "/session/" + m_session_id + "/screenshot", nullptr, std::chrono::seconds(30));
}

DriverResult WebDriver::delete_session() {
    if (!has_session()) return PageJson();
    // The path is built before the id is cleared, and the id is cleared before the request, so a
    // failed delete is not tried again by stop().
    const std::string path = "/session/" + m_session_id;
    m_session_id.clear();
    return request("DELETE", path, nullptr, std::chrono::seconds(5));
}

// The outcome of the delete is ignored, since the process group is ended either way. When the
// destructor calls this after an explicit stop, the id is empty and no further request is sent.
bool WebDriver::stop() {
    if (has_session()) delete_session();
    return m_process->stop();
}

}  // namespace lumacrest::test
