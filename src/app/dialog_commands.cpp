/*
 * Runs native pickers and feeds the picked files to the workspace store. Each command gets the
 * window host first, so a studio without a window is refused before a dialog is asked for.
 * One-file pickers reduce the answer to a single optional path, while several-files pickers keep
 * the whole list and loop over it. The loops report whether anything was stored, and that flag
 * decides between a fresh collection and null as the reply.
 */
#include "app/dialog_commands.h"

#include "app/window_dialogs.h"
#include "delivery/picked_image_file.h"
#include "util/files.h"
#include "util/text.h"

#include <filesystem>

namespace lumacrest::commands {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemplateFilter = "封面参考图片";
constexpr std::string_view kLogoFilter = "产品 Logo 图片";
constexpr std::string_view kPersonaFilter = "出镜人像图片";
constexpr std::string_view kImageFilter = "图片文件";
constexpr std::string_view kTemplateTitle = "自定义封面模板";
constexpr std::string_view kLogoName = "自定义产品";

OpenDialogRequest image_dialog(std::string_view filter_name, bool several_files) {
    return {.several_files = several_files,
            .filter = {.name = std::string(filter_name), .extensions = {"png", "jpg", "jpeg", "webp"}}};
}

// The one local file picked; none for a cancel or an entry that is not a local file.
std::optional<fs::path> pick_one_image(ShellServices& shell, std::string_view filter_name) {
    const OpenDialogAnswer answer = show_open_dialog(shell, image_dialog(filter_name, false));
    // The empty check must come before front(), which is undefined on an empty vector. An entry
    // without a local path is itself an empty optional, so returning it gives the same result as a
    // cancel.
    if (!answer || answer->empty()) return std::nullopt;
    return answer->front();
}

// An empty result means the dialog was cancelled. A present list can still hold empty entries,
// which the import loops have to skip.
std::optional<std::vector<ChosenPath>> pick_several_images(ShellServices& shell, std::string_view filter_name) {
    return show_open_dialog(shell, image_dialog(filter_name, true));
}

// The reply of a several-files picker: the fresh collection when something was stored, else null.
template <typename T>
CommandReply stored_any_or_null(bool stored_any, const std::function<Result<T>()>& read_back) {
    // The collection is read back only after a store succeeded, so a list made up wholly of
    // non-local entries replies null just as a cancel does.
    if (!stored_any) return std::string("null");
    return reply_with(read_back());
}

// Returns true once at least one file was stored. A failure leaves through TRY and the flag is
// lost: with entries a, b where b cannot be read, a stays stored but the caller gets b's error and
// no collection.
Result<bool> import_templates(WorkspaceStore& store, std::string_view group_id,
                              const std::vector<ChosenPath>& entries) {
    bool stored_any = false;
    for (const ChosenPath& entry : entries) {
        if (!entry) continue;
        const Bytes bytes = TRY(read_picked_image_file(*entry));
        TRY(store.add_custom_template_from_bytes(group_id, file_stem_or_default(*entry, kTemplateTitle), bytes));
        stored_any = true;
    }
    return stored_any;
}

// How one picked file is named as a logo.
struct LogoNaming {
    std::string name;
    std::vector<std::string> keywords;
};

// Picks the name and keywords for one file. For cup.png as first entry with the name "Mug" and no
// keywords, the result is "Mug" with the keyword "Mug"; with neither given it is "cup" with "cup".
// Any later entry uses its own stem for both, whatever was given.
LogoNaming logo_naming(const fs::path& file, bool first_entry, const std::optional<std::string>& given_name,
                       const std::vector<std::string>& given_keywords) {
    const std::string stem = file_stem_or_default(file, kLogoName);
    if (!first_entry) return {stem, {stem}};
    std::string name = given_name.value_or(stem);
    // Copies the name into the keywords before the return moves it away, so this order matters.
    std::vector<std::string> keywords = given_keywords.empty() ? std::vector<std::string>{name} : given_keywords;
    return {std::move(name), std::move(keywords)};
}

Result<bool> add_logos(WorkspaceStore& store, const std::vector<ChosenPath>& entries,
                       const std::optional<std::string>& given_name, const std::vector<std::string>& given_keywords) {
    bool stored_any = false;
    // The index counts dialog entries, not stored files. If entry 0 is not a local file it is
    // skipped, and the given name and keywords go unused: entry 1 is still named by its stem.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i]) continue;
        const LogoNaming naming = logo_naming(*entries[i], i == 0, given_name, given_keywords);
        const Bytes bytes = TRY(read_picked_image_file(*entries[i]));
        TRY(store.add_product_logo_from_bytes(naming.name, naming.keywords, bytes));
        stored_any = true;
    }
    return stored_any;
}

