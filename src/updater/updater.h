#pragma once

// The self-update as one object: ask the release feed whether a newer version exists, and install
// the offered package. Nothing of the installed tree is touched before the whole package has been
// downloaded and its signature verified; the downloaded file never outlives the call.

#include "error/result.h"
#include "network/kie_hosts.h"
#include "network/network_settings.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace lumacrest {

// A package larger than this is refused while it downloads.
inline constexpr std::uint64_t kUpdatePackageLimit = 512ull * 1024 * 1024;
// A download that receives nothing for this long is given up.
inline constexpr std::chrono::seconds kUpdateStallTimeout{30};

struct UpdaterConfig {
    std::string feed_url;         // https, ending in /latest.json
    std::string public_key;       // Base64 of a minisign public-key file, 152 characters
    std::string running_version;  // a semantic version
    TransportOverrides transport;
};

// A release newer than the running version, with its package for this platform.
struct UpdateOffer {
    std::string version;
    std::string notes;  // empty when the feed has none
    std::optional<std::string> date;
    std::string asset_url;
    std::string signature;  // Base64 of the package's minisign signature file
    bool operator==(const UpdateOffer&) const = default;
};

// What the page is told while a package arrives: the announced size (none when the server sends
// none), each received piece, and the end of the download.
struct UpdateProgress {
    std::function<void(std::optional<std::uint64_t> total)> started = [](std::optional<std::uint64_t>) {};
    std::function<void(std::uint64_t length)> chunk = [](std::uint64_t) {};
    std::function<void()> finished = [] {};
};

class Updater {
public:
    // `running_executable` is where this process was started from; only a per-user install there
    // can be updated.
    Updater(UpdaterConfig config, std::filesystem::path running_executable);

    const UpdaterConfig& config() const { return m_config; }

    // None when the feed's version is not greater than the running one. Every failure names the
    // feed's host.
    Result<std::optional<UpdateOffer>> check(const NetworkSettings& network) const;

    // Downloads the offer's package into the install root, verifies it against the public key,
    // then installs it as the current version. Answers the new version's folder.
    Result<std::filesystem::path> download_and_install(const UpdateOffer& offer, const NetworkSettings& network,
                                                       const UpdateProgress& progress) const;

private:
    UpdaterConfig m_config;
    std::filesystem::path m_running_executable;
};

}  // namespace lumacrest
