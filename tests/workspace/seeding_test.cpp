/*
 * Checks what opening a workspace store writes into its library: the default group, the built-in
 * templates and the built-in logos. The fixture opens a data root, edits rows through the store's
 * own connection, sets the stored schema version back or forward, and opens again. That version
 * decides whether a run is forced, meaning that it also clears out or refreshes older built-in
 * rows. Later tests call the seeding functions directly with damaged catalogs or refusing
 * triggers, and compare whole-database dumps to show that a failed run leaves nothing behind.
 */
#include "support/store_fixture.h"
#include "util/clock.h"
#include "workspace/builtin_catalogs.h"
#include "workspace/legacy_database.h"
#include "workspace/seeding.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace lumacrest::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The members stand in the order of the SELECT in templates(), which fills them by position, so a
// column added to one must be added at the same place in the other.
struct StoredTemplate {
    std::string id, group_id, title, local_asset_path, native_aspect_ratio, recommended_workflow_id;
    std::string example_main_title, example_sub_title, default_pop_fx;
    std::int64_t is_builtin = 0, created_at = 0, updated_at = 0;
};

// Filled by position from the SELECT in logos(). The keywords stay as raw JSON text so that tests
// can check their exact spelling.
struct StoredLogo {
    std::string id, name, keywords_json, local_asset_path;
    std::int64_t is_builtin = 0, created_at = 0, updated_at = 0;
};

// The clock before and after an open: every stamp the open's seeding wrote lies between them.
struct OpenWindow {
    std::int64_t before = 0;
    std::int64_t after = 0;
};

// The catalog is parsed on the first call and kept, so the references handed out stay valid for
// the whole run.
const std::vector<SeedBuiltinTemplateRaw>& catalog_templates() {
    static const auto rows = read_template_catalog(builtin_templates_json()).value();
    return rows;
}

const std::vector<SeedBuiltinLogoRaw>& catalog_logos() {
    static const auto rows = read_logo_catalog(builtin_logos_json()).value();
    return rows;
}

// The zero-based place of a logo in the catalog, which is also the number of seconds its creation
// stamp lies behind the seeding time.
std::int64_t catalog_position(std::string_view logo_id) {
    const auto& logos = catalog_logos();
    const auto found = std::ranges::find(logos, logo_id, &SeedBuiltinLogoRaw::id);
    EXPECT_NE(found, logos.end()) << logo_id;
    return found - logos.begin();
}

// A data root that the tests open, change through the store's connection, and open again.
class Seeding : public ::testing::Test {
protected:
    fs::path root() const { return m_dir.path() / "data"; }
    fs::path database_file() const { return root() / kDatabaseFileName; }

    OpenWindow open() {
        // The old store is let go before the same root is opened again. If the open then fails,
        // `store` stays null and the helpers below can't be used.
        store.reset();
        OpenWindow window{now_epoch_sec(), 0};
        auto opened = WorkspaceStore::open(root());
        window.after = now_epoch_sec();
        EXPECT_TRUE(opened.has_value()) << opened.error().debug_string();
        if (opened) store = std::move(*opened);
        return window;
    }

    // Opens again as if the database had last been written by a build of schema `version`.
    OpenWindow reopen_from_version(std::int64_t version) {
        // The version is written through the store that is still open, so this needs an earlier
        // successful open().
        exec("PRAGMA user_version = " + std::to_string(version));
        return open();
    }

    // A failed ASSERT returns from this helper alone; the calling test is marked as failed but
    // carries on.
    void exec(const std::string& sql) {
        auto guard = store->lock_conn();
        ASSERT_TRUE(guard.has_value());
        const auto ran = guard->conn().exec(sql);
        ASSERT_TRUE(ran.has_value()) << sql << ": " << ran.error().debug_string();
    }

    std::int64_t count(const std::string& sql) { return query_int(*store, sql); }

