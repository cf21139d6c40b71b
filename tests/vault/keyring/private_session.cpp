/*
 * Decides from environment variables, and the folders they name, whether a test that talks to a
 * secret store may run. No session root, or another mode, gives Absent, which SetUp turns into a
 * skip; a session whose home folders or bus lead elsewhere gives Unsafe, which fails the test.
 * After either, gtest does not run the test body.
 */
#include "private_session.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace lumacrest::test {

namespace {

// A variable set to an empty text counts as unset, so an empty HOME is refused just like a missing
// one.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// Resolves symbolic links, then compares part by part, so root must already be canonical. With
// root /tmp/s, /tmp/s2/x becomes ../s2/x and is outside, though the texts share a prefix. The root
// itself gives "." and counts as inside.
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& root) {
    std::error_code ec;
    const auto full = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    const auto relative = full.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

SessionCheck unsafe(std::string reason) {
    return {SessionCheck::Verdict::Unsafe, "refusing to touch a secret store: " + std::move(reason)};
}

}  // namespace

SessionCheck check_private_session(std::string_view mode) {
    const auto root_text = environment("LUMACREST_PRIVATE_KEYRING_ROOT");
    if (!root_text)
        return {SessionCheck::Verdict::Absent,
                "not inside a private keyring session; run it through tests/vault/private_keyring_session.sh "
                "(ctest does)"};
    const auto session_mode = environment("LUMACREST_PRIVATE_KEYRING_MODE").value_or("");
    if (session_mode != mode)
        return {SessionCheck::Verdict::Absent,
                "needs the " + std::string(mode) + " session, this one is " + session_mode};

    std::error_code ec;
    // canonical fails on a path that does not exist, and otherwise gives the resolved form that
    // lies_inside needs.
    const auto root = std::filesystem::canonical(*root_text, ec);
    if (ec || !std::filesystem::is_directory(root)) return unsafe("the session folder " + *root_text + " is missing");
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME"}) {
        const auto value = environment(name);
        if (!value || !lies_inside(*value, root)) return unsafe(std::string(name) + " lies outside the session folder");
    }
    // The bus must be the session's own: one address, a socket inside the session folder.
    const auto bus = environment("DBUS_SESSION_BUS_ADDRESS").value_or("");
    constexpr std::string_view kUnixPath = "unix:path=";
    // A bus address may list alternatives separated by semicolons, and a client may connect to any
    // of them, so a list is refused whole.
    if (!bus.starts_with(kUnixPath) || bus.find(';') != std::string::npos)
        return unsafe("the session bus is not a private socket (" + bus + ")");
    // Stops at the first comma, where further keys begin: "unix:path=/r/bus,guid=1" gives /r/bus.
    // Without a comma, npos less the prefix length is still longer than the text, so substr takes
    // the rest.
    const auto socket = bus.substr(kUnixPath.size(), bus.find(',') - kUnixPath.size());
    if (!lies_inside(socket, root)) return unsafe("the session bus lies outside the session folder (" + bus + ")");
    return {SessionCheck::Verdict::Ready, {}};
}

void PrivateSessionTest::SetUp() {
    const auto check = check_private_session(m_mode);
    if (check.verdict == SessionCheck::Verdict::Absent) GTEST_SKIP() << check.reason;
    if (check.verdict == SessionCheck::Verdict::Unsafe) GTEST_FAIL() << check.reason;
}

std::string PrivateSessionTest::account(std::string_view name) const {
    // Suite S, test T and the name key give "S.T/key". The info is null when no test is running.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name() + "/" + std::string(name);
}

}  // namespace lumacrest::test
