// The cover prompt and the task document of one job: a prompt with the longest titles and extra
// direction and eight logos, and the document for it. The one-pass template fill is set beside a
// fill by repeated search-and-replace on the same template and values, and the prompt is timed at
// several title lengths to show that its cost grows with the input only linearly.
#include "kie/cover_prompt.h"
#include "kie/cover_prompt_templates.h"
#include "kie/prompt_template.h"
#include "kie/task_payload.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace lumacrest;

std::string cjk_text(std::size_t count) {
    static constexpr std::string_view kSample = "三分钟学会剪辑新手也能做爆款赛博朋克城市夜景";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out.append(kSample.substr((i * 3) % kSample.size(), 3));
    return out;
}

GeneratorCardParams long_card(std::size_t title_chars) {
    GeneratorCardParams params;
    params.main_title = cjk_text(title_chars);
    params.sub_title = cjk_text(title_chars);
    params.extra_prompt = cjk_text(title_chars * 3);
    params.subject_pop_fx = "white_sticker_outline";
    return params;
}

std::vector<LogoImageRef> eight_logos() {
    std::vector<LogoImageRef> logos;
    for (std::uint64_t k = 1; k <= 8; ++k)
        logos.push_back({k % 2 ? std::optional<std::string>("产品标志" + std::to_string(k)) : std::nullopt, 2 + k});
    return logos;
}

void BM_CompileCoverPrompt(benchmark::State& state) {
    const auto title_chars = static_cast<std::size_t>(state.range(0));
    const GeneratorCardParams params = long_card(title_chars);
    const auto logos = eight_logos();
    for (auto _ : state) {
        auto prompt = compile_cover_prompt("viral_cover_recreate_v1", "gpt-image-2-6/sunburst-image-to-image", params,
                                           "3:4", true, logos);
        benchmark::DoNotOptimize(prompt);
    }
    state.SetComplexityN(static_cast<benchmark::IterationCount>(title_chars));
}
BENCHMARK(BM_CompileCoverPrompt)->RangeMultiplier(2)->Range(10, 160)->Complexity(benchmark::oN);

// What a fill by repeated search-and-replace costs: every placeholder is searched from the start of
// the text filled so far, and values filled earlier are searched again (which is also why it would
// substitute a "{1}" typed by the user).
std::string naive_fill(std::string_view pattern, std::span<const std::string_view> values) {
    std::string out(pattern);
    for (std::size_t k = 0; k < values.size(); ++k) {
        const std::string token = "{" + std::to_string(k) + "}";
        for (auto pos = out.find(token); pos != std::string::npos; pos = out.find(token))
            out.replace(pos, token.size(), values[k]);
    }
    return out;
}

struct PersonaSectionValues {
    std::string topic;
    std::array<std::string_view, 4> values;

    explicit PersonaSectionValues(std::size_t title_chars)
        : topic("\u00AB" + cjk_text(title_chars) + " \u2014 " + cjk_text(title_chars) + "\u00BB"),
          values{"Image 1", "Image 2", topic, cover_prompt_text::kLightingSentence} {}
};

void BM_FillOnePass(benchmark::State& state) {
    const PersonaSectionValues v(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto text = fill_template(cover_prompt_text::kPersonaPresenterSectionTemplate, v.values);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_FillOnePass)->Arg(160);

void BM_FillBySearchAndReplace(benchmark::State& state) {
    const PersonaSectionValues v(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto text = naive_fill(cover_prompt_text::kPersonaPresenterSectionTemplate, v.values);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_FillBySearchAndReplace)->Arg(160);

void BM_BuildCreateTaskPayload(benchmark::State& state) {
    const std::string prompt = compile_cover_prompt("viral_cover_recreate_v1", "gpt-image-2-6/sunburst-image-to-image",
                                                    long_card(160), "3:4", true, eight_logos());
    std::vector<std::string> urls;
    for (int i = 0; i < 10; ++i)
        urls.push_back("https://tempfile.example/uploads/2024/ref_" + std::to_string(i) + ".png");
    for (auto _ : state) {
        auto document = build_create_task_payload("gpt-image-2-6/sunburst-image-to-image", prompt, urls, "3:4", "2K");
        if (!document) return state.SkipWithError(document.error().to_string().c_str());
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(BM_BuildCreateTaskPayload);

}  // namespace

BENCHMARK_MAIN();
