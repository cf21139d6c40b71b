#include "kie/task_payload.h"

#include "support/assertions.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest::test {
namespace {

const std::vector<std::string> kTwoImages{"https://tmp.example/ref.png", "https://tmp.example/me.jpg"};

Result<nlohmann::json> payload(std::string_view model, std::string_view resolution,
                               const std::vector<std::string>& images = kTwoImages, std::string_view ratio = "3:4") {
    return build_create_task_payload(model, "封面 \u201C提示\u201C", images, ratio, resolution);
}

// The error text of a refusal, or a marker when the builder succeeded.
std::string refusal(const Result<nlohmann::json>& result) {
    if (result) return "(built " + result->dump() + ")";
    if (result.error().kind() != ErrorKind::Validation) return "(not Validation) " + result.error().message();
    return result.error().message();
}

struct PayloadCase {
    const char* name;
    std::string_view model;
    std::string_view resolution;
    std::string_view expected;
};

void PrintTo(const PayloadCase& c, std::ostream* out) { *out << c.name; }

class TaskPayload : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(TaskPayload, IsTheGoldenDocument) {
    const auto built = payload(GetParam().model, GetParam().resolution);
    ASSERT_OK(built);
    EXPECT_EQ(built->dump(), GetParam().expected);
}

const PayloadCase
    kPayloadCases[] =
        {
            {"GptSunburst", "gpt-image-2-6/sunburst-image-to-image", "2K",
             R"({"input":{"aspect_ratio":"3:4","background":"auto","input_urls":["https://tmp.example/ref.png","https://tmp.example/me.jpg"],"output_format":"png","prompt":"封面 “提示“","resolution":"2K"},"model":"gpt-image-2-6/sunburst-image-to-image"})"},
            {"GptFlare", "gpt-image-2-6/flare-image-to-image", "1K",
             R"({"input":{"aspect_ratio":"3:4","background":"auto","input_urls":["https://tmp.example/ref.png","https://tmp.example/me.jpg"],"output_format":"png","prompt":"封面 “提示“","resolution":"1K"},"model":"gpt-image-2-6/flare-image-to-image"})"},
            {"Gpt2", "gpt-image-2-image-to-image", "4K",
             R"({"input":{"aspect_ratio":"3:4","background":"auto","input_urls":["https://tmp.example/ref.png","https://tmp.example/me.jpg"],"output_format":"png","prompt":"封面 “提示“","resolution":"4K"},"model":"gpt-image-2-image-to-image"})"},
            {"Gpt15", "gpt-image/1.5-image-to-image", "2K",
             R"({"input":{"aspect_ratio":"3:4","background":"auto","input_urls":["https://tmp.example/ref.png","https://tmp.example/me.jpg"],"output_format":"png","prompt":"封面 “提示“","resolution":"2K"},"model":"gpt-image/1.5-image-to-image"})"},
            {"NanoBananaPro", "nano-banana-pro", "4K",
             R"({"input":{"aspect_ratio":"3:4","image_input":["https://tmp.example/ref.png","https://tmp.example/me.jpg"],"output_format":"png","prompt":"封面 “提示“","resolution":"4K"},"model":"nano-banana-pro"})"},
            {"NanoBanana21", "nano-banana-2-1", "1K",
             R"({"input":{"aspect_ratio":"3:4","image_input":["https://tmp.example/ref.png","https://tmp.example/me.jpg"],"output_format":"png","prompt":"封面 “提示“","resolution":"1K"},"model":"nano-banana-2-1"})"},
            {"NanoBanana2", "nano-banana-2", "2K",
             R"({"input":{"aspect_ratio":"3:4","image_input":["https://tmp.example/ref.png","https://tmp.example/me.jpg"],"output_format":"png","prompt":"封面 “提示“","resolution":"2K"},"model":"nano-banana-2"})"},
            {"Seedream55Sized", "seedream/5-5-image-to-image", "2K",
             R"({"input":{"aspect_ratio":"3:4","image_urls":["https://tmp.example/ref.png","https://tmp.example/me.jpg"],"output_format":"png","prompt":"封面 “提示“","size":"2K"},"model":"seedream/5-5-image-to-image"})"},
            {"Seedream5FlashSized", "seedream/5-flash-image-to-image", "4K",
             R"({"input":{"aspect_ratio":"3:4","image_urls":["https://tmp.example/ref.png","https://tmp.example/me.jpg"],"output_format":"png","prompt":"封面 “提示“","size":"4K"},"model":"seedream/5-flash-image-to-image"})"},
            {"Seedream5ProUnsized", "seedream/5-pro-image-to-image", "4K",
             R"({"input":{"aspect_ratio":"3:4","image_urls":["https://tmp.example/ref.png","https://tmp.example/me.jpg"],"output_format":"png","prompt":"封面 “提示“"},"model":"seedream/5-pro-image-to-image"})"},
            {"Seedream5LiteUnsized", "seedream/5-lite-image-to-image", "1K",
             R"({"input":{"aspect_ratio":"3:4","image_urls":["https://tmp.example/ref.png","https://tmp.example/me.jpg"],"output_format":"png","prompt":"封面 “提示“"},"model":"seedream/5-lite-image-to-image"})"},
            {"Seedream45Basic", "seedream/4.5-edit", "2K",
             R"({"input":{"aspect_ratio":"3:4","image_urls":["https://tmp.example/ref.png","https://tmp.example/me.jpg"],"prompt":"封面 “提示“","quality":"basic"},"model":"seedream/4.5-edit"})"},
            {"Seedream45DashedHigh", "seedream/4-5-edit", "4K",
             R"({"input":{"aspect_ratio":"3:4","image_urls":["https://tmp.example/ref.png","https://tmp.example/me.jpg"],"prompt":"封面 “提示“","quality":"high"},"model":"seedream/4.5-edit"})"},
            {"KlingLowerCasesTheResolution", "kling-4-0/image", "2K", R"({"input":{"aspect_ratio":"3:4","count":1,"image_urls":["https://tmp.example/ref.png","https://tmp.example/me.jpg"],"mode":"default","prompt":"封面 “提示“","resolution":"2k"},"model":"kling-4-0/image"})"},
            {"Minimax", "minimax-h3/image-edit", "2K",
             R"({"input":{"aspect_ratio":"3:4","image_urls":["https://tmp.example/ref.png","https://tmp.example/me.jpg"],"output_format":"png","prompt":"封面 “提示“","resolution":"2K"},"model":"minimax-h3/image-edit"})"},
            {"Flux3", "flux-3/klein-edit-image", "1K",
             R"({"input":{"aspect_ratio":"3:4","image_urls":["https://tmp.example/ref.png","https://tmp.example/me.jpg"],"num_images":1,"output_format":"png","prompt":"封面 “提示“","resolution":"1K"},"model":"flux-3/klein-edit-image"})"},
            {"Flux2", "flux-2/pro-image-to-image", "4K",
             R"({"input":{"aspect_ratio":"3:4","input_urls":["https://tmp.example/ref.png","https://tmp.example/me.jpg"],"nsfw_checker":false,"prompt":"封面 “提示“","resolution":"4K"},"model":"flux-2/pro-image-to-image"})"},
};
INSTANTIATE_TEST_SUITE_P(Families, TaskPayload, ::testing::ValuesIn(kPayloadCases), case_name);

struct RefusalCase {
    const char* name;
    std::string_view model;
    std::string_view resolution;
    std::string_view ratio;
    std::string_view expected;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class TaskPayloadRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(TaskPayloadRefusal, IsValidationWithItsText) {
    EXPECT_EQ(refusal(payload(GetParam().model, GetParam().resolution, kTwoImages, GetParam().ratio)),
              GetParam().expected);
}

constexpr std::string_view kEconomy = "gpt-image-2-6/economy 不支持小红书 3:4 比例，请使用 sunburst 或 flare 模型";

const RefusalCase kRefusalCases[] = {
    {"EconomyAt34", "gpt-image-2-6/economy", "2K", "3:4", kEconomy},
    {"EconomyWhateverTheRatio", "gpt-image-2-6/economy", "2K", "16:9", kEconomy},
    {"AnyIdHoldingEconomy", "seedream/economy-edit", "1K", "9:16", kEconomy},
    {"UnknownModel", "dall-e-3", "2K", "3:4", "不支持或尚未适配的 Kie 模型标识：dall-e-3"},
    {"EmptyModel", "", "2K", "3:4", "不支持或尚未适配的 Kie 模型标识："},
    {"ModelInOtherCase", "Nano-banana-pro", "2K", "3:4", "不支持或尚未适配的 Kie 模型标识：Nano-banana-pro"},
    {"ModelWithTrailingBlank", "kling-4-0/image ", "2K", "3:4", "不支持或尚未适配的 Kie 模型标识：kling-4-0/image "},
    {"Seedream45At1K", "seedream/4-5-edit", "1K", "3:4",
     "模型 seedream/4-5-edit 仅支持 2K (basic) 或 4K (high) 档位，不支持 1K"},
    {"Seedream45LowerCaseTier", "seedream/4.5-edit", "4k", "3:4",
     "模型 seedream/4.5-edit 仅支持 2K (basic) 或 4K (high) 档位，不支持 4k"},
    {"Seedream45EmptyTier", "seedream/4.5-edit", "", "3:4",
     "模型 seedream/4.5-edit 仅支持 2K (basic) 或 4K (high) 档位，不支持 "},
};
INSTANTIATE_TEST_SUITE_P(Cases, TaskPayloadRefusal, ::testing::ValuesIn(kRefusalCases), case_name);

TEST(TaskPayloadImages, EmptyListIsAnEmptyArrayUnderTheFamilysKey) {
    const struct {
        std::string_view model;
        std::string_view key;
    } cases[] = {
        {"gpt-image-2-6/sunburst-image-to-image", "input_urls"},
        {"nano-banana-pro", "image_input"},
        {"seedream/4-5-edit", "image_urls"},
        {"flux-2/pro-image-to-image", "input_urls"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const auto built = payload(c.model, "2K", {});
        ASSERT_OK(built);
        const auto& input = built->at("input");
        ASSERT_TRUE(input.contains(c.key));
        EXPECT_EQ(input.at(c.key).dump(), "[]");
    }
}

TEST(TaskPayloadImages, KeepTheirOrderAndTheTextsAsGiven) {
    const std::vector<std::string> images{"https://u/3.png", "https://u/1.png?a=1&b=\"x\"", "https://u/2.png"};
    const auto built =
        build_create_task_payload("minimax-h3/image-edit", "line\nbreak \"quoted\"", images, "16:9", "4K");
    ASSERT_OK(built);
    EXPECT_EQ(
        built->dump(),
        R"({"input":{"aspect_ratio":"16:9","image_urls":["https://u/3.png","https://u/1.png?a=1&b=\"x\"","https://u/2.png"],"output_format":"png","prompt":"line\nbreak \"quoted\"","resolution":"4K"},"model":"minimax-h3/image-edit"})");
}

TEST(TaskPayloadResolution, UnsizedSeedreamSendsNoneWhateverTheTier) {
    for (const std::string_view tier : {"1K", "2K", "4K", "8K", ""}) {
        SCOPED_TRACE(tier);
        const auto built = payload("seedream/5-pro-image-to-image", tier);
        ASSERT_OK(built);
        for (const char* key : {"resolution", "size", "quality"}) EXPECT_FALSE(built->at("input").contains(key)) << key;
    }
}

}  // namespace
}  // namespace lumacrest::test
