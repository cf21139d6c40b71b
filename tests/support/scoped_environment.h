#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumacrest::test {

// Sets and unsets environment variables for one test and puts back what was there before when
// it ends. The environment is the process's: use it only where no other thread reads it.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    ScopedEnvironment& set(const std::string& name, const std::string& value);
    ScopedEnvironment& unset(const std::string& name);

private:
    void remember(const std::string& name);

    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Every proxy variable libcurl or libproxy reads, in both letter cases.
std::vector<std::string> proxy_environment_names();

}  // namespace lumacrest::test
