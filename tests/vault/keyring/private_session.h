#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace lumacrest::test {

// The kinds of private session private_keyring_session.sh sets up.
inline constexpr std::string_view kKeyringSession = "keyring";
inline constexpr std::string_view kLockableKeyringSession = "lockable-keyring";
inline constexpr std::string_view kNoSecretServiceSession = "no-secret-service";
inline constexpr std::string_view kStalledSecretServiceSession = "stalled-secret-service";

// Whether this process runs inside a private session of the mode, where the secret store it can
// reach is a throw-away one.
struct SessionCheck {
    enum class Verdict {
        Ready,
        // Not started by the launcher, or by it for another mode: the test has nothing to run on.
        Absent,
        // Started by the launcher, yet the session bus or the home folders lead outside it.
        Unsafe,
    };
    Verdict verdict;
    std::string reason;
};
SessionCheck check_private_session(std::string_view mode);

// Tests that talk to a secret store: each one skips outside a private session of its mode and
// fails when the session looks private but is not, so none can reach the developer's keyring.
class PrivateSessionTest : public ::testing::Test {
protected:
    explicit PrivateSessionTest(std::string_view mode) : m_mode(mode) {}
    void SetUp() override;

    // An account name of this test's own, so tests sharing one keyring do not meet.
    std::string account(std::string_view name) const;

private:
    std::string_view m_mode;
};

}  // namespace lumacrest::test