    // The default condition "1" is true for any row. Templates are stamped now + position, so
    // ascending creation time returns them in catalog order.
    std::vector<StoredTemplate> templates(const std::string& where = "1") {
        auto guard = store->lock_conn();
        auto select = db::Statement::prepare(
                          guard->conn(),
                          "SELECT id, group_id, title, local_asset_path, native_aspect_ratio, recommended_workflow_id, "
                          "example_main_title, example_sub_title, default_pop_fx, is_builtin, created_at, updated_at "
                          "FROM template_items WHERE " +
                              where + " ORDER BY created_at ASC, id ASC")
                          .value();
        std::vector<StoredTemplate> rows;
        while (select.step().value()) {
            rows.push_back({select.column_text(0), select.column_text(1), select.column_text(2), select.column_text(3),
                            select.column_text(4), select.column_text(5), select.column_text(6), select.column_text(7),
                            select.column_text(8), select.column_int64(9), select.column_int64(10),
                            select.column_int64(11)});
        }
        return rows;
    }

    // Logos are stamped now − position, so here it takes descending creation time to get catalog
    // order.
    std::vector<StoredLogo> logos(const std::string& where = "1") {
        auto guard = store->lock_conn();
        auto select = db::Statement::prepare(
                          guard->conn(),
                          "SELECT id, name, keywords_json, local_asset_path, is_builtin, created_at, updated_at "
                          "FROM product_logos WHERE " +
                              where + " ORDER BY created_at DESC, id ASC")
                          .value();
        std::vector<StoredLogo> rows;
        while (select.step().value()) {
            rows.push_back({select.column_text(0), select.column_text(1), select.column_text(2), select.column_text(3),
                            select.column_int64(4), select.column_int64(5), select.column_int64(6)});
        }
        return rows;
    }

    StoredLogo logo(const std::string& id) {
        const auto rows = logos("id = '" + id + "'");
        EXPECT_EQ(rows.size(), 1u) << id;
        // EXPECT_EQ doesn't stop the helper, so an empty result is replaced by a blank row instead
        // of calling front() on nothing.
        return rows.empty() ? StoredLogo{} : rows.front();
    }

    // Every row of every table, to show that a failed run wrote nothing.
    std::string dump() {
        auto guard = store->lock_conn();
        const auto text = dump_database(guard->conn());
        EXPECT_TRUE(text.has_value());
        return text.value_or("<dump failed>");
    }

    // Removes every seeded row, so that a run that succeeded would write them all again.
    void empty_the_library() {
        // Plain deletes write no tombstones, so the next run sees these rows as missing and not as
        // removed by the user.
        exec("DELETE FROM template_items; DELETE FROM template_groups; DELETE FROM product_logos");
    }

    // Declared before the store, and so destroyed after it: the store is released first, then the
    // directory.
    TempDir m_dir;
    std::shared_ptr<WorkspaceStore> store;
};

