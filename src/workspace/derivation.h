#pragma once

// The parameters of a generator card derived from a finished cover or from a picture on the
// canvas. Pure: the store reads the sources and creates the card.

#include "workspace/records/app_settings.h"
#include "workspace/records/canvas_records.h"
#include "workspace/records/generator_card_params.h"

#include <string_view>

namespace lumacrest {

inline constexpr std::string_view kDerivedFromResultTitle = "上一轮结果图衍生";

// The dispatched parameters, re-pointed at the finished cover: its file as the reference, its one
// ratio, and no pop effect or background swap.
GeneratorCardParams params_derived_from_result(GeneratorCardParams snapshot, const ResultCard& card);

// The defaults, with the picture as the reference and its title; the user's chosen ratios when
// there are any, else the picture's own.
GeneratorCardParams params_derived_from_image(const CanvasImageCard& card, const AppSettings& settings);

}  // namespace lumacrest
