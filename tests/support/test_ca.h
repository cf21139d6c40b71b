#pragma once

#include "support/temp_dir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace lumacrest::test {

// The names the default test certificate covers: the test service hosts, a host of the result
// domain, a host outside every allowed domain, and a wildcard below each test domain.
std::vector<std::string> default_test_certificate_names();

// A certificate authority made for this test run and a server certificate it signed for the
// given DNS names (P-256 keys, valid from an hour ago for a day). The PEM files live in a
// temporary folder removed with the object; nothing is committed or reused between runs.
class TestCertificates {
public:
    explicit TestCertificates(const std::vector<std::string>& dns_names = default_test_certificate_names());
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    // The CA certificate: the one trust a test client needs.
    const std::filesystem::path& ca_file() const { return m_ca_file; }
    // The server's certificate and its private key, for the fake service.
    const std::filesystem::path& certificate_file() const { return m_certificate_file; }
    const std::filesystem::path& key_file() const { return m_key_file; }

private:
    TempDir m_dir;
    std::filesystem::path m_ca_file;
    std::filesystem::path m_certificate_file;
    std::filesystem::path m_key_file;
};

}  // namespace lumacrest::test