// A blank name is no name.
std::optional<std::string> given_logo_name(const std::optional<std::string>& name) {
    // Spaces around a name are trimmed too, so " Mug " becomes "Mug", while "  " falls back to the
    // file's stem in logo_naming.
    if (!name || is_blank(*name)) return std::nullopt;
    return trim_copy(*name);
}

}  // namespace

CommandReply pick_and_add_persona_dialog(CommandScope& scope, bool make_default) {
    ShellServices* shell = TRY(scope.window_host("app"));
    const auto picked = pick_one_image(*shell, kPersonaFilter);
    if (!picked) return std::string("null");
    // Hands the store the path itself, where the other image pickers here read the bytes first. No
    // name is passed along.
    return reply_with(scope.store().add_persona_from_path(*picked, std::nullopt, make_default));
}

CommandReply pick_and_import_image_dialog(CommandScope& scope) {
    ShellServices* shell = TRY(scope.window_host("app"));
    const auto picked = pick_one_image(*shell, kImageFilter);
    if (!picked) return std::string("null");
    const Bytes bytes = TRY(read_picked_image_file(*picked));
    return reply_with(scope.store().import_ad_hoc_image(bytes));
}

CommandReply pick_and_import_templates_dialog(CommandScope& scope, std::string group_id) {
    ShellServices* shell = TRY(scope.window_host("app"));
    const auto picked = pick_several_images(*shell, kTemplateFilter);
    if (!picked) return std::string("null");
    const bool stored_any = TRY(import_templates(scope.store(), group_id, *picked));
    // The type is spelled out because it cannot be deduced from a lambda passed as a
    // std::function.
    return stored_any_or_null<TemplateLibrarySnapshot>(stored_any,
                                                       [&] { return scope.store().load_template_library(); });
}

CommandReply pick_and_add_product_logo_dialog(CommandScope& scope, std::optional<std::string> name,
                                              std::optional<std::vector<std::string>> keywords) {
    ShellServices* shell = TRY(scope.window_host("app"));
    const auto picked = pick_several_images(*shell, kLogoFilter);
    if (!picked) return std::string("null");
    // Absent keywords become an empty list, so both cases end with the name as the only keyword of
    // the first entry.
    const bool stored_any =
        TRY(add_logos(scope.store(), *picked, given_logo_name(name), keywords.value_or(std::vector<std::string>{})));
    return stored_any_or_null<std::vector<ProductLogoRecord>>(stored_any,
                                                              [&] { return scope.store().list_product_logos(); });
}

CommandReply pick_and_replace_product_logo_image_dialog(CommandScope& scope, std::string logo_id, std::string name,
                                                        std::vector<std::string> keywords) {
    ShellServices* shell = TRY(scope.window_host("app"));
    const auto picked = pick_one_image(*shell, kLogoFilter);
    if (!picked) return std::string("null");
    const Bytes bytes = TRY(read_picked_image_file(*picked));
    // The span only points into the bytes read above, which therefore have to stay alive until the
    // store call returns.
    return reply_with(scope.store().update_product_logo(logo_id, name, keywords, std::span<const std::uint8_t>(bytes)));
}

CommandReply pick_export_directory_dialog(CommandScope& scope) {
    ShellServices* shell = TRY(scope.window_host("app"));
    const PathDialogAnswer folder = show_folder_dialog(*shell);
    if (!folder) return std::string("null");
    // Encodes the path as a JSON string, unlike the bare null of a cancel.
    return reply_json(path_to_text(*folder));
}

}  // namespace lumacrest::commands
