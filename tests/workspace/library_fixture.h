#pragma once

#include "support/image_fixtures.h"
#include "support/store_fixture.h"
#include "util/files.h"
#include "util/json.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace lumacrest::test {

namespace fs = std::filesystem;

// A store whose library starts empty but for the default group, whatever the store puts there at
// open, so that each test states the groups, templates and logos it works on. Rows are written
// directly; files are real files in the managed folders.
class LibraryTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (HasFatalFailure()) return;
        for (const char* sql :
             {"DELETE FROM template_items", "DELETE FROM template_groups", "DELETE FROM product_logos",
              "DELETE FROM deleted_builtin_templates", "DELETE FROM deleted_builtin_logos"})
            run_sql(*store, sql);
        insert_group("grp_default", "默认分组", 0, true, 100);
        m_project = query_text(*store, "SELECT id FROM projects LIMIT 1");
    }

    void insert_group(const std::string& id, const std::string& name, std::int64_t sort_order, bool is_default,
                      std::int64_t created_at) {
        run_sql(
            *store,
            "INSERT INTO template_groups (id, name, sort_order, is_default, created_at) VALUES (?1, ?2, ?3, ?4, ?5)",
            id, name, sort_order, is_default, created_at);
    }

    void insert_template(const std::string& id, const std::string& group_id, const std::string& path, bool is_builtin,
                         std::int64_t created_at) {
        run_sql(
            *store,
            "INSERT INTO template_items (id, group_id, title, local_asset_path, is_builtin, created_at, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
            id, group_id, "模板 " + id, path, is_builtin, created_at);
    }

    void insert_logo(const std::string& id, const std::string& path, bool is_builtin, std::int64_t created_at,
                     const std::string& keywords_json = R"(["kw"])") {
        run_sql(*store,
                "INSERT INTO product_logos (id, name, keywords_json, local_asset_path, is_builtin, created_at, "
                "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
                id, "Logo " + id, keywords_json, path, is_builtin, created_at);
    }

    // A real image file in a managed folder, as an import would have left it.
    std::string managed_file(std::string_view folder, const std::string& name) {
        const fs::path file = root() / folder / name;
        EXPECT_TRUE(write_file_bytes(file, make_png(16, 16)).has_value());
        return path_to_text(file);
    }

    std::set<std::string> files_in(std::string_view folder) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(root() / folder)) names.insert(entry.path().filename());
        return names;
    }

    // A generator card whose stored parameters are exactly `params_json`.
    std::string add_card(const std::string& params_json) {
        const std::string id = "gen_test_" + std::to_string(m_rows++);
        run_sql(*store,
                "INSERT INTO generator_cards (id, project_id, workflow_id, pos_x, pos_y, params_json, created_at, "
                "updated_at) VALUES (?1, ?2, 'viral_cover_recreate_v1', 0.0, 0.0, ?3, 0, 0)",
                id, m_project, params_json);
        return id;
    }

    // A job whose parameter snapshot is exactly `params_json`, with its result card when asked for.
    void add_job(const std::string& status, const std::string& params_json, bool with_result_card) {
        const std::string n = std::to_string(m_rows++);
        const std::string job = "job_test_" + n;
        const std::string card = "res_test_" + n;
        run_sql(
            *store,
            "INSERT INTO generation_jobs (id, result_card_id, batch_id, project_id_snapshot, project_name_snapshot, "
            "workflow_id, requires_persona, aspect_ratio, quality_tier, bound_model, resolution, title_snapshot, "
            "params_snapshot_json, status, created_at, updated_at) "
            "VALUES (?1, ?2, 'batch_test', ?3, 'p', 'viral_cover_recreate_v1', 1, '3:4', '2K', 'm', '2K', 't', "
            "?4, ?5, 0, 0)",
            job, card, m_project, params_json, status);
        if (!with_result_card) return;
        ensure_batch();
        run_sql(*store,
                "INSERT INTO result_cards (id, job_id, project_id, batch_id, generator_card_id, aspect_ratio, pos_x, "
                "pos_y, status, created_at, updated_at) "
                "VALUES (?1, ?2, ?3, 'batch_test', 'gen_batch_owner', '3:4', 0.0, 0.0, ?4, 0, 0)",
                card, job, m_project, status);
    }

    // Every generator card, job and result card goes.
    void clear_cards_and_jobs() {
        run_sql(*store, "DELETE FROM generator_cards");
        run_sql(*store, "DELETE FROM generation_jobs");
        m_have_batch = false;
    }

    static std::string params_naming(std::string_view key, const std::string& path) {
        if (key == "customLogoPaths") return json_dump(Json{{"customLogoPaths", Json::array({"/other.png", path})}});
        return json_dump(Json{{std::string(key), path}});
    }

    // Fails every statement of `kind` ("INSERT", "UPDATE", "DELETE") on `table` with "refused"
    // until the answered trigger is dropped.
    std::string refuse(std::string_view kind, std::string_view table) {
        const std::string trigger = "refuse_" + std::to_string(m_rows++);
        run_sql(*store, "CREATE TRIGGER " + trigger + " BEFORE " + std::string(kind) + " ON " + std::string(table) +
                            " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        return trigger;
    }
    void allow(const std::string& trigger) { run_sql(*store, "DROP TRIGGER " + trigger); }

    std::string m_project;

private:
    // Result cards need a generator card and a batch to belong to; their own parameters name nothing.
    void ensure_batch() {
        if (m_have_batch) return;
        m_have_batch = true;
        run_sql(*store,
                "INSERT INTO generator_cards (id, project_id, workflow_id, pos_x, pos_y, params_json, created_at, "
                "updated_at) VALUES ('gen_batch_owner', ?1, 'viral_cover_recreate_v1', 0.0, 0.0, '{}', 0, 0)",
                m_project);
        run_sql(*store,
                "INSERT INTO generation_batches (id, project_id, generator_card_id, workflow_id, batch_index, "
                "quality_tier, bound_model, prompt_snapshot, params_snapshot_json, created_at) "
                "VALUES ('batch_test', ?1, 'gen_batch_owner', 'viral_cover_recreate_v1', 1, '2K', 'm', 'p', '{}', 0)",
                m_project);
    }

    int m_rows = 0;
    bool m_have_batch = false;
};

}  // namespace lumacrest::test