TEST_F(Seeding, NewDatabaseGetsTheDefaultGroupSixTemplatesAndEveryLogo) {
    const auto window = open();

    EXPECT_EQ(count("SELECT COUNT(*) FROM template_groups"), 1);
    EXPECT_EQ(query_text(*store,
                         "SELECT name FROM template_groups WHERE id = 'grp_default' AND sort_order = 0 "
                         "AND is_default = 1"),
              "默认分组");
    const std::int64_t group_created = count("SELECT created_at FROM template_groups");
    EXPECT_GE(group_created, window.before);
    EXPECT_LE(group_created, window.after);

    // Each template is stamped now + its position in the catalog.
    const auto stored_templates = templates();
    // The sizes are asserted because the loop indexes the catalog by the row's position.
    ASSERT_EQ(stored_templates.size(), 6u);
    ASSERT_EQ(catalog_templates().size(), 6u);
    // The first row has position 0, so its stamp is the seeding time itself; the sixth must be t0
    // + 5.
    const std::int64_t t0 = stored_templates.front().created_at;
    EXPECT_GE(t0, window.before);
    EXPECT_LE(t0, window.after);
    for (std::size_t p = 0; p < stored_templates.size(); ++p) {
        const auto& row = stored_templates[p];
        const auto& entry = catalog_templates()[p];
        SCOPED_TRACE(entry.template_id);
        EXPECT_EQ(row.id, entry.template_id);
        EXPECT_EQ(row.group_id, "grp_default");
        EXPECT_EQ(row.title, entry.title);
        EXPECT_EQ(row.local_asset_path, "/builtin/templates/" + entry.template_id + ".webp");
        EXPECT_EQ(row.native_aspect_ratio, "3:4");
        EXPECT_EQ(row.recommended_workflow_id, "viral_cover_recreate_v1");
        EXPECT_EQ(row.example_main_title, entry.example_main_title);
        // The placeholder can't match a stored title, so a catalog entry without a subtitle would
        // fail here rather than pass as empty.
        EXPECT_EQ(row.example_sub_title, entry.example_sub_title.value_or("<absent>"));
        EXPECT_EQ(row.default_pop_fx, "keep_original");
        EXPECT_EQ(row.is_builtin, 1);
        EXPECT_EQ(row.created_at, t0 + static_cast<std::int64_t>(p));
        EXPECT_EQ(row.updated_at, row.created_at);
    }

    // Logos are stamped now − their position; the forced refresh of a new database sets every
    // update time to now.
    const auto stored_logos = logos();
    ASSERT_EQ(stored_logos.size(), 65u);
    ASSERT_EQ(catalog_logos().size(), 65u);
    // After the refresh the update time is the seeding time for every logo. Creation times count
    // down from it, so the 65th logo is expected at now − 64.
    const std::int64_t now = stored_logos.front().updated_at;
    EXPECT_GE(now, window.before);
    EXPECT_LE(now, window.after);
    for (std::size_t p = 0; p < stored_logos.size(); ++p) {
        const auto& row = stored_logos[p];
        const auto& entry = catalog_logos()[p];
        SCOPED_TRACE(entry.id);
        EXPECT_EQ(row.id, entry.id);
        EXPECT_EQ(row.name, entry.name);
        EXPECT_EQ(ProductLogoRecord::keywords_from_stored(row.keywords_json), entry.keywords);
        EXPECT_EQ(row.local_asset_path, "/builtin/logos/" + entry.id + ".png");
        EXPECT_EQ(row.is_builtin, 1);
        EXPECT_EQ(row.created_at, now - static_cast<std::int64_t>(p));
        EXPECT_EQ(row.updated_at, now);
    }
    // Keywords are kept as compact JSON text.
    EXPECT_EQ(logo("logo_chatgpt").keywords_json,
              R"(["chatgpt","openai","gpt-6","gpt-5","gpt-4","gpt6","gpt5","gpt4"])");
}

TEST_F(Seeding, OpeningACurrentDatabaseAgainChangesNoRow) {
    open();
    // The dump includes the stamps, so even a rewrite of a row with equal text but a new update
    // time would show.
    const auto first = dump();
    open();
    EXPECT_EQ(dump(), first);
}

// The flags say what the open must do: templates are forced below version 9 and logos below
// version 7. Version 7 therefore forces the templates but not the logos.
struct VersionCase {
    const char* name;
    std::int64_t prior_version;
    bool templates_forced;
    bool logos_forced;
};

// Every stored version the open tells apart: versions compare as signed numbers, and a newer
// database is treated as current.
const VersionCase kVersionCases[] = {
    {"negative", -3, true, true}, {"zero", 0, true, true},   {"six", 6, true, true},      {"seven", 7, true, false},
    {"eight", 8, true, false},    {"nine", 9, false, false}, {"newer", 10, false, false},
};

