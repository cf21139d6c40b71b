#include "workspace/library_fixture.h"


namespace lumacrest::test {
namespace {

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class AssetReferences : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        path = path_to_text(root() / "templates" / "tpl_custom_模板.png");
    }

    bool referenced(std::string_view asked) {
        auto guard = store->lock_conn();
        EXPECT_TRUE(guard.has_value());
        const auto answer = WorkspaceStore::is_asset_referenced_by_any_card(*guard, asked);
        EXPECT_TRUE(answer.has_value()) << answer.error().debug_string();
        return answer.value_or(false);
    }

    std::string path;
};

TEST_F(AssetReferences, WhatACardNames) {
    // The same text with every slash and every character beyond ASCII escaped: it names the same path.
    std::string escaped = replace_all(params_naming("refImageSource", path), "/", "\\/");
    escaped = replace_all(escaped, "模板", "\\u6a21\\u677f");
    struct Case {
        std::string name;
        std::string params;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"reference image", params_naming("refImageSource", path), true},
        {"background", params_naming("bgImagePath", path), true},
        {"one of the logos", params_naming("customLogoPaths", path), true},
        {"written with escapes", escaped, true},
        {"portrait does not count", params_naming("personaImagePath", path), false},
        {"another field holding the path", params_naming("mainTitle", path), false},
        {"trailing blank", params_naming("refImageSource", path + " "), false},
        {"longer path", params_naming("refImageSource", path + ".bak"), false},
        {"prefix of the path", params_naming("refImageSource", path.substr(0, path.size() - 1)), false},
        {"unparsable text holding the path", "{\"refImageSource\":\"" + path + "\",", false},
        {"another field of the wrong type", json_dump(Json{{"refImageSource", path}, {"mainTitle", 5}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_cards_and_jobs();
        add_card(params_naming("refImageSource", "/elsewhere.png"));
        add_card(c.params);
        EXPECT_EQ(referenced(path), c.expected);
    }
    clear_cards_and_jobs();
    EXPECT_FALSE(referenced(path));
}

// Jobs that may still upload their inputs keep every file their parameters name; a job whose
// task exists, or that finished, no longer reads them.
TEST_F(AssetReferences, WhatAJobNames) {
    struct Case {
        std::string name;
        std::string status;
        bool with_result_card;
        std::string params;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"queued, reference image", "queued", true, params_naming("refImageSource", path), true},
        {"queued without its card", "queued", false, params_naming("bgImagePath", path), true},
        {"uploading, portrait", "uploading", true, params_naming("personaImagePath", path), true},
        {"uploading, one of the logos", "uploading", false, params_naming("customLogoPaths", path), true},
        {"failed with its card to retry from", "failed", true, params_naming("refImageSource", path), true},
        {"failed with its card, portrait", "failed", true, params_naming("personaImagePath", path), true},
        {"failed, card deleted", "failed", false, params_naming("refImageSource", path), false},
        {"generating", "generating", true, params_naming("refImageSource", path), false},
        {"succeeded", "succeeded", true, params_naming("refImageSource", path), false},
        {"queued, another field", "queued", true, params_naming("mainTitle", path), false},
        {"queued, unparsable snapshot", "queued", true, "{\"refImageSource\":\"" + path + "\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_cards_and_jobs();
        add_job("queued", params_naming("refImageSource", "/elsewhere.png"), true);
        add_job(c.status, c.params, c.with_result_card);
        EXPECT_EQ(referenced(path), c.expected);
    }
}

}  // namespace
}  // namespace lumacrest::test
