// Where the web view paints: on the CPU when the machine has no graphics processor to render on,
// unless the user already chose.

#include "shell/software_painting.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumacrest {
namespace {

namespace fs = std::filesystem;

// Each case builds its own folder under a fresh temporary root, so no entry leaks from one case
// into the next. card0 with by-path must give false, while renderD129 alone must give true: the
// answer does not depend on renderD128 being there.
TEST(SoftwarePaintingTest, OnlyARenderNodeCountsAsAGraphicsProcessor) {
    struct Case {
        const char* name;
        std::vector<const char*> entries;
        bool has_gpu;
    };
    const std::vector<Case> cases = {
        {"no folder at all", {}, false},
        {"an empty folder", {"."}, false},
        {"a display card without a render node", {"card0", "by-path"}, false},
        {"a render node", {"card0", "renderD128"}, true},
        {"a second render node only", {"renderD129"}, true},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        test::TempDir root;
        const fs::path dri = root / "dri";
        for (const char* entry : one.entries) {
            // Made inside the loop, so the case with no entries leaves dri missing, while "."
            // makes the folder and writes nothing into it.
            fs::create_directories(dri);
            if (std::string_view(entry) != ".") std::ofstream(dri / entry) << "";
        }
        EXPECT_EQ(has_gpu_render_node(dri), one.has_gpu);
    }
}

TEST(SoftwarePaintingTest, TheCpuIsChosenOnlyWithoutAGraphicsProcessorAndWithoutTheUsersChoice) {
    EXPECT_EQ(cpu_painting_value(false, nullptr), std::optional<std::string_view>("1"));
    EXPECT_EQ(cpu_painting_value(true, nullptr), std::nullopt);
    EXPECT_EQ(cpu_painting_value(false, "0"), std::nullopt) << "the user's own setting stands";
    // An empty value is still a set one: only the null pointer leaves the choice open.
    EXPECT_EQ(cpu_painting_value(false, ""), std::nullopt);
}

}  // namespace
}  // namespace lumacrest
