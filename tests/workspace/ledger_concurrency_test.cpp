// Dispatches, job writes, claims, deletions and layout saves from many threads at once on one
// store: the database stays whole, no card's revision goes back, every card shows its job's
// attempt and state, and no generator card gets one batch index twice.
#include "workspace/ledger_fixture.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace lumacrest::test {
namespace {

constexpr const char* kRatios[] = {"3:4", "9:16", "16:9", "4:3"};

// What the threads share: the entries dispatched so far and the highest revision any of them saw
// per card.
class SharedLedger {
public:
    void add(const AppendedBatch& batch) {
        std::lock_guard lock(m_mutex);
        for (const auto& e : batch.entries) {
            m_entries.push_back(e);
            note_locked(e.card);
        }
    }
    // Returns a copy, so the caller can use it after the lock is released. Entries are never
    // removed, so a picked card may have been deleted since, and its state may be out of date;
    // callers rely on its ids and not on its status.
    std::optional<LedgerEntry> pick(std::mt19937& random) {
        std::lock_guard lock(m_mutex);
        if (m_entries.empty()) return std::nullopt;
        return m_entries[std::uniform_int_distribution<std::size_t>(0, m_entries.size() - 1)(random)];
    }
    // Accepts an empty optional because a job write can succeed without returning a card.
    void note(const std::optional<ResultCard>& card) {
        if (!card) return;
        std::lock_guard lock(m_mutex);
        note_locked(*card);
    }
    std::map<std::string, std::int64_t> highest_revisions() {
        std::lock_guard lock(m_mutex);
        return m_highest;
    }

private:
    // The caller must hold m_mutex. The mutex is not recursive, so locking it again here would
    // deadlock. A card seen for the first time starts from 0.
    void note_locked(const ResultCard& card) {
        auto& highest = m_highest[card.id];
        highest = std::max(highest, card.revision);
    }
    std::mutex m_mutex;
    std::vector<LedgerEntry> m_entries;
    std::map<std::string, std::int64_t> m_highest;
};

class LedgerConcurrency : public LedgerTest {
protected:
    // Counts failures that no interleaving explains.
    template <typename T>
    void expect_ok_or(const Result<T>& result, std::initializer_list<ErrorKind> allowed = {}) {
        // Passes a success or an error of an allowed kind; with no kinds given, any error counts.
        // Failures are collected under a lock and compared once in the test's own thread, after
        // the others have ended.
        if (result || std::ranges::find(allowed, result.error().kind()) != allowed.end()) return;
        std::lock_guard lock(m_failures_mutex);
        m_failures.push_back(result.error().debug_string());
    }
    void note_failure(std::string text) {
        std::lock_guard lock(m_failures_mutex);
        m_failures.push_back(std::move(text));
    }

