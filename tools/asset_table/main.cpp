// Makes the embedded asset table of the studio's page:
//
//   make_page_asset_table PAGE_BUILD_DIR BUILTIN_DIR OUTPUT_CPP
//
// Every file of the page build is keyed by its URL path ("/index.html", "/assets/…"), every file
// of BUILTIN_DIR by "/builtin/…"; each is compressed as one Brotli stream. The output is rewritten
// only when its text changes, so an unchanged page rebuilds nothing.

#include "asset_files.h"
#include "brotli_stream.h"
#include "table_source.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;
using namespace lumacrest::asset_table;

namespace {

ToolResult<std::vector<std::uint8_t>> read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return tool_error("cannot read " + file.string());
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return tool_error("cannot read " + file.string());
    return bytes;
}

ToolResult<std::vector<AssetFile>> all_asset_files(const fs::path& page_dir, const fs::path& builtin_dir) {
    auto page = collect_asset_files(page_dir, "/");
    if (!page) return page;
    auto builtin = collect_asset_files(builtin_dir, "/builtin/");
    if (!builtin) return builtin;
    page->insert(page->end(), std::make_move_iterator(builtin->begin()), std::make_move_iterator(builtin->end()));
    auto sorted = sorted_by_key(std::move(*page));
    if (!sorted) return sorted;
    // "/" is answered with the page; a build that left none is broken.
    if (!std::ranges::binary_search(*sorted, std::string("/index.html"), {}, &AssetFile::key)) {
        return tool_error("the page build holds no index.html: " + page_dir.string());
    }
    return sorted;
}

ToolResult<std::vector<CompressedAsset>> compressed(const std::vector<AssetFile>& files) {
    std::vector<CompressedAsset> assets;
    for (const AssetFile& file : files) {
        auto bytes = read_bytes(file.file);
        if (!bytes) return tool_error(std::move(bytes).error());
        auto brotli = brotli_compress(*bytes, brotli_quality_for(file.key));
        if (!brotli) return tool_error(file.file.string() + ": " + brotli.error());
        assets.push_back({file.key, std::move(*brotli), bytes->size()});
    }
    return assets;
}

ToolResult<void> write_if_changed(const fs::path& output, const std::string& text) {
    {
        std::ifstream in(output, std::ios::binary);
        std::ostringstream previous;
        if (in && (previous << in.rdbuf()) && previous.str() == text) return {};
    }
    // Written beside the output and renamed over it, so an interrupted run leaves no half a table.
    const fs::path partial = output.string() + ".partial";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) return tool_error("cannot write " + partial.string());
    std::error_code ec;
    fs::rename(partial, output, ec);
    if (ec) return tool_error("cannot write " + output.string() + ": " + ec.message());
    return {};
}

ToolResult<void> run(const fs::path& page_dir, const fs::path& builtin_dir, const fs::path& output) {
    const auto started = std::chrono::steady_clock::now();
    auto files = all_asset_files(page_dir, builtin_dir);
    if (!files) return tool_error(std::move(files).error());
    auto assets = compressed(*files);
    if (!assets) return tool_error(std::move(assets).error());
    auto written = write_if_changed(output, table_source(*assets));
    if (!written) return written;

    std::size_t raw = 0, packed = 0;
    for (const CompressedAsset& asset : *assets) {
        raw += asset.size;
        packed += asset.brotli.size();
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::cout << "make_page_asset_table: " << assets->size() << " entries, " << raw << " bytes, " << packed
              << " compressed, in " << took.count() << " ms\n";
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make_page_asset_table PAGE_BUILD_DIR BUILTIN_DIR OUTPUT_CPP\n";
        return 2;
    }
    if (auto done = run(argv[1], argv[2], argv[3]); !done) {
        std::cerr << "make_page_asset_table: " << done.error() << "\n";
        return 1;
    }
    return 0;
}