// Each round builds a database, plants old and edited rows, and reopens it at the given version. A
// forced template run removes built-in rows that the catalog no longer has, and a forced logo run
// restores the catalog's name and keywords, while rows that belong to the user must come through
// both.
TEST_F(Seeding, ForcedRunsFollowThePriorSchemaVersion) {
    for (const auto& c : kVersionCases) {
        SCOPED_TRACE(c.name);
        open();
        // Built-in templates of an older release, and a template of the user's own that happens
        // to carry one of their ids.
        exec(
            "INSERT INTO template_items (id, group_id, title, local_asset_path, is_builtin, created_at, updated_at) "
            "VALUES ('tpl_shock_001', 'grp_default', '旧', '/builtin/templates/tpl_shock_001.webp', 1, 1, 1), "
            "('tpl_story_004', 'grp_default', '旧', '/builtin/templates/tpl_story_004.webp', 1, 1, 1), "
            "('tpl_biz_003', 'grp_default', '我的', '/x/templates/tpl_biz_003.png', 0, 1, 1)");
        // A built-in logo the user edited, and one whose image the user replaced.
        exec(
            "UPDATE product_logos SET name = '改名', keywords_json = '[\"mine\"]', created_at = 1, updated_at = 2 "
            "WHERE id = 'logo_claude'");
        // The path lies outside /builtin/logos/, which marks this logo's image as the user's own.
        const std::string replaced = (root() / "logos" / "logo_notion_mine.png").string();
        exec("UPDATE product_logos SET name = '我的 Notion', keywords_json = '[\"n\"]', local_asset_path = '" +
             replaced + "', created_at = 1, updated_at = 2 WHERE id = 'logo_notion'");

        const auto window = reopen_from_version(c.prior_version);

        EXPECT_EQ(count("SELECT COUNT(*) FROM template_items WHERE id IN ('tpl_shock_001', 'tpl_story_004')"),
                  c.templates_forced ? 0 : 2);
        // The id alone must not condemn a row: this one has is_builtin = 0 and stays even when its
        // neighbours are removed.
        EXPECT_EQ(count("SELECT COUNT(*) FROM template_items WHERE id = 'tpl_biz_003' AND is_builtin = 0"), 1);
        // Clearing out old built-ins is not a deletion by the user, so it must leave no tombstone.
        EXPECT_EQ(count("SELECT COUNT(*) FROM deleted_builtin_templates"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM template_items WHERE id LIKE 'tpl_cutout_%'"), 6);

        const auto claude = logo("logo_claude");
        if (c.logos_forced) {
            EXPECT_EQ(claude.name, "Claude");
            EXPECT_EQ(ProductLogoRecord::keywords_from_stored(claude.keywords_json),
                      catalog_logos()[catalog_position("logo_claude")].keywords);
            EXPECT_GE(claude.updated_at, window.before);
            EXPECT_LE(claude.updated_at, window.after);
            // A refresh rewrites the creation stamp as well, to now − position, which puts the
            // logo back in its catalog place when sorted.
            EXPECT_EQ(claude.created_at, claude.updated_at - catalog_position("logo_claude"));
        } else {
            EXPECT_EQ(claude.name, "改名");
            EXPECT_EQ(claude.keywords_json, R"(["mine"])");
            EXPECT_EQ(claude.created_at, 1);
            EXPECT_EQ(claude.updated_at, 2);
        }
        // These values are expected in every round, forced or not: a logo with a replaced image is
        // left out of the refresh altogether.
        const auto notion = logo("logo_notion");
        EXPECT_EQ(notion.name, "我的 Notion");
        EXPECT_EQ(notion.keywords_json, R"(["n"])");
        EXPECT_EQ(notion.local_asset_path, replaced);
        EXPECT_EQ(notion.created_at, 1);
        EXPECT_EQ(notion.updated_at, 2);
        // The open raises an older version to 9 and never lowers a newer one: -3 becomes 9, and 10
        // stays 10.
        EXPECT_EQ(count("PRAGMA user_version"), std::max<std::int64_t>(c.prior_version, 9));

        // The store is released before its files are removed, and the next round then starts from
        // a new database.
        store.reset();
        fs::remove_all(root());
    }
}

// A tombstone outranks the catalog even in a forced run, while a built-in row that is missing
// without one is inserted again in any run.
TEST_F(Seeding, DeletedBuiltinsStayDeletedAndMissingOnesReturn) {
    for (const auto& c : kVersionCases) {
        SCOPED_TRACE(c.name);
        open();
        // Deleted by the user (a tombstone each), and lost without one.
        exec(
            "DELETE FROM template_items WHERE id IN ('tpl_cutout_003', 'tpl_cutout_004');"
            "INSERT INTO deleted_builtin_templates (template_id, deleted_at) VALUES ('tpl_cutout_003', 5);"
            "DELETE FROM product_logos WHERE id IN ('logo_kimi', 'logo_grok');"
            "INSERT INTO deleted_builtin_logos (logo_id, deleted_at) VALUES ('logo_kimi', 5)");

        reopen_from_version(c.prior_version);

        EXPECT_EQ(count("SELECT COUNT(*) FROM template_items WHERE id = 'tpl_cutout_003'"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM template_items WHERE id = 'tpl_cutout_004'"), 1);
        // Of six templates two were removed and one came back, which leaves 5. In the same way 65
        // logos less two plus one makes 64.
        EXPECT_EQ(count("SELECT COUNT(*) FROM template_items"), 5);
        EXPECT_EQ(count("SELECT COUNT(*) FROM product_logos WHERE id = 'logo_kimi'"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM product_logos WHERE id = 'logo_grok'"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM product_logos"), 64);

        store.reset();
        fs::remove_all(root());
    }
}

// Seeding inserts templates that are missing but does not overwrite one that exists, so a moved
// and renamed built-in keeps its group, title and stamps even when the run is forced. Logos
// differ: a forced run does refresh them.
TEST_F(Seeding, UserEditsOfBuiltinTemplatesAreKept) {
    for (const auto& c : kVersionCases) {
        SCOPED_TRACE(c.name);
        open();
        exec(
            "INSERT INTO template_groups (id, name, sort_order, is_default, created_at) "
            "VALUES ('grp_mine', '我的分组', 1, 0, 3);"
            "UPDATE template_items SET group_id = 'grp_mine', title = '我的标题', updated_at = 7 "
            "WHERE id = 'tpl_cutout_001';"
            "UPDATE template_groups SET name = '常用' WHERE id = 'grp_default'");
        const auto before = templates("id = 'tpl_cutout_001'");
        ASSERT_EQ(before.size(), 1u);

        reopen_from_version(c.prior_version);

        const auto after = templates("id = 'tpl_cutout_001'");
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0].group_id, "grp_mine");
        EXPECT_EQ(after[0].title, "我的标题");
        EXPECT_EQ(after[0].created_at, before[0].created_at);
        // The 7 was set by the edit above; any rewrite by the seeding would have replaced it with
        // the current time.
        EXPECT_EQ(after[0].updated_at, 7);
        // A default group that exists keeps the name the user gave it.
        EXPECT_EQ(query_text(*store, "SELECT name FROM template_groups WHERE id = 'grp_default'"), "常用");

        store.reset();
        fs::remove_all(root());
    }
}

TEST_F(Seeding, MissingDefaultGroupIsMadeAgainWithItsTemplates) {
    open();
    empty_the_library();
    // Version 9 is current, so this run is unforced and shows that missing rows are filled in on
    // any open, not just after a schema change.
    const auto window = reopen_from_version(9);
    EXPECT_EQ(query_text(*store, "SELECT name FROM template_groups WHERE id = 'grp_default' AND is_default = 1"),
              "默认分组");
    const std::int64_t created = count("SELECT created_at FROM template_groups");
    EXPECT_GE(created, window.before);
    EXPECT_LE(created, window.after);
    EXPECT_EQ(count("SELECT COUNT(*) FROM template_items WHERE group_id = 'grp_default'"), 6);
    // Unforced: logos come back with their insert stamps, now − position, and no refresh.
    const auto restored = logos();
    ASSERT_EQ(restored.size(), 65u);
    // In a forced run the two stamps would differ for logos after the first, because the refresh
    // sets the update time to now.
    for (const auto& row : restored) EXPECT_EQ(row.updated_at, row.created_at) << row.id;
}

TEST_F(Seeding, CatalogEntriesTakeTheDefaultsOfTheirMissingKeys) {
    open();
    empty_the_library();
    {
        // The block ends the guard's life before templates() and logo() lock the connection again.
        auto guard = store->lock_conn();
        ASSERT_TRUE(guard.has_value());
        // Unknown keys are skipped; the optional keys may be absent, and two of them null.
        ASSERT_OK(seed_builtin_templates(guard->conn(), R"([
            {"template_id": "tpl_a", "title": "A", "category": "c", "native_aspect_ratio": "3:4",
             "local_asset_path": "/builtin/templates/tpl_a.webp", "recommended_workflow_id": "w"},
            {"template_id": "tpl_b", "title": "B", "native_aspect_ratio": "9:16",
             "local_asset_path": "/builtin/templates/tpl_b.webp", "recommended_workflow_id": "w",
             "example_main_title": "主", "example_sub_title": null, "default_pop_fx": null, "extra": [1]}
        ])",
                                         false));
        // Keywords are stored exactly as the catalog spells them.
        ASSERT_OK(seed_builtin_logos(guard->conn(), R"([
            {"id": "logo_a", "name": "A", "keywords": ["  Mixed Case ", "逗号,分隔"],
             "local_asset_path": "/builtin/logos/logo_a.png", "note": 1}
        ])",
                                     false));
    }
    const auto rows = templates();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "tpl_a");
    // A missing main title, subtitle or pop effect gets a default. For the second entry a null
    // subtitle and a null effect give the same result, but a null main title is refused, as the
    // broken catalog table shows.
    EXPECT_EQ(rows[0].example_main_title, "");
    EXPECT_EQ(rows[0].example_sub_title, "");
    EXPECT_EQ(rows[0].default_pop_fx, "keep_original");
    EXPECT_EQ(rows[1].id, "tpl_b");
    EXPECT_EQ(rows[1].native_aspect_ratio, "9:16");
    EXPECT_EQ(rows[1].example_main_title, "主");
    EXPECT_EQ(rows[1].example_sub_title, "");
    EXPECT_EQ(rows[1].default_pop_fx, "keep_original");
    // The stamp follows the position in the catalog passed in: the entry at position 1 is one
    // second later than the entry at position 0.
    EXPECT_EQ(rows[1].created_at, rows[0].created_at + 1);
    // The outer spaces, the capitals and the comma inside a keyword must all survive, so nothing
    // is trimmed, lowered or split.
    EXPECT_EQ(logo("logo_a").keywords_json, R"(["  Mixed Case ","逗号,分隔"])");
}

