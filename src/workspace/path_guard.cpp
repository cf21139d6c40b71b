#include "util/files.h"
#include "util/text.h"
#include "workspace/workspace_store.h"

#include <algorithm>

namespace lumacrest {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBuiltinPrefix = "/builtin/";
constexpr std::string_view kBuiltinRelativePrefix = "builtin/";

// Resolves an existing path; nullopt when it does not exist or cannot be resolved. A path holding
// NUL names no file and never reaches the system call, which would see only the part before it.
std::optional<fs::path> canonical_or_none(const fs::path& path) {
    if (path.native().find('\0') != std::string::npos) return std::nullopt;
    std::error_code ec;
    fs::path resolved = fs::canonical(path, ec);
    if (ec) return std::nullopt;
    return resolved;
}

// Whole components: "covers2/x" does not lie inside "covers".
bool is_within(const fs::path& file, const fs::path& dir) {
    return std::mismatch(dir.begin(), dir.end(), file.begin(), file.end()).first == dir.end();
}

Result<fs::path> verify_builtin_asset(std::string_view text, const fs::path& builtin_root) {
    const std::string_view rest = text.substr(text.find_first_not_of('/'));
    // Refused even where it would not climb out ("a..b.webp"): built-in names never hold it.
    if (rest.find("..") != std::string_view::npos || rest.find('\\') != std::string_view::npos)
        return fail(StudioError::validation("非法的内置模板路径"));

    const fs::path joined = builtin_root / fs::path(std::string(rest));
    const auto file = canonical_or_none(joined);
    if (!file) return fail(StudioError::not_found("找不到内置资源文件：" + path_to_text(joined)));

    const auto builtin_dir = canonical_or_none(builtin_root / "builtin");
    if (!builtin_dir) return fail(StudioError::not_found("内置 builtin 目录缺失"));
    if (!is_within(*file, *builtin_dir)) return fail(StudioError::validation("内置资源路径越界，已拒绝访问"));
    return *file;
}

}  // namespace

Result<fs::path> WorkspaceStore::verify_managed_asset_path(std::string_view path_text,
                                                           const fs::path& builtin_root) const {
    const std::string_view text = trim_unicode_whitespace(path_text);
    if (text.empty()) return fail(StudioError::validation("图片路径不能为空"));
    if (text.starts_with(kBuiltinPrefix) || text.starts_with(kBuiltinRelativePrefix))
        return verify_builtin_asset(text, builtin_root);

    const auto file = canonical_or_none(fs::path(std::string(text)));
    if (!file) return fail(StudioError::not_found("找不到本地图片文件：" + std::string(text)));
    // Resolved anew on every call: a folder may be replaced or removed while the studio runs.
    for (const auto folder : kManagedFolders) {
        const auto dir = canonical_or_none(managed_dir(folder));
        if (dir && is_within(*file, *dir)) return *file;
    }
    return fail(StudioError::validation("安全边界拦截：仅允许访问应用受管图库目录内的图片资产"));
}

}  // namespace lumacrest
