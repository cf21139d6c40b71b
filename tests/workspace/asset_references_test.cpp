/*
 * Tests which cards and jobs keep an image file alive, first by asking the store's reference check
 * directly, then through the deletions that free files. The direct tests fill the card and job
 * tables with one case at a time, always beside an unrelated row. The deletion tests create real
 * files and library rows, delete the rows through the store and look at what is left on disk.
 * Cards and jobs follow different rules: a portrait named by a card does not count in the check,
 * while one named by an open job does.
 */
#include "workspace/library_fixture.h"

#include <functional>

namespace lumacrest::test {
namespace {

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text. Replacing "/" with "\/" puts a slash back in, so
    // resuming at `at` would never end. `from` must not be empty, as an empty text matches
    // everywhere.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class AssetReferences : public LibraryTest {
protected:
    void SetUp() override {
        // The base class goes first, since the path is built below its `root()`.
        LibraryTest::SetUp();
        path = path_to_text(root() / "templates" / "tpl_custom_模板.png");
    }

    bool referenced(std::string_view asked) {
        // The guard holds the connection for this one question and releases it on return, before
        // the next case writes its rows.
        auto guard = store->lock_conn();
        EXPECT_TRUE(guard.has_value());
        const auto answer = WorkspaceStore::is_asset_referenced_by_any_card(*guard, asked);
        EXPECT_TRUE(answer.has_value()) << answer.error().debug_string();
        // An error has already been recorded as a failure above; false only gives the caller
        // something to compare.
        return answer.value_or(false);
    }

    std::string path;
};

TEST_F(AssetReferences, WhatACardNames) {
    // The same text with every slash and every character beyond ASCII escaped: it names the same path.
    std::string escaped = replace_all(params_naming("refImageSource", path), "/", "\\/");
    // The path now appears nowhere in the raw text, so only a check that decodes the JSON can
    // match it.
    escaped = replace_all(escaped, "模板", "\\u6a21\\u677f");
    struct Case {
        std::string name;
        std::string params;
        bool expected;
    };
    // The match is on the whole decoded value: one character more or less is a different path.
    // Parameters that do not parse, or that hold a field of the wrong type, count as naming
    // nothing and are not an error.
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
        // Without this, a card from an earlier case that names the path would make every later
        // case true.
        clear_cards_and_jobs();
        // An unrelated card goes in first, so a true answer cannot come from a check that merely
        // finds some card.
        add_card(params_naming("refImageSource", "/elsewhere.png"));
        add_card(c.params);
        EXPECT_EQ(referenced(path), c.expected);
    }
    clear_cards_and_jobs();
    // With no cards and no jobs the answer is a plain false, not an error.
    EXPECT_FALSE(referenced(path));
}

// Jobs that may still upload their inputs keep every file their parameters name; a job whose
// task exists, or that finished, no longer reads them.
TEST_F(AssetReferences, WhatAJobNames) {
    struct Case {
        std::string name;
        std::string status;
        // Decides the outcome only for failed jobs, which count while their card exists; queued
        // and uploading jobs count with or without one.
        bool with_result_card;
        std::string params;
        bool expected;
    };
    // Unlike for cards, the portrait field counts here, because it is among the inputs a job may
    // still upload.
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
        // A second open job that names another file, so being queued is not enough by itself to
        // give true.
        add_job("queued", params_naming("refImageSource", "/elsewhere.png"), true);
        add_job(c.status, c.params, c.with_result_card);
        EXPECT_EQ(referenced(path), c.expected);
    }
}