// The first entry of each catalog is sound, so a run that read entries one by one would write it.
constexpr std::string_view kGoodTemplate =
    R"({"template_id": "tpl_a", "title": "A", "native_aspect_ratio": "3:4",
        "local_asset_path": "/builtin/templates/tpl_a.webp", "recommended_workflow_id": "w"})";
constexpr std::string_view kGoodLogo =
    R"({"id": "logo_a", "name": "A", "keywords": ["a"], "local_asset_path": "/builtin/logos/logo_a.png"})";

// A case is either a second entry placed after a sound one or a complete catalog text, depending
// on `whole`.
struct BrokenCatalogCase {
    const char* name;
    bool logos;
    // The second entry, or the whole text when `whole` is set.
    std::string_view text;
    bool whole;
    // Part of the expected message, not all of it: the catalog's own prefix comes before it and is
    // checked separately.
    const char* detail;
};

const BrokenCatalogCase kBrokenCatalogs[] = {
    {"template_without_title", false, R"({"template_id": "tpl_b", "native_aspect_ratio": "3:4", "local_asset_path": "p",
                "recommended_workflow_id": "w"})",
     false, "missing field `title`"},
    {"template_key_given_twice", false,
     R"({"template_id": "tpl_b", "title": "B", "title": "C", "native_aspect_ratio": "3:4",
                "local_asset_path": "p", "recommended_workflow_id": "w"})",
     false, "duplicate field `title`"},
    {"template_title_of_wrong_type", false,
     R"({"template_id": "tpl_b", "title": 7, "native_aspect_ratio": "3:4", "local_asset_path": "p",
                "recommended_workflow_id": "w"})",
     false, "invalid type: integer `7`, expected a string"},
    {"template_main_title_null", false,
     R"({"template_id": "tpl_b", "title": "B", "native_aspect_ratio": "3:4", "local_asset_path": "p",
                "recommended_workflow_id": "w", "example_main_title": null})",
     false, "invalid type: null, expected a string"},
    {"template_sub_title_of_wrong_type", false,
     R"({"template_id": "tpl_b", "title": "B", "native_aspect_ratio": "3:4", "local_asset_path": "p",
                "recommended_workflow_id": "w", "example_sub_title": ["x"]})",
     false, "invalid type: sequence, expected a string"},
    {"template_text_after_the_list", false, "[]  x", true, "expected end of input"},
    {"template_catalog_not_a_list", false, R"({"template_id": "tpl_a"})", true,
     "invalid type: map, expected a sequence"},
    {"logo_without_keywords", true, R"({"id": "logo_b", "name": "B", "local_asset_path": "p"})", false,
     "missing field `keywords`"},
    {"logo_keywords_as_text", true, R"({"id": "logo_b", "name": "B", "keywords": "b", "local_asset_path": "p"})", false,
     "invalid type: string \"b\", expected a sequence"},
    {"logo_keyword_of_wrong_type", true,
     R"({"id": "logo_b", "name": "B", "keywords": ["b", 2], "local_asset_path": "p"})", false,
     "invalid type: integer `2`, expected a string"},
    {"logo_id_given_twice", true,
     R"({"id": "logo_b", "id": "logo_c", "name": "B", "keywords": [], "local_asset_path": "p"})", false,
     "duplicate field `id`"},
    {"logo_text_after_the_list", true, "[]]", true, "expected end of input"},
    {"logo_catalog_empty", true, "", true, "unexpected end of input"},
};

