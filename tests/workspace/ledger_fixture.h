/*
 * Sets up the starting state for the ledger tests and gives them ways to drive and inspect it. A
 * test takes the entries that append returns, moves their jobs on through the store, and then
 * checks what the store reads back or what SQL finds in the tables. dispatch_of only builds a
 * request and never touches the store, so a test can also send one that is meant to be refused.
 * The fixture's helpers rely on store, project and generator, so they work only once SetUp has
 * run.
 */
#pragma once

// A store with one project and one generator card at (80, 80), and the ledger helpers the ledger,
// claim and failure suites share.

#include "support/store_fixture.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace lumacrest::test {

inline NewGenerationBatch dispatch_of(std::string generator_card_id, std::vector<std::string> ratios) {
    NewGenerationBatch batch;
    batch.generator_card_id = std::move(generator_card_id);
    batch.workflow_id = std::string(kRecreateWorkflowId);
    batch.requires_persona = true;
    batch.quality_tier = "2K";
    batch.bound_model = std::string(kDefaultModelId);
    batch.resolution = "2K";
    batch.prompt_snapshot = "compiled prompt";
    // The padding is deliberate: it lets a test tell the trimmed title snapshot from the title
    // kept in the params.
    batch.params.main_title = "  新品发布  ";
    // The params take a copy first, because the next line moves the list away. Swapping the two
    // would leave the params without ratios.
    batch.params.aspect_ratios = ratios;
    batch.aspect_ratios = std::move(ratios);
    return batch;
}

// Every row of the tables a ledger operation may touch, as text: equal dumps mean nothing changed.
inline std::string dump_ledger(WorkspaceStore& store) {
    static constexpr const char* kTables[] = {"projects",        "generator_cards", "generation_batches",
                                              "generation_jobs", "result_cards",    "history_covers",
                                              "kie_upload_cache"};
    auto guard = store.lock_conn();
    EXPECT_TRUE(guard.has_value());
    if (!guard) return {};
    std::string out;
    for (const char* table : kTables) {
        out += std::string("== ") + table + "\n";
        sqlite3_stmt* stmt = nullptr;
        // Sorting by the first column gives a stable row order, so two dumps can be compared as
        // plain strings.
        const std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY 1";
        // If the prepare fails, stmt stays null: the step below then returns no row and the
        // finalize does nothing, so the failure is reported and the loop goes on to the next
        // table.
        EXPECT_EQ(sqlite3_prepare_v2(guard->conn().handle(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto* text = sqlite3_column_text(stmt, c);
                // SQLite hands back a null pointer for an SQL NULL, and appending that to a string
                // would be undefined.
                out += text ? reinterpret_cast<const char*>(text) : "NULL";
                out += '|';
            }
            out += '\n';
        }
        sqlite3_finalize(stmt);
    }
    return out;
}

class LedgerTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        auto created = store->create_project("账本");
        ASSERT_TRUE(created.has_value());
        project = created->project.id;
        generator = make_generator(80.0, 80.0);
    }

    GeneratorCard make_generator(double x, double y, std::string_view workflow = kRecreateWorkflowId) {
        auto card = store->create_generator_card({project, std::string(workflow), x, y, {}, std::nullopt});
        // The streamed message is evaluated only when the check fails, so error() is not called on
        // a result that holds a card. A helper that returns a value must use EXPECT here, since
        // ASSERT returns void.
        EXPECT_TRUE(card.has_value()) << card.error().to_string();
        return card.value_or(GeneratorCard{});
    }

    AppendedBatch append(std::vector<std::string> ratios) { return append_for(generator.id, std::move(ratios)); }
    AppendedBatch append_for(const std::string& generator_id, std::vector<std::string> ratios) {
        auto appended = store->append_generation_batch(dispatch_of(generator_id, std::move(ratios)));
        EXPECT_TRUE(appended.has_value()) << appended.error().to_string();
        return appended.value_or(AppendedBatch{});
    }
    // One queued job with its card.
    LedgerEntry one_entry() {
        auto batch = append({"3:4"});
        // A refused append has already failed the test by now; the default entry avoids calling
        // front() on an empty list.
        return batch.entries.empty() ? LedgerEntry{} : batch.entries.front();
    }

    // Drives the entry's current attempt to a failure through the store, with the task stored
    // first when there is one.
    void fail_entry(const LedgerEntry& entry, std::optional<std::string> task_id, std::optional<std::string> code) {
        // The attempt is read from the store because entry is a snapshot: after a claim its
        // attempt_seq is out of date and the guarded writes would be ignored.
        const auto job = store->get_job_record(entry.job.id);
        ASSERT_TRUE(job.has_value() && job->has_value());
        const std::int64_t attempt = (*job)->attempt_seq;
        if (task_id) ASSERT_OK(store->record_job_progress(entry.job.id, attempt, "generating", task_id));
        if (code) {
            ASSERT_OK(store->record_job_failed(entry.job.id, attempt, *code, "失败了"));
        } else {
            // A failure without a code: not something the engine writes, but a stored state.
            run_sql(*store, "UPDATE generation_jobs SET status = 'failed', error_code = NULL WHERE id = ?1",
                    entry.job.id);
            // The card is changed along with the job so that the two rows agree. These raw updates
            // leave the card's revision as it was.
            run_sql(*store, "UPDATE result_cards SET status = 'failed', error_code = NULL WHERE id = ?1",
                    entry.card.id);
        }
    }

    ResultCard card_of(const LedgerEntry& entry) {
        auto card = store->get_result_card(entry.card.id);
        EXPECT_TRUE(card.has_value()) << card.error().to_string();
        return card.value_or(ResultCard{});
    }
    GenerationJobRecord job_of(const LedgerEntry& entry) {
        auto job = store->get_job_record(entry.job.id);
        EXPECT_TRUE(job.has_value() && job->has_value());
        return job && *job ? **job : GenerationJobRecord{};
    }
    std::string job_text(const LedgerEntry& entry, std::string_view column) {
        // The column text is spliced into the SQL, so it may be a whole expression such as status
        // || '/' || task_id. One NULL part makes such an expression NULL.
        return query_text(*store, "SELECT " + std::string(column) + " FROM generation_jobs WHERE id = ?1",
                          entry.job.id);
    }
    std::int64_t count(std::string_view table) {
        return query_int(*store, "SELECT COUNT(*) FROM " + std::string(table));
    }

    std::string project;
    GeneratorCard generator;
};

}  // namespace lumacrest::test
