/*
 * Checks how the store lists, filters and deletes history covers, and what a delete does to the
 * result cards that show them. Covers and cards are inserted by SQL, with real files on disk where
 * needed, and the store's answers are then compared with rows and files. A delete touches three
 * things, the file, the cover row and the cards, and the tests fix how they may differ after a
 * failure. The last fixture forks a child without root's rights, collects its answers through a
 * pipe and opens the store again for the checks.
 */
#include "support/store_fixture.h"
#include "util/files.h"

#include <gmock/gmock.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

namespace lumacrest::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Supplies one project, one generator card and one batch under fixed ids, and the helpers that add
// covers and result cards to them.
class HistoryGallery : public StoreTest {
protected:
    // The rows a result card must name.
    void SetUp() override {
        StoreTest::SetUp();
        // The inserts go from parent to child: the generator card names the project, and the batch
        // names both.
        run_sql(*store, "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('proj_a', '项目A', 1, 1)");
        run_sql(*store,
                "INSERT INTO generator_cards (id, project_id, workflow_id, pos_x, pos_y, params_json, created_at, "
                "updated_at) VALUES ('gen', 'proj_a', 'w', 0, 0, '{}', 1, 1)");
        run_sql(*store,
                "INSERT INTO generation_batches (id, project_id, generator_card_id, workflow_id, batch_index, "
                "quality_tier, bound_model, prompt_snapshot, params_snapshot_json, created_at) "
                "VALUES ('batch', 'proj_a', 'gen', 'w', 1, '2K', 'm', 'p', '{}', 1)");
    }

    // A cover as the ledger writes it; its file is made when `with_file`.
    HistoryCover add_cover(const std::string& id, std::int64_t created_at, const std::string& ratio = "3:4",
                           const std::string& title = "标题", const std::string& project_id = "proj_a",
                           const std::string& project_name = "项目A", bool with_file = true) {
        // The fields are given by position, so this list has to follow the member order of
        // HistoryCover. The path is derived from the id, which gives each cover its own file.
        HistoryCover cover{id,           project_id, project_name, "viral_cover_recreate_v1",
                           ratio,        "2K",       title,        path_to_text(root() / "covers" / (id + ".png")),
                           std::nullopt, created_at};
        // The stream creates the file but not its folder, so the covers folder must already exist
        // under the root. The temporary closes at the end of the statement, and the file is
        // complete before the store sees it.
        if (with_file) std::ofstream(cover.local_file_path) << "png";
        insert_cover(cover);
        return cover;
    }
    // Stores a cover exactly as given and makes no file, so a test can vary single fields or reuse
    // another cover's path.
    void insert_cover(const HistoryCover& c) {
        run_sql(
            *store,
            "INSERT INTO history_covers (id, project_id_snapshot, project_name_snapshot, workflow_id, aspect_ratio, "
            "quality_tier, title_snapshot, local_file_path, export_warning, created_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
            c.id, c.project_id_snapshot, c.project_name_snapshot, c.workflow_id, c.aspect_ratio, c.quality_tier,
            c.title_snapshot, c.local_file_path, c.export_warning, c.created_at);
    }
    // A result card of that batch that shows a cover.
    void add_result_card(const std::string& id, const std::optional<std::string>& history_id,
                         const std::optional<std::string>& file, std::int64_t revision = 3) {
        // Every card gets updated_at 7 and, unless told otherwise, revision 3. Tests rely on both:
        // a clearing shows as revision + 1, while updated_at has to stay 7.
        run_sql(*store,
                "INSERT INTO result_cards (id, job_id, project_id, batch_id, generator_card_id, aspect_ratio, pos_x, "
                "pos_y, revision, status, history_cover_id, local_file_path, created_at, updated_at) "
                "VALUES (?1, 'job', 'proj_a', 'batch', 'gen', '3:4', 0, 0, ?2, 'succeeded', ?3, ?4, 5, 7)",
                id, revision, history_id, file);
    }
    // The columns a delete might touch, gathered so that one comparison also catches a change to a
    // column that should have stayed.
    struct CardState {
        std::int64_t revision;
        std::string history_cover_id;
        std::string file;  // "NULL" when cleared
        std::string status;
        std::int64_t updated_at;
        bool operator==(const CardState&) const = default;
        // GoogleTest finds this by argument-dependent lookup and prints the fields instead of raw
        // bytes when a comparison fails.
        friend void PrintTo(const CardState& s, std::ostream* out) {
            *out << "revision " << s.revision << ", cover " << s.history_cover_id << ", file " << s.file << ", "
                 << s.status << ", updated " << s.updated_at;
        }
    };
    // Only the file column is guarded against NULL. Use this for cards that name a cover; the test
    // with a card without one reads just its revision.
    CardState card_state(const std::string& id) {
        return {query_int(*store, "SELECT revision FROM result_cards WHERE id = ?1", id),
                query_text(*store, "SELECT history_cover_id FROM result_cards WHERE id = ?1", id),
                query_text(*store, "SELECT COALESCE(local_file_path, 'NULL') FROM result_cards WHERE id = ?1", id),
                query_text(*store, "SELECT status FROM result_cards WHERE id = ?1", id),
                query_int(*store, "SELECT updated_at FROM result_cards WHERE id = ?1", id)};
    }