// The whole catalog must be parsed before the first write. The library is emptied beforehand so
// that any sound entry written too early would appear in the dump.
TEST_F(Seeding, UnreadableCatalogsFailWithTheirOwnTextAndWriteNothing) {
    open();
    empty_the_library();
    const auto before = dump();
    for (const auto& c : kBrokenCatalogs) {
        SCOPED_TRACE(c.name);
        // For an entry case the text becomes "[good, broken]", with the good entry taken from the
        // same kind of catalog as the broken one.
        const std::string text =
            c.whole ? std::string(c.text)
                    : "[" + std::string(c.logos ? kGoodLogo : kGoodTemplate) + ", " + std::string(c.text) + "]";
        const std::string prefix = c.logos ? "解析内置 logos.json 失败：" : "解析内置模板清单失败：";
        // The lambda limits the guard to the seeding call, so that dump() can lock the connection
        // afterwards. Both runs are forced, which puts the clearing and refreshing steps under the
        // same test.
        const auto seeded = [&] {
            auto guard = store->lock_conn();
            return c.logos ? seed_builtin_logos(guard->conn(), text, true)
                           : seed_builtin_templates(guard->conn(), text, true);
        }();
        ASSERT_FALSE(seeded.has_value());
        EXPECT_EQ(seeded.error().kind(), ErrorKind::Storage);
        EXPECT_TRUE(seeded.error().message().starts_with(prefix)) << seeded.error().message();
        EXPECT_THAT(seeded.error().message(), HasSubstr(c.detail));
        // `before` is taken once for all cases, so a leftover from one case would also fail those
        // after it.
        EXPECT_EQ(dump(), before);
    }
}

