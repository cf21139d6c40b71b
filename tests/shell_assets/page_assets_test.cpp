/*
 * Compares the compiled-in page assets with the folders they are built from. The folders are
 * walked and keyed the way the table keys its entries, then keys, bytes and content types are
 * checked through page_asset_table, load_page_asset and page_asset_content_type. The page build
 * and builtin folders must be the ones the table was generated from, or the comparisons fail. The
 * last test reads the index page itself and ties its script and style links back to keys in the
 * table.
 */
#include "shell/page_assets.h"

#include "kie/builtin_engine_catalogs.h"
#include "workspace/builtin_catalogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace lumacrest {
namespace {

// Reads raw bytes: the stream buffer iterators skip no white space, and binary mode changes no
// line ends. A file that cannot be opened gives empty bytes.
Bytes file_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string text_of(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Every file below the folder, keyed as the table keys it.
std::map<std::string, fs::path> files_by_key(const fs::path& root, const std::string& prefix) {
    // The key is the prefix plus the path below the root, with forward slashes: for the prefix
    // "/builtin/", logos.json in the root becomes "/builtin/logos.json".
    std::map<std::string, fs::path> files;
    // Throws when the folder is missing, so a wrong build setting fails the test and does not pass
    // as an empty folder.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Folders are walked through but get no key of their own.
        if (entry.is_regular_file())
            files[prefix + entry.path().lexically_relative(root).generic_string()] = entry.path();
    }
    return files;
}

std::set<std::string> table_keys() {
    std::set<std::string> keys;
    // The paths are copied into strings, which the set can own and sort.
    for (const PageAssetEntry& entry : page_asset_table()) keys.emplace(entry.path);
    return keys;
}

bool starts_with_and_ends_with(std::string_view key, std::string_view prefix, std::string_view suffix) {
    return key.starts_with(prefix) && key.ends_with(suffix);
}

TEST(PageAssetTable, HoldsThePageAndEveryBuiltinFileInKeyOrder) {
    const auto table = page_asset_table();
    // The counts below add up to this: 1 page, 1 script, 1 style sheet, 1 icon, 4 data files, 6
    // templates and 65 logos make 79. Adding or removing an asset means changing this number and
    // the matching count.
    EXPECT_EQ(table.size(), 79u);
    EXPECT_TRUE(std::ranges::is_sorted(table, std::ranges::less_equal{}, &PageAssetEntry::path) &&
                std::ranges::adjacent_find(table, {}, &PageAssetEntry::path) == table.end())
        << "keys must be strictly ascending for the binary search";

    const auto count = [&](std::string_view prefix, std::string_view suffix) {
        return std::ranges::count_if(
            table, [&](const PageAssetEntry& e) { return starts_with_and_ends_with(e.path, prefix, suffix); });
    };
    // With an empty suffix just the prefix decides, so this also counts longer paths that begin
    // with it.
    EXPECT_EQ(count("/index.html", ""), 1);
    EXPECT_EQ(count("/assets/index-", ".js"), 1);
    EXPECT_EQ(count("/assets/index-", ".css"), 1);
    EXPECT_EQ(count("/builtin/app-icon.png", ""), 1);
    EXPECT_EQ(count("/builtin/", ".json"), 4);
    EXPECT_EQ(count("/builtin/templates/", ".webp"), 6);
    EXPECT_EQ(count("/builtin/logos/", ".png"), 65);

    std::set<std::string> expected;
    for (const auto& [key, file] : files_by_key(LUMACREST_PAGE_BUILD_DIR, "/")) expected.insert(key);
    for (const auto& [key, file] : files_by_key(LUMACREST_BUILTIN_DIR, "/builtin/")) expected.insert(key);
    // Equal sets mean that no source file is left out and no entry is without a source.
    EXPECT_EQ(table_keys(), expected);
}

TEST(PageAssetTable, EveryFileComesOutByteForByte) {
    std::map<std::string, fs::path> sources = files_by_key(LUMACREST_BUILTIN_DIR, "/builtin/");
    // merge moves over only keys not yet present. A page file with a builtin file's key would stay
    // behind, and the builtin file would be the one compared.
    sources.merge(files_by_key(LUMACREST_PAGE_BUILD_DIR, "/"));
    // Together with the lookups below this covers both directions: the counts agree and every
    // source key is found.
    ASSERT_EQ(sources.size(), page_asset_table().size());
    for (const auto& [key, file] : sources) {
        const auto asset = load_page_asset(key);
        ASSERT_TRUE(asset) << key;
        // A plain comparison inside EXPECT_TRUE keeps the bytes of an image out of the failure
        // message; the key is enough to find the file.
        EXPECT_TRUE(asset->bytes == file_bytes(file)) << key;
    }
}

// "/" is no key in the table, yet it must load the same bytes and type as the index page.
TEST(PageAssetTable, RootIsTheIndexPage) {
    const auto root = load_page_asset("/");
    const auto index = load_page_asset("/index.html");
    ASSERT_TRUE(root && index);
    EXPECT_EQ(root->bytes, index->bytes);
    EXPECT_EQ(root->content_type, "text/html");
    EXPECT_EQ(index->content_type, "text/html");
}

// The page and the backend each have their own copy of these files. If the two came from different
// builds, they could disagree about models or templates.
TEST(PageAssetTable, DataFilesEqualTheBackendsCompiledInCopies) {
    const std::pair<std::string_view, std::string_view> copies[] = {
        {"/builtin/workflows.json", builtin_workflows_json()},
        {"/builtin/models.json", builtin_models_json()},
        {"/builtin/templates.json", builtin_templates_json()},
        {"/builtin/logos.json", builtin_logos_json()},
    };
    for (const auto& [key, copy] : copies) {
        const auto asset = load_page_asset(key);
        ASSERT_TRUE(asset) << key;
        EXPECT_EQ(text_of(asset->bytes), copy) << key;
        EXPECT_EQ(asset->content_type, "application/json") << key;
    }
    // Read without a check, because the loop above has already stopped the test if this asset is
    // missing.
    EXPECT_EQ(load_page_asset("/builtin/models.json")->bytes.size(), 5407u);
}

// A lookup is an exact match on the text: letter case counts, a query is not cut off, ".." is not
// resolved and a folder is no entry. Even the empty path finds nothing, unlike "/".
TEST(PageAssetTable, PathsWithoutAnExactEntryFindNothing) {
    for (const std::string_view path :
         {"", "/builtin", "/builtin/", "/assets", "/assets/", "/builtin/logos", "index.html", "/index.html/",
          "/INDEX.HTML", "//index.html", "/builtin/models.json?x=1", "/builtin/../index.html", "/missing.js"}) {
        EXPECT_FALSE(load_page_asset(path)) << '"' << path << '"';
    }
}

// The type comes from the path text alone, so the paths need not be in the table. The dot in
// "/assets.d/README" belongs to a folder and gives no extension, and an extension without a type
// of its own, such as .txt, falls back to application/octet-stream.
TEST(PageAssetContentType, FollowsTheExtension) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/index.html", "text/html"},
        {"/assets/index-BgMHF6-P.js", "text/javascript"},
        {"/assets/index-DabHJLO_.css", "text/css"},
        {"/builtin/models.json", "application/json"},
        {"/builtin/app-icon.png", "image/png"},
        {"/builtin/templates/tpl_cutout_001.webp", "image/webp"},
        {"/assets/logo-x1.svg", "image/svg+xml"},
        {"/assets/font-x1.woff2", "font/woff2"},
        {"/favicon.ico", "image/x-icon"},
        {"/builtin", "application/octet-stream"},
        {"/assets.d/README", "application/octet-stream"},
        {"/notes.txt", "application/octet-stream"},
        {"/", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(page_asset_content_type(path), type) << path;
}

TEST(PageIndex, HoldsTheDocumentShellAndNoInlineScriptOrStyle) {
    const auto index = load_page_asset("/index.html");
    ASSERT_TRUE(index);
    const std::string html = text_of(index->bytes);
    const std::set<std::string> keys = table_keys();

    EXPECT_TRUE(html.starts_with("<!doctype html>")) << html;
    // The optional white space and slash before the closing bracket accept both ways of ending an
    // empty tag.
    const std::regex required[] = {
        std::regex(R"(<html lang="zh-CN" data-theme="light">)"),
        std::regex(R"(<meta charset="UTF-8"\s*/?>)"),
        std::regex(R"(<meta name="viewport" content="width=device-width, initial-scale=1\.0"\s*/?>)"),
        std::regex(R"(<link rel="icon" type="image/png" href="/builtin/app-icon\.png"\s*/?>)"),
        std::regex(R"(<title>Lumacrest</title>)"),
        std::regex(R"(<body>\s*<div id="root"></div>\s*</body>)"),
    };
    for (const std::regex& pattern : required) EXPECT_TRUE(std::regex_search(html, pattern)) << html;

    // Every script is an external module with an empty body; the only style is the linked sheet.
    const std::regex script(R"(<script\b([^>]*)>([\s\S]*?)</script>)");
    // Counted because the loop checks nothing at all when no script matches.
    int scripts = 0;
    // The iterator points into html and to the script pattern, so both must outlive the loop.
    for (auto it = std::sregex_iterator(html.begin(), html.end(), script); it != std::sregex_iterator(); ++it) {
        ++scripts;
        std::smatch src;
        // Copied into a named string because src keeps iterators into it; a temporary would be
        // gone before src is read.
        const std::string attributes = (*it)[1];
        // Anchored at both ends, so an extra attribute or another order fails as well.
        EXPECT_TRUE(std::regex_search(attributes, std::regex(R"(^ type="module" crossorigin src="[^"]+"$)")))
            << attributes;
        ASSERT_TRUE(std::regex_search(attributes, src, std::regex(R"(src="([^"]+)\")")));
        // Keys begin with a slash, so a relative address would not be found here.
        EXPECT_TRUE(keys.contains(src[1])) << src[1];
        // The body pattern also matches line breaks, so even a script body that is just an empty
        // line is caught.
        EXPECT_EQ((*it)[2], "");
    }
    EXPECT_EQ(scripts, 1);
    EXPECT_EQ(html.find("<style"), std::string::npos);
    std::smatch sheet;
    ASSERT_TRUE(std::regex_search(html, sheet, std::regex(R"(<link rel="stylesheet" crossorigin href="([^"]+)\">)")));
    // The file name carries a part that changes between builds, so the link is looked up in the
    // table and not compared with a fixed name.
    EXPECT_TRUE(keys.contains(sheet[1])) << sheet[1];
}

}  // namespace
}  // namespace lumacrest
