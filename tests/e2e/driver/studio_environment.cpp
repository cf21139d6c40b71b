/*
 * Creates the folders under the temporary root and points HOME and the XDG variables at them,
 * starting from the test's own environment. use_service later adds the network description made by
 * test_network_text. It has to be called before the studio is started, since a running process
 * does not see changes to this map.
 */
#include "e2e/driver/studio_environment.h"

#include "support/fake_https_service.h"
#include "support/scoped_environment.h"

#include <nlohmann/json.hpp>

namespace lumacrest::test {

StudioEnvironment::StudioEnvironment() : m_root(m_dir.path()), m_environment(ChildEnvironment::inherited()) {
    for (const char* folder : {"home", "data", "runtime", "cache", "config", "outside", "logs"})
        std::filesystem::create_directories(m_root / folder);
    // The XDG rules want the runtime folder open to its owner alone, whatever the umask gave it.
    std::filesystem::permissions(m_root / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    m_environment.set("HOME", (m_root / "home").string())
        .set("XDG_DATA_HOME", (m_root / "data").string())
        .set("XDG_RUNTIME_DIR", (m_root / "runtime").string())
        .set("XDG_CACHE_HOME", (m_root / "cache").string())
        .set("XDG_CONFIG_HOME", (m_root / "config").string())
        // The private session bus has no accessibility bus; GTK would wait for one.
        .set("NO_AT_BRIDGE", "1")
        .set("GDK_BACKEND", "x11")
        .unset("LUMACREST_TEST_NETWORK")
        .unset("LUMACREST_TEST_UPDATER");
    // A proxy inherited from the test's environment could take the studio's requests away from the
    // local service.
    for (const auto& name : proxy_environment_names()) m_environment.unset(name);
}

void StudioEnvironment::use_service(const FakeHttpsService& service) {
    m_environment.set("LUMACREST_TEST_NETWORK", test_network_text(service));
}

std::filesystem::path StudioEnvironment::data_root() const { return m_root / "data" / "com.lumacrest.studio"; }

// The result is one line of JSON, fit for an environment variable. Without a CA file, caFile is
// still present, as an empty text.
std::string test_network_text(const FakeHttpsService& service) {
    const KieNetworkConfig config = service.network_config();
    const nlohmann::ordered_json network = {
        {"apiHost", config.hosts.api_host},
        {"uploadHost", config.hosts.upload_host},
        {"allowedSuffixes", config.hosts.allowed_suffixes},
        {"connectTo", config.transport.connect_to},
        {"caFile", config.transport.ca_file ? config.transport.ca_file->string() : std::string()},
    };
    return network.dump();
}

}  // namespace lumacrest::test