struct InjectedFailureCase {
    const char* name;
    bool logos;
    bool force;
    const char* trigger;
    const char* message;
};

// The triggers are temporary, so they exist on the store's connection and not in the database
// file; exec() and the seeding share that connection. The refusals come at different depths: at
// the fifth template, at a logo well into the list, and during the refresh that follows the logo
// inserts.
const InjectedFailureCase kInjectedFailures[] = {
    {"fifth_template_refused", false, false,
     "CREATE TEMP TRIGGER refuse BEFORE INSERT ON template_items WHEN NEW.id = 'tpl_cutout_005' "
     "BEGIN SELECT RAISE(ABORT, 'template shelf full'); END",
     "template shelf full"},
    {"a_late_logo_refused", true, false,
     "CREATE TEMP TRIGGER refuse BEFORE INSERT ON product_logos WHEN NEW.id = 'logo_qwen' "
     "BEGIN SELECT RAISE(ABORT, 'logo shelf full'); END",
     "logo shelf full"},
    {"a_logo_refresh_refused", true, true,
     "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON product_logos WHEN NEW.id = 'logo_bilibili' "
     "BEGIN SELECT RAISE(ABORT, 'logo refresh refused'); END",
     "logo refresh refused"},
};

// RAISE(ABORT) undoes just the statement that fired the trigger and leaves earlier ones in place,
// so the seeding itself has to roll back. With 'tpl_cutout_005' refused, the templates inserted
// before it must vanish too. The library is emptied once, since a proper rollback leaves it empty
// for the next case.
TEST_F(Seeding, FailedStatementRollsTheWholeRunBack) {
    open();
    empty_the_library();
    for (const auto& c : kInjectedFailures) {
        SCOPED_TRACE(c.name);
        const auto before = dump();
        exec(c.trigger);
        const auto seeded = [&] {
            auto guard = store->lock_conn();
            return c.logos ? seed_builtin_logos(guard->conn(), builtin_logos_json(), c.force)
                           : seed_builtin_templates(guard->conn(), builtin_templates_json(), c.force);
        }();
        // The cases share one trigger name, so it must be gone before the next one is created.
        exec("DROP TRIGGER refuse");
        // The trigger's own message must come back unchanged as a storage error, with no catalog
        // prefix, because the catalog itself was readable.
        EXPECT_EQ(seeded, Result<void>(fail(StudioError::storage(c.message))));
        EXPECT_EQ(dump(), before);
    }
}

