/*
 * Remembers the image files delivered by drops and checks later path texts against them. `record`
 * and `verify` reduce paths to the same kind of component key, so repeated separators or "."
 * components do not spoil a match. The set is shared under one mutex, and a failure to lock it
 * makes `record` do nothing and `verify` return an error. The extension and stem helpers work on
 * the name alone.
 */
#include "app/trusted_drop_set.h"

#include "app/path_components.h"
#include "util/text.h"

#include <optional>
#include <system_error>

namespace lumacrest {

namespace {

constexpr std::string_view kUnsupportedImageMessage = "仅支持 PNG / JPG / WebP 格式的图片文件";
constexpr std::string_view kNotDroppedMessage = "安全校验未通过：仅允许导入由系统直接拖入的图片文件";
constexpr std::string_view kLockFailedMessage = "拖拽路径锁获取失败";

// A path that cannot be examined counts as not a regular file, so `record` skips it and goes on
// with the rest of the drop.
bool is_existing_regular_file(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::optional<std::filesystem::path> canonical_form(const std::filesystem::path& path) {
    // A text holding NUL names no file, and must never reach the system as a path.
    if (path.native().find('\0') != std::string::npos) return std::nullopt;
    std::error_code ec;
    auto canonical = std::filesystem::canonical(path, ec);
    if (ec) return std::nullopt;
    return canonical;
}

// std::mutex has no poisoned state; a lock that cannot be taken is what stands for one here.
std::optional<std::unique_lock<std::mutex>> try_lock(std::mutex& mutex) {
    // Locking a std::mutex reports failure by throwing. On success the returned optional owns the
    // lock, so callers must keep it in a named variable for as long as they use the entries.
    try {
        return std::unique_lock(mutex);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

}  // namespace

void TrustedDropSet::record(std::span<const std::filesystem::path> paths) {
    const auto lock = try_lock(m_mutex);
    if (!lock) return;
    // Tested once per drop, before adding, so the set can outgrow the limit: 2048 entries stay, a
    // drop of three files may bring them to 2054, and the next drop starts from an empty set.
    // Files from earlier drops must then be dropped again.
    if (m_entries.size() > kTrustedDropSetLimit) m_entries.clear();
    for (const auto& path : paths) {
        if (!is_supported_image_path(path) || !is_existing_regular_file(path)) continue;
        m_entries.insert(path_component_key(path.native()));
        if (const auto canonical = canonical_form(path)) m_entries.insert(path_component_key(canonical->native()));
    }
}

Result<std::filesystem::path> TrustedDropSet::verify(std::string_view path_text) const {
    const std::filesystem::path path(trim_copy(path_text));
    if (!is_supported_image_path(path)) return fail(StudioError::validation(std::string(kUnsupportedImageMessage)));
    // Resolved before the lock, which is held only for the look-up.
    const auto canonical = canonical_form(path);
    // Only one key is looked up. The path as given counts only when it does not resolve, for
    // example because the file is gone, so success does not prove that the file still exists.
    const std::string key = path_component_key(canonical ? canonical->native() : path.native());
    const auto lock = try_lock(m_mutex);
    if (!lock) return fail(StudioError::storage(std::string(kLockFailedMessage)));
    if (!m_entries.contains(key)) return fail(StudioError::validation(std::string(kNotDroppedMessage)));
    return canonical ? *canonical : path;
}

std::size_t TrustedDropSet::size() const {
    const std::lock_guard lock(m_mutex);
    return m_entries.size();
}

void record_os_dropped_paths(TrustedDropSet& set, std::span<const std::filesystem::path> paths) { set.record(paths); }

Result<std::filesystem::path> verify_os_dropped_image_path(const TrustedDropSet& set, std::string_view path) {
    return set.verify(path);
}

// "photo.PNG" passes; "photo." fails for its empty extension, and ".png" fails because a leading
// dot makes the whole name the stem.
bool is_supported_image_path(const std::filesystem::path& path) {
    const auto name = final_component(path.native());
    if (!name) return false;
    const auto extension = split_file_name(*name).extension;
    if (!extension || extension->empty() || !is_valid_utf8(*extension)) return false;
    for (const std::string_view supported : {"png", "jpg", "jpeg", "webp"})
        if (equals_ascii_case_insensitive(*extension, supported)) return true;
    return false;
}

// " cat .png" gives "cat", and " .png" gives the fallback because its stem is blank once trimmed.
std::string file_stem_or_default(const std::filesystem::path& path, std::string_view fallback) {
    const auto name = final_component(path.native());
    if (!name) return std::string(fallback);
    const std::string_view stem = split_file_name(*name).stem;
    if (!is_valid_utf8(stem)) return std::string(fallback);
    const std::string_view trimmed = trim_unicode_whitespace(stem);
    return trimmed.empty() ? std::string(fallback) : std::string(trimmed);
}

}  // namespace lumacrest
