// The page's first command on a brand-new data root, as the page receives it.

#include "e2e/studio_test.h"

#include <fstream>

namespace lumacrest::test {
namespace {

PageJson first_builtin_template() {
    std::ifstream in(std::filesystem::path(LUMACREST_RESOURCE_ROOT) / "builtin" / "templates.json");
    return PageJson::parse(in).at(0);
}

TEST_F(StudioTest, BootstrapOfAFirstStartHoldsSevenKeysAndTheStarterCard) {
    PageJson payload = bootstrap();
    EXPECT_EQ(keys_of(payload), (std::vector<std::string>{"apiKey", "settings", "projects", "activeProject", "personas",
                                                          "templateLibrary", "productLogos"}));
    EXPECT_EQ(payload["apiKey"], PageJson::parse(R"({"configured":false,"maskedKey":null})"));

    ASSERT_EQ(payload["projects"].size(), 1u) << payload["projects"];
    EXPECT_EQ(payload["projects"][0]["generatorCount"], 1);
    EXPECT_EQ(payload["activeProject"]["project"]["id"], payload["projects"][0]["id"]);
    PageJson& cards = payload["activeProject"]["generatorCards"];
    ASSERT_EQ(cards.size(), 1u) << cards;

    // The starter card is the first built-in template's row, whatever the catalog says today.
    PageJson row = first_builtin_template();
    PageJson& card = cards[0];
    EXPECT_EQ(card["workflowId"], row["recommended_workflow_id"]);
    EXPECT_EQ(card["posX"], 80.0);
    EXPECT_EQ(card["posY"], 80.0);
    PageJson& params = card["params"];
    EXPECT_EQ(params["refImageSource"], row["local_asset_path"]);
    EXPECT_EQ(params["refTemplateTitle"], row["title"]);
    EXPECT_EQ(params["mainTitle"], row["example_main_title"]);
    EXPECT_EQ(params["subTitle"], row["example_sub_title"]);
    EXPECT_EQ(params["subjectPopFx"], row["default_pop_fx"]);
    EXPECT_EQ(params["aspectRatios"], PageJson::array({row["native_aspect_ratio"]}));
}

TEST_F(StudioTest, BootstrapNeverSeedsTheStarterCardAgain) {
    // Whether or not the page has called it already, a later call seeds nothing.
    PageJson first = bootstrap();
    PageJson again = bootstrap();
    ASSERT_EQ(again["activeProject"]["generatorCards"].size(), 1u) << again["activeProject"];
    EXPECT_EQ(again["activeProject"]["generatorCards"][0]["id"], first["activeProject"]["generatorCards"][0]["id"]);
    EXPECT_EQ(again["projects"][0]["generatorCount"], 1);
}

}  // namespace
}  // namespace lumacrest::test
