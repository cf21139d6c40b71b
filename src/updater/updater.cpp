/*
 * Checks the release feed for a newer version and installs an offered package. A check fetches and
 * parses the feed, compares versions and returns an offer, which the caller passes back to start
 * the install. The install validates its local inputs, downloads to a file owned by a scope guard,
 * verifies the signature and only then unpacks into the layout. Both calls are const and keep no
 * state between them.
 */
#include "updater/updater.h"

#include "network/parsed_url.h"
#include "updater/install_layout.h"
#include "updater/minisign.h"
#include "updater/package_install.h"
#include "updater/release_download.h"
#include "updater/release_feed.h"
#include "updater/semantic_version.h"

#include <system_error>

namespace lumacrest {

namespace {

// The host a failed check names, so the user can tell which source did not answer.
std::string feed_host(std::string_view feed_url) {
    auto parsed = parse_absolute_url(feed_url);
    // An address that does not parse is shown whole, so the message still names something.
    return parsed ? parsed->host : std::string(feed_url);
}

// A failure of the check that does not name the feed's host yet gets it: "更新源 …" becomes
// "更新源 {host} …", anything else is put behind "更新源 {host}：".
StudioError naming_host(StudioError error, const std::string& host) {
    constexpr std::string_view kFeedWord = "更新源";
    const std::string& message = error.message();
    // Messages that already carry the host pass unchanged, which keeps it from appearing twice.
    if (message.find(host) != std::string::npos) return error;
    // For example "更新源内容无效：…" becomes "更新源 {host} 内容无效：…".
    if (message.starts_with(kFeedWord))
        return StudioError(error.kind(), std::string(kFeedWord) + " " + host + " " + message.substr(kFeedWord.size()));
    return StudioError(error.kind(), std::string(kFeedWord) + " " + host + "：" + message);
}

// The downloaded package, removed whatever happens to the install.
class DownloadedFile {
public:
    explicit DownloadedFile(std::filesystem::path path) : m_path(std::move(path)) {}
    DownloadedFile(const DownloadedFile&) = delete;
    DownloadedFile& operator=(const DownloadedFile&) = delete;
    // The error_code overload keeps the destructor from throwing, and a file that was never
    // created is no error.
    ~DownloadedFile() {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace

Updater::Updater(UpdaterConfig config, std::filesystem::path running_executable)
    : m_config(std::move(config)), m_running_executable(std::move(running_executable)) {}

Result<std::optional<UpdateOffer>> Updater::check(const NetworkSettings& network) const {
    const std::string host = feed_host(m_config.feed_url);
    // Parsed before the request, so a malformed running version costs no network traffic.
    auto running = parse_semantic_version(m_config.running_version);
    if (!running) return fail(StudioError::validation("当前版本号无效：" + m_config.running_version));
    auto text = fetch_release_feed(m_config.feed_url, network, m_config.transport);
    if (!text) return fail(naming_host(std::move(text).error(), host));
    auto feed = parse_release_feed(*text);
    if (!feed) return fail(naming_host(std::move(feed).error(), host));
    // Equal precedence gives no offer either: running 1.2.0+a with 1.2.0+b in the feed counts as
    // up to date.
    if (compare_precedence(feed->version, *running) != std::strong_ordering::greater) return std::nullopt;
    return UpdateOffer{
        .version = feed->version.text(),
        .notes = std::move(feed->notes),
        .date = std::move(feed->pub_date),
        .asset_url = std::move(feed->asset.url),
        .signature = std::move(feed->asset.signature),
    };
}

Result<std::filesystem::path> Updater::download_and_install(const UpdateOffer& offer, const NetworkSettings& network,
                                                            const UpdateProgress& progress) const {
    // Everything that can be refused without the package is refused before a byte is fetched.
    const InstallLayout layout = TRY(locate_install_layout(m_running_executable));
    TRY(ensure_install_root_writable(layout.root));
    // The offer's text is parsed again and only its canonical form goes into paths, so a version
    // like "../x" ends here.
    const std::string version = TRY(parse_semantic_version(offer.version)).text();
    const MinisignPublicKey key = TRY(parse_minisign_public_key(m_config.public_key));
    const MinisignSignature signature = TRY(parse_minisign_signature(offer.signature));

    // Declared before the download so that every later return, failed or successful, removes the
    // file, and only after install_package has finished with it.
    const DownloadedFile package(TRY(package_download_path(layout, version)));
    const DownloadLimits limits{.max_bytes = kUpdatePackageLimit, .stall_timeout = kUpdateStallTimeout};
    const DownloadProgress download_progress{.on_started = progress.started, .on_chunk = progress.chunk};
    TRY(download_release_package(offer.asset_url, package.path(), limits, network, m_config.transport,
                                 download_progress));
    // Reports the end of the transfer only; verification and installation can still fail. It is
    // called without a test for emptiness, so it must hold a callable, as the default does.
    progress.finished();

    // Must stay ahead of install_package, which would otherwise receive unverified bytes.
    TRY(verify_minisign_file(package.path(), signature, key, kUpdatePackageLimit));
    return TRY(install_package(layout, package.path(), version)).version_dir;
}

}  // namespace lumacrest