struct FailedOpenCase {
    const char* name;
    const char* trigger;
    const char* shown;
    // The number of templates expected in the file after the failed open; the logo count is 0 in
    // both cases.
    std::int64_t templates_after;
};

// A trigger stored in the database file, so it is there for the open's own seeding.
const FailedOpenCase kFailedOpens[] = {
    {"templates_refused",
     "CREATE TRIGGER refuse BEFORE INSERT ON template_items BEGIN SELECT RAISE(ABORT, 'no templates'); END",
     "本地存储读写异常：no templates", 0},
    // The template run is committed before the logo run starts.
    {"logos_refused", "CREATE TRIGGER refuse BEFORE INSERT ON product_logos BEGIN SELECT RAISE(ABORT, 'no logos'); END",
     "本地存储读写异常：no logos", 6},
};

// Seeding errors are passed on by the open instead of being ignored, and a later open has to
// finish the work. The first open creates the tables and the default rows, so the trigger has a
// table to attach to.
TEST_F(Seeding, FailedSeedingFailsTheOpen) {
    for (const auto& c : kFailedOpens) {
        SCOPED_TRACE(c.name);
        open();
        empty_the_library();
        exec(c.trigger);
        store.reset();

        const auto opened = WorkspaceStore::open(root());
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error().to_string(), c.shown);
        {
            // The file is opened as a plain database, since going through WorkspaceStore would
            // start the seeding again and meet the same trigger.
            auto conn = db::Connection::open(database_file().string());
            ASSERT_TRUE(conn.has_value());
            // A query that fails turns into -1, which matches neither expected count.
            EXPECT_EQ(conn->query_int64("SELECT COUNT(*) FROM template_items").value_or(-1), c.templates_after);
            EXPECT_EQ(conn->query_int64("SELECT COUNT(*) FROM product_logos").value_or(-1), 0);
            ASSERT_OK(conn->exec("DROP TRIGGER refuse"));
        }
        // With the trigger gone the same root must open and be completed: after the logo failure
        // the six committed templates stay at 6, and the 65 logos are added.
        open();
        EXPECT_EQ(count("SELECT COUNT(*) FROM template_items"), 6);
        EXPECT_EQ(count("SELECT COUNT(*) FROM product_logos"), 65);

        store.reset();
        fs::remove_all(root());
    }
}

}  // namespace
}  // namespace lumacrest::test