    // Answers the ids in the order the store gave them. A failed listing is recorded and then
    // answered as an empty list, since a function with a return value can't use ASSERT.
    std::vector<std::string> listed(std::optional<std::string_view> ratio, std::optional<std::string_view> project,
                                    std::optional<std::string_view> search) {
        const auto covers = store->list_history_covers(ratio, project, search);
        EXPECT_TRUE(covers.has_value()) << covers.error().debug_string();
        std::vector<std::string> ids;
        for (const auto& c : covers.value_or(std::vector<HistoryCover>{})) ids.push_back(c.id);
        return ids;
    }
    std::int64_t cover_count() { return query_int(*store, "SELECT COUNT(*) FROM history_covers"); }
};

// ---- Listing ------------------------------------------------------------------------------------

TEST_F(HistoryGallery, ListsEveryStoredFieldNewestFirst) {
    // The covers are stored in the order 100, 300, 200, so neither the insertion order nor its
    // reverse matches the expected 300, 200, 100.
    auto old = add_cover("hist_old", 100, "9:16", "旧的", "proj_b", "项目B");
    auto warned = old;
    warned.id = "hist_warned";
    warned.created_at = 300;
    warned.quality_tier = "4K";
    warned.export_warning = "自动导出失败：磁盘已满";
    // The copy is inserted directly because it shares the first cover's file. It is the one cover
    // with an export warning, so both a present and an absent warning are read back.
    insert_cover(warned);
    const auto middle = add_cover("hist_middle", 200);
    const auto covers = store->list_history_covers(std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(covers.has_value()) << covers.error().debug_string();
    EXPECT_THAT(*covers, ElementsAre(warned, middle, old));
}

// As ORDER BY created_at DESC answers them: covers of the same second in the order they were
// stored, whatever their ids, before and after a filter.
TEST_F(HistoryGallery, CoversOfTheSameSecondKeepTheirStoredOrder) {
    // The ids run c, a, b within second 5, so sorting by id would be noticed. The filtered listing
    // drops hist_a for its ratio and must keep c before b.
    add_cover("hist_c", 5, "3:4", "同一秒");
    add_cover("hist_a", 5, "9:16", "同一秒");
    add_cover("hist_new", 9);
    add_cover("hist_b", 5, "3:4", "同一秒");
    add_cover("hist_old", 1);
    EXPECT_THAT(listed(std::nullopt, std::nullopt, std::nullopt),
                ElementsAre("hist_new", "hist_c", "hist_a", "hist_b", "hist_old"));
    EXPECT_THAT(listed("3:4", std::nullopt, "同一秒"), ElementsAre("hist_c", "hist_b"));
}

TEST_F(HistoryGallery, FiltersThatAreNoFilterAnswerEveryCover) {
    add_cover("hist_1", 1, "3:4");
    add_cover("hist_2", 2, "9:16", "Other", "proj_b");
    add_cover("hist_3", 3, "16:9");
    struct Case {
        std::string name;
        std::optional<std::string_view> ratio, project, search;
    };
    // Blanks are trimmed before a filter is judged, including the ideographic space U+3000. The
    // word all lifts the ratio and project filters only, so the cases that use it leave the search
    // absent.
    const std::vector<Case> cases = {
        {"absent", std::nullopt, std::nullopt, std::nullopt},
        {"empty", "", "", ""},
        {"white space only", " \t\u3000", "\n ", " \u3000 "},
        {"all for ratio and project", "all", "all", std::nullopt},
        {"all with blanks around", "  all ", "\tall", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(listed(c.ratio, c.project, c.search), ElementsAre("hist_3", "hist_2", "hist_1"));
    }
}

TEST_F(HistoryGallery, Filters) {
    // The timestamps rise with each insert, so an expected list with several ids names them in
    // reverse of the order below.
    add_cover("hist_ratio34", 10, "3:4", "爆款封面", "proj_a", "项目A");
    add_cover("hist_ratio916", 11, "9:16", "iPhone 16 PRO 评测", "proj_a", "项目A");
    add_cover("hist_gone_project", 12, "3:4", "旧工程的封面", "proj_deleted", "已删除的工程");
    add_cover("hist_all_title", 13, "16:9", "All Hands", "proj_b", "合集 Weekly");
    add_cover("hist_greek", 14, "4:3", "ΟΔΟΣ", "proj_b", "ΣΕΙΡΑ");
    add_cover("hist_cyrillic", 15, "4:3", "ПРИВЕТ", "proj_b", "Мир");
    add_cover("hist_sharp_s", 16, "4:3", "GROẞE STRAẞE", "proj_b", "de");
    add_cover("hist_dotted", 17, "4:3", "İSTANBUL", "proj_c", "tr");
    add_cover("hist_plain_i", 18, "4:3", "ISTANBUL", "proj_c", "tr");
    // Title and project name are searched as one text, here "xa bx". Joined without the space it
    // would be "xabx" and would wrongly match the query xab.
    add_cover("hist_join", 19, "4:3", "xa", "proj_c", "bx");

    struct Case {
        std::string name;
        std::optional<std::string_view> ratio, project, search;
        std::vector<std::string> expected;
    };
    // Ratio and project are trimmed and then compared exactly, so only a lower-case all lifts
    // them. The search ignores case beyond ASCII. For the Greek title, lowering each letter alone
    // would end the first word in σ and miss the ς of the query, so the position in the word
    // matters. The capital ẞ has to match ß, and İ becomes an i followed by the combining dot
    // U+0307.
    const std::vector<Case> cases = {
        {"ratio", "3:4", std::nullopt, std::nullopt, {"hist_gone_project", "hist_ratio34"}},
        {"ratio with blanks around", " 3:4\u3000", std::nullopt, std::nullopt, {"hist_gone_project", "hist_ratio34"}},
        {"ALL is compared literally", "ALL", std::nullopt, std::nullopt, {}},
        {"All is compared literally", "All", std::nullopt, std::nullopt, {}},
        {"ratio is case-sensitive and exact", "16:9 ", "proj_b", std::nullopt, {"hist_all_title"}},
        {"project", std::nullopt, "proj_a", std::nullopt, {"hist_ratio916", "hist_ratio34"}},
        {"project that was deleted", std::nullopt, " proj_deleted ", std::nullopt, {"hist_gone_project"}},
        {"ratio and project together", "9:16", "proj_a", std::nullopt, {"hist_ratio916"}},
        {"ratio and project that never meet", "9:16", "proj_b", std::nullopt, {}},
        {"Chinese search", std::nullopt, std::nullopt, "封面", {"hist_gone_project", "hist_ratio34"}},
        {"Chinese search in the project name", std::nullopt, std::nullopt, "已删除", {"hist_gone_project"}},
        {"capital query, mixed title", std::nullopt, std::nullopt, "IPHONE 16 pro", {"hist_ratio916"}},
        {"lower-case query, capital title", std::nullopt, std::nullopt, "all hands", {"hist_all_title"}},
        {"all is a real search", std::nullopt, std::nullopt, "all", {"hist_all_title"}},
        {"query trimmed", std::nullopt, std::nullopt, "\u3000 weekly \t", {"hist_all_title"}},
        {"query across title and project name", std::nullopt, std::nullopt, "hands 合集", {"hist_all_title"}},
        {"the join is one space", std::nullopt, std::nullopt, "xab", {}},
        {"the join with its space", std::nullopt, std::nullopt, "xa bx", {"hist_join"}},
        {"Greek final sigma", std::nullopt, std::nullopt, "οδος σ", {"hist_greek"}},
        {"Greek query in capitals", std::nullopt, std::nullopt, "ΟΔΟΣ ΣΕΙΡΑ", {"hist_greek"}},
        {"Cyrillic", std::nullopt, std::nullopt, "привет мир", {"hist_cyrillic"}},
        {"capital sharp s", std::nullopt, std::nullopt, "große straße", {"hist_sharp_s"}},
        {"dotted capital I keeps its dot", std::nullopt, std::nullopt, "i\u0307stanbul", {"hist_dotted"}},
        // The combining dot of the other one sits between its i and s.
        {"plain capital I is a dotted i", std::nullopt, std::nullopt, "istanbul", {"hist_plain_i"}},
        {"search within a project", std::nullopt, "proj_c", "TR", {"hist_plain_i", "hist_dotted"}},
        {"search within a ratio", "3:4", std::nullopt, "项目", {"hist_ratio34"}},
        {"no match", std::nullopt, std::nullopt, "不存在的词", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(listed(c.ratio, c.project, c.search), ElementsAreArray(c.expected));
    }
    // Filtering only reads: all ten covers are still stored.
    EXPECT_EQ(cover_count(), 10);
}

TEST_F(HistoryGallery, StoredValueOfTheWrongTypeFailsTheListing) {
    add_cover("hist_ok", 1);
    // SQLite keeps a blob as a blob even in a text column, so this title can't be read as text.
    // The search would match the other cover, but the listing must fail and name the column
    // instead of quietly leaving the bad row out.
    run_sql(*store,
            "INSERT INTO history_covers (id, project_id_snapshot, project_name_snapshot, workflow_id, aspect_ratio, "
            "quality_tier, title_snapshot, local_file_path, created_at) "
            "VALUES ('hist_blob', 'p', 'n', 'w', '3:4', '2K', x'00ff', '/f.png', 2)");
    const auto covers = store->list_history_covers(std::nullopt, std::nullopt, "标题");
    ASSERT_FALSE(covers.has_value());
    EXPECT_EQ(covers.error().kind(), ErrorKind::Storage);
    EXPECT_THAT(covers.error().message(), ::testing::HasSubstr("title_snapshot"));
}

// ---- Deleting -----------------------------------------------------------------------------------

TEST_F(HistoryGallery, DeleteRemovesTheFileAndClearsEveryCardThatShowedIt) {
    const auto cover = add_cover("hist_shown", 1);
    const auto other = add_cover("hist_other", 2);
    // Different starting revisions show that each card is raised by one from its own value, 3 to 4
    // and 8 to 9, not set to a common number.
    add_result_card("res_first", cover.id, cover.local_file_path, 3);
    add_result_card("res_second", cover.id, cover.local_file_path, 8);
    add_result_card("res_unrelated", other.id, other.local_file_path, 4);
    // A card without any cover must not be caught by the delete either; its revision stays 1.
    add_result_card("res_pending", std::nullopt, std::nullopt, 1);

    const auto cleared = store->delete_history_cover(cover.id);
    ASSERT_TRUE(cleared.has_value()) << cleared.error().debug_string();
    EXPECT_THAT(*cleared, ElementsAre("res_first", "res_second"));
    EXPECT_FALSE(fs::exists(cover.local_file_path));
    EXPECT_THAT(listed(std::nullopt, std::nullopt, std::nullopt), ElementsAre("hist_other"));
    // The card keeps the id of the deleted cover and its status, and loses only the file path.
    // That id therefore names a row that no longer exists.
    EXPECT_EQ(card_state("res_first"), (CardState{4, cover.id, "NULL", "succeeded", 7}));
    EXPECT_EQ(card_state("res_second"), (CardState{9, cover.id, "NULL", "succeeded", 7}));
    EXPECT_EQ(card_state("res_unrelated"), (CardState{4, other.id, other.local_file_path, "succeeded", 7}));
    EXPECT_EQ(query_int(*store, "SELECT revision FROM result_cards WHERE id = 'res_pending'"), 1);
    EXPECT_TRUE(fs::exists(other.local_file_path));
}

TEST_F(HistoryGallery, DeleteOfAFileRemovedByHandStillClearsTheCards) {
    const auto cover = add_cover("hist_gone", 1, "3:4", "t", "proj_a", "n", /*with_file=*/false);
    add_result_card("res_1", cover.id, cover.local_file_path);
    // A missing file counts as already removed, so the row and the cards are still cleaned up.
    // Treating it as an error would leave a cover that could never be deleted.
    const auto cleared = store->delete_history_cover(cover.id);
    ASSERT_TRUE(cleared.has_value()) << cleared.error().debug_string();
    EXPECT_THAT(*cleared, ElementsAre("res_1"));
    EXPECT_EQ(cover_count(), 0);
    EXPECT_EQ(card_state("res_1").file, "NULL");
}

TEST_F(HistoryGallery, DeleteOfAnUnknownIdChangesNothing) {
    const auto cover = add_cover("hist_kept", 1);
    add_result_card("res_1", cover.id, cover.local_file_path);
    // An unknown id is a success with no cleared cards, the same answer as for a cover that no
    // card shows.
    const auto cleared = store->delete_history_cover("hist_missing");
    ASSERT_TRUE(cleared.has_value()) << cleared.error().debug_string();
    EXPECT_THAT(*cleared, IsEmpty());
    EXPECT_EQ(cover_count(), 1);
    EXPECT_TRUE(fs::exists(cover.local_file_path));
    EXPECT_EQ(card_state("res_1"), (CardState{3, cover.id, cover.local_file_path, "succeeded", 7}));
}

// The cover row and the cards change together or not at all; the file is gone by then, so a
// later delete of the same cover skips it and completes.
TEST_F(HistoryGallery, FailedTransactionChangesNoRowAndALaterDeleteCompletes) {
    const auto cover = add_cover("hist_1", 1);
    add_result_card("res_1", cover.id, cover.local_file_path);
    // The trigger blocks only the removal of the cover row, a step that comes after the file has
    // been removed.
    run_sql(*store, "CREATE TRIGGER refuse BEFORE DELETE ON history_covers BEGIN SELECT RAISE(ABORT, 'kept'); END");
    EXPECT_EQ(store->delete_history_cover(cover.id),
              Result<std::vector<std::string>>(fail(StudioError::storage("kept"))));
    EXPECT_EQ(cover_count(), 1);
    EXPECT_EQ(card_state("res_1"), (CardState{3, cover.id, cover.local_file_path, "succeeded", 7}));
    EXPECT_FALSE(fs::exists(cover.local_file_path));

    run_sql(*store, "DROP TRIGGER refuse");
    const auto cleared = store->delete_history_cover(cover.id);
    ASSERT_TRUE(cleared.has_value()) << cleared.error().debug_string();
    EXPECT_THAT(*cleared, ElementsAre("res_1"));
    EXPECT_EQ(cover_count(), 0);
    // Revision 4 is one step up from 3, so the failed attempt left no increment behind.
    EXPECT_EQ(card_state("res_1").revision, 4);
}

// A cover file the studio may not remove, or may not even look for, keeps the cover and its cards
// as they are. The deletes run in a child process as an unprivileged user, since permissions do
// not bind root; the child opens the store itself, so the parent closes its own first.
class UndeletableCoverFile : public HistoryGallery {
protected:
    // Used as both user and group id. The calls take plain numbers, so no account of that name has
    // to exist.
    static constexpr uid_t kNobody = 65534;

    // Runs the delete of each id in one child process and answers its results as texts:
    // "ok <ids>" or the error's message.
    std::vector<std::string> delete_as_unprivileged_user(const std::vector<std::string>& ids) {
        // An SQLite connection must not be carried across a fork, so nothing may use the store
        // from here until it is opened again below.
        store.reset();
        // Only root can give files away, and only then is it needed. Under an ordinary user the
        // child keeps that user, and the folder permissions already bind it.
        if (geteuid() == 0) hand_root_to_nobody();
        int pipe_fds[2];
        // On this path the store stays closed. The empty answer fails the caller's check of the
        // result count, which stops the test before it touches the store.
        if (::pipe(pipe_fds) != 0) {
            ADD_FAILURE() << std::strerror(errno);
            return {};
        }
        const pid_t pid = ::fork();
        // The child must leave through _exit on every path. Returning would run the rest of the
        // test a second time in a copy of the process.
        if (pid == 0) {
            ::close(pipe_fds[0]);
            // The group goes first, because after setuid the process no longer has the right to
            // change it. Exit code 3 marks a failed change of user, so the deletes never run as
            // root by mistake.
            if (geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) _exit(3);
            // Opened after the change of user, so every file access of the store is made with the
            // reduced rights.
            auto opened = WorkspaceStore::open(root());
            std::string report;
            if (!opened) {
                // One line stands for all the ids here, so the caller's check of the result count
                // fails.
                report = "open failed: " + opened.error().message() + "\n";
            } else {
                for (const auto& id : ids) {
                    const auto deleted = (*opened)->delete_history_cover(id);
                    if (!deleted) {
                        report += deleted.error().message() + "\n";
                        // A refused delete does not end the loop; the later ids are still tried on
                        // the same open store.
                        continue;
                    }
                    report += "ok";
                    for (const auto& card : *deleted) report += " " + card;
                    report += "\n";
                }
            }
            // The report is sent in a single write, and a short one ends in exit code 4, so a
            // cut-off report is not taken for a complete one.
            const bool written =
                ::write(pipe_fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
            _exit(written ? 0 : 4);
        }
        ::close(pipe_fds[1]);
        std::string report;
        char buffer[4096];
        // Reading ends when every write end is closed, which is why the parent closed its own copy
        // first. The pipe is drained before the wait, so a child with a long report can't block on
        // a full pipe while the parent waits for it.
        for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
        ::close(pipe_fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A nonzero code tells where the child stopped: 3 for the change of user, 4 for the
        // report.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
        // Open again, so the checks see the files whatever user runs the tests.
        for (const auto& dir : m_kept_for_root) fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);

        // The checks that follow query the database through this fresh connection and so see what
        // the child committed.
        auto reopened = WorkspaceStore::open(root());
        EXPECT_TRUE(reopened.has_value()) << reopened.error().debug_string();
        if (reopened) store = std::move(*reopened);
        std::vector<std::string> results;
        // Each result ends in a line break: "ok a\nfailed\n" gives "ok a" from 0 to 4, then starts
        // again at 5. A message with a line break inside would count as two results.
        for (std::size_t at = 0, end; (end = report.find('\n', at)) != std::string::npos; at = end + 1)
            results.push_back(report.substr(at, end - at));
        return results;
    }

    // Everything in the data root belongs to the unprivileged user, except folders the test
    // keeps for root. The temporary folder above it may be passed through.
    void hand_root_to_nobody() {
        // Replaces the permissions of the temporary folder: its owner keeps full access, others
        // may only pass through to the root folder and can't list it.
        fs::permissions(m_dir.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
        chown_to_nobody(root());
        for (const auto& entry : fs::recursive_directory_iterator(root())) {
            // Skips a kept folder and the entries directly in it. Anything deeper would be handed
            // over, so a kept folder should hold only plain files.
            if (!m_kept_for_root.contains(entry.path()) && !m_kept_for_root.contains(entry.path().parent_path()))
                chown_to_nobody(entry.path());
        }
    }
    static void chown_to_nobody(const fs::path& path) {
        // lchown changes a symbolic link itself and not its target, so nothing outside the data
        // root changes owner.
        EXPECT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0) << path << ": " << std::strerror(errno);
    }

    // A folder of root's, with the given permissions, holding one cover file.
    HistoryCover add_cover_in_folder(const std::string& id, const std::string& folder, fs::perms perms) {
        const fs::path dir = root() / folder;
        fs::create_directories(dir);
        HistoryCover cover{id,           "proj_a", "项目A", "w", "3:4", "2K", "t", path_to_text(dir / (id + ".png")),
                           std::nullopt, 1};
        // The file is written before the permissions are set, since without root's rights a closed
        // folder would refuse it.
        std::ofstream(cover.local_file_path) << "png";
        insert_cover(cover);
        fs::permissions(dir, perms);
        // Registered so that the folder stays with root during the handover and is opened again
        // after the child has ended.
        m_kept_for_root.insert(dir);
        return cover;
    }

    // Matched by path text, not by looking at the disk, so entries must be built from root() in
    // the same way as the directory walk spells them.
    std::set<fs::path> m_kept_for_root;
};

TEST_F(UndeletableCoverFile, LeavesCoverAndCardsUnchanged) {
    using fs::perms;
    // Closed to their owner too, so the cases hold when the tests do not run as root.
    const perms read_only = perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                            perms::others_read | perms::others_exec;
    const perms closed = perms::none;
    // Removing a file needs write permission on its folder, not on the file, so a folder that can
    // only be read and searched is enough to prevent it.
    const auto protected_file = add_cover_in_folder("hist_protected", "protected", read_only);
    // Without search permission the child can't tell whether the file exists. That must be
    // reported as an error and not taken for a file already gone, which would clear the cards.
    const auto hidden_file = add_cover_in_folder("hist_hidden", "hidden", closed);
    // A folder in place of the file cannot be removed as a file by anyone.
    const auto folder = add_cover("hist_folder", 1, "3:4", "t", "proj_a", "n", /*with_file=*/false);
    // The inner folder keeps the outer one from being empty, so a remove call that also accepts
    // empty folders can't succeed either.
    fs::create_directories(fs::path(folder.local_file_path) / "inside");
    // The one that can go, to show the child could delete at all.
    const auto removable = add_cover("hist_removable", 1);
    for (const auto& c : {protected_file, hidden_file, folder, removable})
        add_result_card("res_" + c.id, c.id, c.local_file_path);

    // The removable cover comes last, so its success also shows that three refusals leave the
    // store usable.
    const auto results = delete_as_unprivileged_user({protected_file.id, hidden_file.id, folder.id, removable.id});
    struct Case {
        std::string name;
        HistoryCover cover;
        std::string expected;
    };
    // The store's own text is followed by the system's error text, so the expected endings depend
    // on the platform. "Is a directory" is Linux's answer to unlinking a folder.
    const std::string prefix = "无法清理本地图片文件（可能正被其他程序占用）：";
    const std::vector<Case> cases = {
        {"folder without write permission", protected_file, prefix + "Permission denied"},
        {"folder that may not be searched", hidden_file, prefix + "Permission denied"},
        {"a folder at the file's path", folder, prefix + "Is a directory"},
    };
    // An ASSERT, because the loop and the check after it index into the results.
    ASSERT_EQ(results.size(), 4u);
    // Cases and results are paired by position, so the cases must keep the order of the ids passed
    // to the child. The fourth result has no case and is checked after the loop.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(results[i], c.expected);
        EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM history_covers WHERE id = ?1", c.cover.id), 1);
        EXPECT_EQ(card_state("res_" + c.cover.id), (CardState{3, c.cover.id, c.cover.local_file_path, "succeeded", 7}));
        // This can look into the protected and hidden folders only because they were opened again
        // after the child ended.
        EXPECT_TRUE(fs::exists(c.cover.local_file_path));
    }
    EXPECT_EQ(results[3], "ok res_hist_removable");
    EXPECT_FALSE(fs::exists(removable.local_file_path));
    EXPECT_EQ(cover_count(), 3);
}

}  // namespace
}  // namespace lumacrest::test
