// Automatic logo matching over a full library: the 65 built-in logos and 1,000 custom ones of
// three keywords each, against texts of 1 KB, 64 KB and 1 MB of mixed Chinese and ASCII with a
// keyword every few hundred bytes. The time should grow linearly with the text.
#include "kie/logo_matching.h"
#include "workspace/builtin_catalogs.h"
#include "workspace/seeding.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using lumacrest::ProductLogoRecord;

constexpr std::string_view kHan = "光影剪映即梦豆包星河云海青山明月晨曦流火极光墨韵知行乐享";
constexpr std::size_t kHanChars = kHan.size() / 3;

std::string han(std::size_t index) { return std::string(kHan.substr((index % kHanChars) * 3, 3)); }

// Three keywords per logo: an ASCII word, a three-character Chinese word and a mixed one.
ProductLogoRecord custom_logo(std::size_t i) {
    const std::string n = std::to_string(i);
    const std::string word = han(i) + han(i / kHanChars) + han(i / (kHanChars * kHanChars) + 7);
    return {
        "logo_custom_" + n, "品牌" + n, {"brand" + n, word, han(i + 3) + "AI" + n}, "/data/logos/x.png", false, 0, 0};
}

std::vector<ProductLogoRecord> full_library() {
    std::vector<ProductLogoRecord> logos;
    for (std::size_t i = 0; i < 1000; ++i) logos.push_back(custom_logo(i));
    const auto builtins = lumacrest::read_logo_catalog(lumacrest::builtin_logos_json());
    if (!builtins || builtins->size() != 65) std::abort();
    for (const auto& b : *builtins) logos.push_back({b.id, b.name, b.keywords, b.local_asset_path, true, 0, 0});
    return logos;
}

// Filler phrases with a keyword of some logo after every few of them, whole characters only; a
// small fixed generator keeps every run the same.
std::string mixed_text(std::size_t bytes, const std::vector<ProductLogoRecord>& logos) {
    constexpr std::array<std::string_view, 5> kFiller{
        "今天我们来聊聊如何做出一张好看的封面，", "three quick tips for better thumbnails. ",
        "用最简单的方法提升点击率！", "Design notes and ideas 2025 - ", "（第一期）从零开始学设计 "};
    std::string text;
    text.reserve(bytes + 64);
    std::uint32_t state = 12345;
    for (std::size_t piece = 0; text.size() < bytes; ++piece) {
        state = state * 1103515245u + 12345u;
        text.append(kFiller[(state >> 16) % kFiller.size()]);
        if (piece % 4 == 3) {
            const auto& logo = logos[(state >> 8) % logos.size()];
            text.append(logo.keywords[(state >> 4) % logo.keywords.size()]).append(" ");
        }
    }
    return text;
}

void BM_MatchLogosInText(benchmark::State& state) {
    const auto logos = full_library();
    lumacrest::GeneratorCardParams params;
    params.title_mode = "clean_base";
    params.extra_prompt = mixed_text(static_cast<std::size_t>(state.range(0)), logos);
    std::size_t matched = 0;
    for (auto _ : state) {
        auto result = lumacrest::match_product_logos_for_params(params, logos);
        matched = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["matched"] = static_cast<double>(matched);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * params.extra_prompt.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MatchLogosInText)
    ->Arg(1 << 10)
    ->Arg(1 << 16)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