    std::mutex m_failures_mutex;
    std::vector<std::string> m_failures;
};

TEST_F(LedgerConcurrency, ConcurrentWritersKeepTheLedgerWhole) {
    auto other = store->create_project("另一个");
    ASSERT_OK(other);
    std::vector<GeneratorCard> generators{generator, make_generator(80.0, 2000.0)};
    const std::string first_project = project;
    // Switches the fixture's project for the next two generators, so that the ledger spans two
    // projects, and then switches back. The layout saver later saves under the first one.
    project = other->project.id;
    generators.push_back(make_generator(80.0, 80.0));
    generators.push_back(make_generator(80.0, 2000.0, "portrait_swap_v1"));
    project = first_project;

    // Work for the other threads from the start; the appenders add more while they run.
    SharedLedger ledger;
    for (const auto& card : generators)
        for (int i = 0; i < 2; ++i) ledger.add(append_for(card.id, {"3:4", "9:16"}));
    std::vector<std::thread> threads;
    // The body is copied into the thread, but what it captured by reference belongs to this test,
    // so the threads must be joined before those locals go away. Fixed seeds repeat each thread's
    // random numbers, not the interleaving between threads.
    const auto spawn = [&](int seed, auto body) {
        threads.emplace_back([seed, body] {
            std::mt19937 random(static_cast<std::uint32_t>(seed));
            body(random);
        });
    };

    for (int t = 0; t < 2; ++t)
        spawn(t, [&](std::mt19937& random) {
            for (int i = 0; i < 20; ++i) {
                const auto& card = generators[random() % generators.size()];
                std::vector<std::string> ratios;
                // Takes one to three ratios, and the same ratio may come up twice in a batch.
                for (std::uint32_t n = 1 + random() % 3; n > 0; --n) ratios.push_back(kRatios[random() % 4]);
                const auto appended = store->append_generation_batch(dispatch_of(card.id, ratios));
                expect_ok_or(appended);
                if (appended) ledger.add(*appended);
            }
        });
    // The claimer, the deleter, the layout saver and the observer go on while jobs are written.
    std::atomic<int> runners_left{3};
    const auto runners_active = [&] { return runners_left.load() > 0; };
    for (int t = 0; t < 3; ++t)
        spawn(10 + t, [&](std::mt19937& random) {
            for (int i = 0; i < 50; ++i) {
                const auto entry = ledger.pick(random);
                if (!entry) continue;
                const auto job = store->get_job_record(entry->job.id);
                expect_ok_or(job);
                if (!job || !*job) continue;
                // The attempt is read in one call and used in the next, so a claim may raise it in
                // between. A write with the outdated attempt must still return success, since no
                // error kind is allowed for it below.
                const std::int64_t attempt = (*job)->attempt_seq;
                // Three of the six values report a failure, which keeps supplying the claimer with
                // failed cards to retry.
                switch (random() % 6) {
                case 0: {
                    const auto card = store->record_job_progress(entry->job.id, attempt, "uploading", std::nullopt);
                    expect_ok_or(card);
                    if (card) ledger.note(*card);
                    break;
                }
                case 1: {
                    const auto card =
                        store->record_job_progress(entry->job.id, attempt, "generating", "task_" + entry->job.id);
                    expect_ok_or(card);
                    if (card) ledger.note(*card);
                    break;
                }
                case 2:
                case 3:
                case 4: {
                    const char* code = random() % 2 ? "NETWORK_RETRYABLE" : "TASK_FAILED";
                    const auto card = store->record_job_failed(entry->job.id, attempt, code, "失败");
                    expect_ok_or(card);
                    if (card) ledger.note(*card);
                    break;
                }
                default: {
                    const auto done =
                        store->record_job_succeeded(entry->job.id, attempt, "/covers/x.png", std::nullopt);
                    expect_ok_or(done);
                    if (done && *done) ledger.note((*done)->card);
                }
                }
            }
            --runners_left;
        });
    spawn(20, [&](std::mt19937& random) {
        while (runners_active()) {
            // About one pass in eight sweeps the recoverable jobs together; the others try to
            // claim a single card. Both ways may reach for the same job at once.
            if (random() % 8 == 0) {
                const auto claimed = store->claim_recoverable_network_jobs(random() % 2 == 0);
                expect_ok_or(claimed);
                if (claimed)
                    for (const auto& c : *claimed) ledger.note(c.card);
                continue;
            }
            const auto entry = ledger.pick(random);
            if (!entry) continue;
            // A card that is not failed, or was deleted, is refused: both are expected here.
            const auto claim = store->claim_retry_attempt(entry->card.id);
            expect_ok_or(claim, {ErrorKind::Validation, ErrorKind::NotFound});
            // The claim is a variant, and each alternative carries a card whose revision gets
            // noted.
            if (claim) std::visit([&](const auto& c) { ledger.note(c.card); }, *claim);
        }
    });
    spawn(30, [&](std::mt19937& random) {
        // At most 15 deletions, spaced 10 ms apart, against 16 cards that exist before the threads
        // start, so cards are left to work on. The same card may be picked twice, and the second
        // delete must succeed too.
        for (int i = 0; i < 15 && runners_active(); ++i) {
            if (const auto entry = ledger.pick(random)) expect_ok_or(store->delete_result_card(entry->card.id));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    spawn(40, [&](std::mt19937& random) {
        while (runners_active()) {
            // The picks come from both projects and may include deleted or repeated cards. The
            // save must accept such patches without an error.
            std::vector<NodePositionPatch> patches;
            for (int n = 0; n < 3; ++n)
                if (const auto entry = ledger.pick(random))
                    patches.push_back({entry->card.id, "result", double(random() % 3000), double(random() % 3000)});
            patches.push_back({generators[0].id, "generator", 80, double(random() % 500)});
            expect_ok_or(store->save_canvas_layout(project, CanvasViewport{1, 2, 0.5}, patches));
        }
    });
    spawn(50, [&](std::mt19937& random) {
        // Compares with this thread's own earlier reads, which are strictly ordered. The shared
        // maximum would not do: another thread may note a newer revision between this read and the
        // comparison, and a correct store would look as if it had gone back.
        std::map<std::string, std::int64_t> last_seen;
        while (runners_active()) {
            const auto entry = ledger.pick(random);
            if (!entry) continue;
            const auto card = store->get_result_card(entry->card.id);
            expect_ok_or(card, {ErrorKind::NotFound});
            if (!card) continue;
            auto& last = last_seen[card->id];
            if (card->revision < last)
                note_failure(card->id + " went from revision " + std::to_string(last) + " to " +
                             std::to_string(card->revision));
            last = card->revision;
            ledger.note(*card);
        }
    });
    // From here on a single thread is left, so the failures can be read without the lock and the
    // database no longer changes.
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(m_failures, std::vector<std::string>{});
    EXPECT_EQ(query_text(*store, "PRAGMA integrity_check"), "ok");
    for (const auto& [card_id, highest] : ledger.highest_revisions()) {
        if (query_int(*store, "SELECT COUNT(*) FROM result_cards WHERE id = ?1", card_id) == 0) continue;
        SCOPED_TRACE(card_id);
        // The stored revision may be higher than the noted one, because not every write reports
        // its card to the ledger. A lower one would mean that an update was lost.
        EXPECT_GE(query_int(*store, "SELECT revision FROM result_cards WHERE id = ?1", card_id), highest);
    }
    // IS NOT treats two NULLs as equal and NULL against a value as different. With != such a
    // difference would give NULL and the row would not be counted.
    EXPECT_EQ(query_int(*store,
                        "SELECT COUNT(*) FROM result_cards r JOIN generation_jobs j ON j.id = r.job_id "
                        "WHERE r.attempt_seq != j.attempt_seq OR r.status != j.status OR r.task_id IS NOT j.task_id "
                        "OR r.error_code IS NOT j.error_code OR r.history_cover_id IS NOT j.history_cover_id"),
              0);
    // The join above skips cards that have no job at all, so those are looked for separately.
    EXPECT_EQ(query_int(*store,
                        "SELECT COUNT(*) FROM result_cards r WHERE NOT EXISTS "
                        "(SELECT 1 FROM generation_jobs j WHERE j.id = r.job_id)"),
              0);
    EXPECT_EQ(query_int(*store,
                        "SELECT COUNT(*) FROM (SELECT 1 FROM generation_batches "
                        "GROUP BY generator_card_id, batch_index HAVING COUNT(*) > 1)"),
              0);
    // Four generators times two batches at the start make 8, and two appenders times 20 rounds
    // make 40. Deleting result cards must not remove their batches, or the total would fall short
    // of 48.
    EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM generation_batches"), 48);
    // The claims this test is about did happen, in among the writes.
    EXPECT_GT(query_int(*store, "SELECT COUNT(*) FROM generation_jobs WHERE attempt_seq > 1"), 0);
}

}  // namespace
}  // namespace lumacrest::test
