// Placing one new card on a crowded canvas of 10,000 footprints.
#include "workspace/placement.h"

#include <benchmark/benchmark.h>

namespace {

using lumacrest::BBox;

// 100 columns by 100 rows of result-card footprints, 32 apart sideways and 48 apart downwards.
std::vector<BBox> crowded_canvas() {
    std::vector<BBox> boxes;
    boxes.reserve(10000);
    for (int row = 0; row < 100; ++row)
        for (int column = 0; column < 100; ++column)
            boxes.push_back({80.0 + 312.0 * column, 80.0 + 564.0 * row, 280, 516});
    return boxes;
}

// Both coordinates over the crowd: every one of the 200 moves still collides.
void BM_PlaceNewCardOverCrowd(benchmark::State& state) {
    const auto boxes = crowded_canvas();
    for (auto _ : state) {
        auto placed = lumacrest::place_new_card(boxes, 5000.0, 5000.0, 400, 710);
        benchmark::DoNotOptimize(placed);
    }
}
BENCHMARK(BM_PlaceNewCardOverCrowd);

// The default place (below every card) scans every box once.
void BM_PlaceNewCardDefault(benchmark::State& state) {
    const auto boxes = crowded_canvas();
    for (auto _ : state) {
        auto placed = lumacrest::place_new_card(boxes, std::nullopt, std::nullopt, 400, 710);
        benchmark::DoNotOptimize(placed);
    }
}
BENCHMARK(BM_PlaceNewCardDefault);

// A result row of four cards nudged as one group through the crowd.
void BM_NudgeResultRow(benchmark::State& state) {
    const auto boxes = crowded_canvas();
    const std::vector<BBox> row{
        {7000, 3000, 280, 516}, {7312, 3000, 280, 636}, {7624, 3000, 280, 348}, {7936, 3000, 280, 400}};
    for (auto _ : state) {
        const double y = lumacrest::nudge_y_until_free(boxes, row);
        benchmark::DoNotOptimize(y);
    }
}
BENCHMARK(BM_NudgeResultRow);

}  // namespace

BENCHMARK_MAIN();