// Each deletion that frees an image file: it keeps a file that an open job still names and
// removes one that only a finished job named.
TEST_F(AssetReferences, DeletionsKeepFilesOfOpenJobs) {
    struct Kind {
        std::string name;
        std::string folder;
        // Where the job's parameters name the file.
        std::string field;
        std::function<std::string(const std::string& file)> make;  // answers the id
        std::function<Result<void>(const std::string& id)> remove;
    };
    // Shared by reference and never reset, so ids stay unique although library rows outlive each
    // pass. Templates take 0 and 1, the groups pass makes grp_2 with tpl_custom_3 and grp_4 with
    // tpl_custom_5, and logos start at 6.
    int n = 0;
    const std::vector<Kind> kinds = {
        {"template", "templates", "refImageSource",
         [&](const std::string& file) {
             const std::string id = "tpl_custom_" + std::to_string(n++);
             insert_template(id, "grp_default", file, false, 1);
             return id;
         },
         [&](const std::string& id) -> Result<void> {
             TRY(store->delete_template_item(id));
             return {};
         }},
        {"template group", "templates", "bgImagePath",
         [&](const std::string& file) {
             const std::string id = "grp_" + std::to_string(n++);
             insert_group(id, id, 1, false, 1);
             // The file belongs to a template inside the group, so deleting the group has to free
             // it through its contents.
             insert_template("tpl_custom_" + std::to_string(n++), id, file, false, 1);
             return id;
         },
         [&](const std::string& id) -> Result<void> {
             // The deletion's own value is dropped, so that four calls with different results fit
             // one signature.
             TRY(store->delete_template_group(id, true));
             return {};
         }},
        {"logo", "logos", "customLogoPaths",
         [&](const std::string& file) {
             const std::string id = "logo_custom_" + std::to_string(n++);
             insert_logo(id, file, false, 1);
             return id;
         },
         [&](const std::string& id) -> Result<void> {
             TRY(store->delete_product_logo(id));
             return {};
         }},
        {"portrait", "personas", "personaImagePath",
         [&](const std::string& file) {
             const std::string id = "per_" + std::to_string(n++);
             run_sql(*store,
                     "INSERT INTO personas (id, label, local_file_path, is_default, created_at) "
                     "VALUES (?1, 'p', ?2, 0, 1)",
                     id, file);
             return id;
         },
         [&](const std::string& id) -> Result<void> {
             TRY(store->delete_persona(id));
             return {};
         }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        clear_cards_and_jobs();
        const std::string kept = managed_file(kind.folder, "kept_" + std::to_string(n) + ".png");
        const std::string freed = managed_file(kind.folder, "freed_" + std::to_string(n) + ".png");
        // This job has no result card, so its status alone must protect the file.
        add_job("uploading", params_naming(kind.field, kept), false);
        // This job has its card, yet it is finished, so neither may protect the file.
        add_job("succeeded", params_naming(kind.field, freed), true);
        const std::string kept_id = kind.make(kept);
        const std::string freed_id = kind.make(freed);

        // Both deletions must succeed: a file still in use does not block the removal of its
        // library row, it only stays on disk.
        EXPECT_OK(kind.remove(kept_id));
        EXPECT_OK(kind.remove(freed_id));
        EXPECT_TRUE(fs::exists(kept));
        EXPECT_FALSE(fs::exists(freed));
    }
}

TEST_F(AssetReferences, PortraitsKeepTheirCardsRule) {
    const std::string file = managed_file("personas", "per_a.png");
    run_sql(*store,
            "INSERT INTO personas (id, label, local_file_path, is_default, created_at) VALUES ('per_a', 'p', ?1, 1, 1)",
            file);
    // A card keeps a portrait only as its portrait; its reference image does not count.
    add_card(params_naming("refImageSource", file));
    // Succeeds and removes the file although the card's parameters contain its path.
    ASSERT_OK(store->delete_persona("per_a"));
    EXPECT_FALSE(fs::exists(file));
}

// A reference check that cannot read the cards fails the whole deletion: nothing is deleted and
// no file removed.
TEST_F(AssetReferences, UnreadableCardFailsTheDeletion) {
    const std::string template_file = managed_file("templates", "tpl_custom_t.png");
    const std::string logo_file = managed_file("logos", "logo_custom_l.png");
    insert_group("grp_a", "A", 1, false, 1);
    insert_template("tpl_custom_t", "grp_a", template_file, false, 1);
    insert_logo("logo_custom_l", logo_file, false, 1);
    for (const auto& named : {template_file, logo_file}) {
        // SQLite keeps the cast value as a blob even in a text column, so the row exists but its
        // parameters cannot be read as text. This differs from unparsable text, which simply names
        // nothing.
        run_sql(*store,
                "INSERT INTO generator_cards (id, project_id, workflow_id, pos_x, pos_y, params_json, created_at, "
                "updated_at) VALUES (?1, ?2, 'w', 0.0, 0.0, CAST(?3 AS BLOB), 0, 0)",
                "gen_blob_" + named, m_project, params_naming("refImageSource", named));
    }
    // Taken after all rows are in place, to be compared with the state after three failed
    // deletions.
    const auto library_before = store->load_template_library();
    const auto logos_before = store->list_product_logos();

    struct Case {
        std::string name;
        std::function<Result<void>()> remove;
    };
    // The cases share one set of rows: as each deletion must change nothing, the group still holds
    // its template when its turn comes.
    const std::vector<Case> cases = {
        {"template",
         [&]() -> Result<void> {
             TRY(store->delete_template_item("tpl_custom_t"));
             return {};
         }},
        {"template group",
         [&]() -> Result<void> {
             TRY(store->delete_template_group("grp_a", true));
             return {};
         }},
        {"logo",
         [&]() -> Result<void> {
             TRY(store->delete_product_logo("logo_custom_l"));
             return {};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto removed = c.remove();
        EXPECT_FALSE(removed.has_value());
        // The failure is already recorded; going on would read an error that is not there.
        if (removed) continue;
        EXPECT_EQ(removed.error().kind(), ErrorKind::Storage);
    }
    EXPECT_EQ(store->load_template_library(), library_before);
    EXPECT_EQ(store->list_product_logos(), logos_before);
    EXPECT_TRUE(fs::exists(template_file));
    EXPECT_TRUE(fs::exists(logo_file));
}

}  // namespace
}  // namespace lumacrest::test
