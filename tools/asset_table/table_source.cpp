#include "table_source.h"

#include <algorithm>
#include <string_view>

namespace lumacrest::asset_table {

namespace {

constexpr std::size_t kBytesPerLine = 64;

// Printable ASCII stands as itself; every other byte is a three-digit octal escape, which never
// runs into the character after it as a hex escape would. "?" is escaped too: two of them before
// certain characters spell a trigraph, which GCC warns about.
void append_escaped(std::string& out, std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\' && byte != '?') {
            out.push_back(static_cast<char>(byte));
        } else {
            const char escape[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                                   static_cast<char>('0' + ((byte >> 3) & 7)), static_cast<char>('0' + (byte & 7))};
            out.append(escape, sizeof escape);
        }
    }
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    append_escaped(out, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    return out + "\"";
}

std::string stream_name(std::size_t index) { return "kStream" + std::to_string(index); }

void append_stream(std::string& out, std::size_t index, std::span<const std::uint8_t> brotli) {
    out += "constexpr unsigned char " + stream_name(index) + "[] =";
    if (brotli.empty()) out += " \"\"";
    for (std::size_t at = 0; at < brotli.size(); at += kBytesPerLine) {
        out += "\n    \"";
        append_escaped(out, brotli.subspan(at, std::min(kBytesPerLine, brotli.size() - at)));
        out += "\"";
    }
    out += ";\n";
}

}  // namespace

std::string table_source(std::span<const CompressedAsset> assets) {
    std::string out =
        "// Made at build time by make_page_asset_table from the page build and resources/builtin.\n\n"
        "#include \"shell/page_assets.h\"\n\n"
        "#include <type_traits>\n\n"
        "namespace lumacrest {\n\n"
        "namespace {\n\n"
        "static_assert(std::is_same_v<std::uint8_t, unsigned char>);\n\n";
    for (std::size_t i = 0; i < assets.size(); ++i) append_stream(out, i, assets[i].brotli);
    // A literal ends in a NUL that is not part of the stream.
    out += "\nconstexpr PageAssetEntry kTable[] = {\n";
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const std::string stream = stream_name(i);
        out += "    {" + quoted(assets[i].key) + ", {" + stream + ", sizeof " + stream + " - 1}, " +
               std::to_string(assets[i].size) + "},\n";
    }
    out +=
        "};\n\n"
        "}  // namespace\n\n"
        "std::span<const PageAssetEntry> page_asset_table() { return kTable; }\n\n"
        "}  // namespace lumacrest\n";
    return out;
}

}  // namespace lumacrest::asset_table
