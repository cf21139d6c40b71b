#pragma once

// The world a studio started by a test lives in: a home, data, runtime, cache and configuration
// folder of its own under one temporary folder, no proxy, no accessibility bus, and, when the
// test has one, the fake generation service as the studio's service.

#include "e2e/driver/child_process.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <string>

namespace lumacrest::test {

class FakeHttpsService;

class StudioEnvironment {
public:
    StudioEnvironment();
    StudioEnvironment(const StudioEnvironment&) = delete;
    StudioEnvironment& operator=(const StudioEnvironment&) = delete;

    // The studio's service client reaches the fake service under the test host names, trusting
    // only its CA.
    void use_service(const FakeHttpsService& service);

    const ChildEnvironment& environment() const { return m_environment; }
    // The studio's own environment changed by name, for what one test needs beyond the rest.
    ChildEnvironment& environment() { return m_environment; }
    // The studio's home folder, where a per-user install goes.
    std::filesystem::path home() const { return m_root / "home"; }
    // Where the studio keeps its database and images.
    std::filesystem::path data_root() const;
    // A folder of the test's own, outside every folder the studio may serve from.
    std::filesystem::path outside_folder() const { return m_root / "outside"; }
    std::filesystem::path log_folder() const { return m_root / "logs"; }

private:
    TempDir m_dir;
    std::filesystem::path m_root;
    ChildEnvironment m_environment;
};

// The LUMACREST_TEST_NETWORK text for the service.
std::string test_network_text(const FakeHttpsService& service);

}  // namespace lumacrest::test
