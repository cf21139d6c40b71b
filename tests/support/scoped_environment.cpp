/*
 * Changes environment variables and undoes the changes on destruction. Each change first appends
 * the variable's present value to m_saved, which the destructor walks from the end.
 */
#include "support/scoped_environment.h"

#include <cstdlib>

namespace lumacrest::test {

ScopedEnvironment::~ScopedEnvironment() {
    // Newest first, so a name changed twice ends as it was at the start.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        // For a variable unset at first, then set to "1" and "2", this puts back "1" and then
        // unsets it.
        if (it->second)
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            ::unsetenv(it->first.c_str());
    }
}

void ScopedEnvironment::remember(const std::string& name) {
    // The value is copied because a later setenv may invalidate getenv's pointer; nullopt keeps
    // unset apart from empty.
    const char* value = std::getenv(name.c_str());
    m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
}

ScopedEnvironment& ScopedEnvironment::set(const std::string& name, const std::string& value) {
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
    return *this;
}

ScopedEnvironment& ScopedEnvironment::unset(const std::string& name) {
    remember(name);
    ::unsetenv(name.c_str());
    return *this;
}

std::vector<std::string> proxy_environment_names() {
    return {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
            "ALL_PROXY",  "no_proxy",   "NO_PROXY",    "ftp_proxy",   "FTP_PROXY"};
}

}  // namespace lumacrest::test
