/*
 * Checks the library of portraits kept by the store: adding from bytes or a picked path, labels,
 * the single default, the limit of ten, and deletion with its files. Tests go through the store's
 * public calls, then compare the returned list, the rows and the number of files on disk, because
 * a row and its file must appear and vanish together. Two helpers change the database from outside
 * at a chosen moment, which makes the races between an add's first count and its insert
 * repeatable. Times are set by hand where order matters.
 */
#include "delivery/image_gate.h"
#include "support/image_fixtures.h"
#include "support/store_fixture.h"
#include "util/clock.h"
#include "util/files.h"
#include "util/json.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <latch>
#include <thread>
#include <unistd.h>

namespace lumacrest::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The early count and the check at insert answer with this same text, so tests tell the two apart
// by other means, such as bytes that would have been refused for another reason.
const std::string kLimitMessage = "常用出镜人像库最多保存 10 张照片，请先删除不常用的照片";

// A second connection to the store's database, for changes the store does not make itself.
class SideConnection {
public:
    explicit SideConnection(const fs::path& file) {
        if (sqlite3_open(file.c_str(), &m_db) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(m_db);
        // If the store's connection holds a lock, wait up to five seconds for it instead of
        // failing at once.
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~SideConnection() { sqlite3_close(m_db); }
    void exec(const std::string& sql) {
        // SQLite allocates the message and the caller must release it. It stays null on success,
        // and sqlite3_free accepts null.
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) ADD_FAILURE() << error;
        sqlite3_free(error);
    }

private:
    sqlite3* m_db = nullptr;
};

// Runs `action` once, on the store's own thread, as the next transaction on the store's
// connection begins: the moment between an add's first count and its insert.
class AtNextTransaction {
public:
    // The trace keeps a pointer to this object, so it must stay where it was built, and the store
    // must outlive it because the destructor uses the raw handle. The guard is a temporary and is
    // released at the end of the next line, leaving the store free to lock its connection for the
    // add.
    AtNextTransaction(WorkspaceStore& store, std::function<void()> action) : m_action(std::move(action)) {
        m_db = store.lock_conn()->conn().handle();
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &AtNextTransaction::on_statement, this);
    }
    ~AtNextTransaction() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    bool fired() const { return m_fired; }

private:
    // SQLite calls this as a statement starts to run, before BEGIN has taken any lock, so another
    // connection can still write. The action must use such a second connection and not the one
    // that is in the middle of this call.
    static int on_statement(unsigned, void* self_ptr, void*, void* sql) {
        auto* self = static_cast<AtNextTransaction*>(self_ptr);
        if (!self->m_fired && std::string_view(static_cast<const char*>(sql)).starts_with("BEGIN")) {
            // Set before the action runs, so that it happens once even if another BEGIN follows.
            self->m_fired = true;
            self->m_action();
        }
        return 0;
    }
    sqlite3* m_db = nullptr;
    std::function<void()> m_action;
    bool m_fired = false;
};

class Portraits : public StoreTest {
protected:
    // Source pictures get a folder apart from the library's own, so they do not count in
    // persona_files().
    fs::path picked(const std::string& name, const Bytes& bytes) const {
        const fs::path file = m_dir.path() / "picked" / name;
        fs::create_directories(file.parent_path());
        EXPECT_TRUE(write_file_bytes(file, bytes).has_value());
        return file;
    }

    // Uses a small valid picture so that a test can fill the library cheaply. On failure the check
    // is recorded and an empty photo returned, so later expectations may fail as a consequence.
    PersonaPhoto add(std::string_view label = "", bool make_default = false) {
        auto added = store->add_persona_from_bytes(label, make_png(32, 32), make_default);
        EXPECT_TRUE(added.has_value()) << added.error().debug_string();
        return added.value_or(PersonaPhoto{});
    }

    std::vector<PersonaPhoto> list() {
        auto listed = store->list_personas();
        EXPECT_TRUE(listed.has_value()) << listed.error().debug_string();
        return listed.value_or(std::vector<PersonaPhoto>{});
    }

    std::vector<std::string> listed_ids() {
        std::vector<std::string> ids;
        for (const auto& p : list()) ids.push_back(p.id);
        return ids;
    }

    // The guard is a temporary that lasts until the value has been read. The lock is gone on
    // return, so this can be mixed freely with store calls.
    std::int64_t query(const std::string& sql) { return store->lock_conn()->conn().query_int64(sql).value(); }

    // A failed ASSERT returns from this helper only, and the calling test carries on.
    void run_sql(const std::string& sql) { ASSERT_TRUE(store->lock_conn()->conn().exec(sql).has_value()) << sql; }

    // Creation times are whole seconds, so portraits added in quick succession may share one.
    // Tests that depend on newest-first order set distinct times with this.
    void set_created_at(const std::string& id, std::int64_t at) {
        run_sql("UPDATE personas SET created_at = " + std::to_string(at) + " WHERE id = '" + id + "'");
    }

    // Counts every entry in the folder, leftovers included, which is how tests notice a file
    // without a row. The iterator throws if the folder does not exist, so tests that add nothing
    // rely on it being there already.
    std::size_t persona_files() const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root() / "personas")) ++n;
        return n;
    }

    // A generator card whose stored parameters are exactly `params_json`.
    void add_card(const std::string& params_json) {
        auto guard = store->lock_conn();
        const auto& conn = guard->conn();
        // The card is attached to a project that is already in the store, since none is created
        // here.
        const std::string project = [&] {
            auto s = db::Statement::prepare(conn, "SELECT id FROM projects LIMIT 1").value();
            EXPECT_TRUE(s.step().value());
            return s.column_text(0);
        }();
        auto insert =
            db::Statement::prepare(
                conn,
                "INSERT INTO generator_cards (id, project_id, workflow_id, pos_x, pos_y, params_json, created_at, "
                "updated_at) VALUES (?1, ?2, 'viral_cover_recreate_v1', 0.0, 0.0, ?3, 0, 0)")
                .value();
        insert.bind_all("gen_" + std::to_string(m_cards++), project, params_json);
        ASSERT_TRUE(insert.run().has_value());
    }

    // Puts the path under personaImagePath, the key that decides whether deleting a portrait may
    // remove its file.
    static std::string persona_params(const std::string& path) {
        return json_dump(Json{{"personaImagePath", path}, {"mainTitle", "标题"}});
    }

    int m_cards = 0;
};

TEST_F(Portraits, FirstPickedPortraitBecomesDefaultAndIsNamedByItsStem) {
    const Bytes png = make_png(40, 30);
    // Taken before the add so that created_at can be bracketed between two clock readings without
    // fixing the clock.
    const std::int64_t before = now_epoch_sec();
    // The extension comes from the content, not from the name.
    auto first = store->add_persona_from_path(picked("小王 正脸.jpeg", png), std::nullopt, false);
    ASSERT_TRUE(first.has_value()) << first.error().debug_string();
    EXPECT_EQ(first->label, "小王 正脸");
    // The call passed false, but the first portrait in an empty library becomes the default
    // regardless. The second one below stays without the flag.
    EXPECT_TRUE(first->is_default);
    EXPECT_TRUE(first->id.starts_with("per_"));
    EXPECT_EQ(first->id.size(), 4u + 32u);
    EXPECT_EQ(first->local_file_path, path_to_text(root() / "personas" / (first->id + ".png")));
    EXPECT_EQ(read_file_bytes(first->local_file_path).value(), png);
    EXPECT_GE(first->created_at, before);
    EXPECT_LE(first->created_at, now_epoch_sec());

    auto second = store->add_persona_from_bytes("侧脸", make_jpeg(32, 32), false);
    ASSERT_TRUE(second.has_value());
    EXPECT_FALSE(second->is_default);
    EXPECT_TRUE(second->local_file_path.ends_with(".jpg"));
    EXPECT_EQ(list(), (std::vector<PersonaPhoto>{*first, *second}));
}

TEST_F(Portraits, Labels) {
    struct Case {
        std::string name;
        std::optional<std::string> label;
        std::string file_name;
        std::string expected;
    };
    // A given label wins, and a blank one is numbered and does not fall back to the file name.
    // Without a label the stem is used with only its last extension removed, so a.b.png gives a.b.
    // The trimming covers U+3000, the full-width blank. A stem that is not valid UTF-8 cannot be
    // stored as text and gets a fixed name.
    const std::vector<Case> cases = {
        {"given label trimmed", "  自定义 \u3000", "x.png", "自定义"},
        {"given label wins over the stem", "正脸", "stem.png", "正脸"},
        {"blank given label is numbered", " ", "stem.png", "出镜人像 1"},
        {"stem", std::nullopt, "a.b.png", "a.b"},
        {"stem without extension", std::nullopt, "portrait", "portrait"},
        {"stem trimmed", std::nullopt, " 阿杰 .webp", "阿杰"},
        {"blank stem is numbered", std::nullopt, "   .png", "出镜人像 1"},
        {"stem that is not UTF-8", std::nullopt, "\xff\xfe.png", "本人人像"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto added = store->add_persona_from_path(picked(c.file_name, make_png(16, 16)), c.label, false);
        ASSERT_TRUE(added.has_value()) << added.error().debug_string();
        EXPECT_EQ(added->label, c.expected);
        // Removing the portrait brings the count back to zero. Without this the numbered cases
        // would not get number 1, and the list could grow towards the limit.
        ASSERT_TRUE(store->delete_persona(added->id).has_value());
    }
}

TEST_F(Portraits, BlankLabelsCountThePortraitsBefore) {
    add("甲");
    add("乙");
    // The number is the current count plus one, named portraits included: two exist, so the first
    // blank label gets 3 and the next gets 4.
    EXPECT_EQ(add("").label, "出镜人像 3");
    EXPECT_EQ(add(" \t").label, "出镜人像 4");
}

TEST_F(Portraits, MakeDefaultClearsEveryOtherDefault) {
    add("a");
    add("b");
    // Two flags set behind the store's back must not survive either.
    run_sql("UPDATE personas SET is_default = 1");
    // The add has to clear the flag on both earlier rows, not just on the one it expects to find,
    // before its own row can be the single default.
    const auto c = add("c", true);
    EXPECT_TRUE(c.is_default);
    EXPECT_EQ(query("SELECT COUNT(*) FROM personas WHERE is_default != 0"), 1);
    EXPECT_EQ(list().front(), c);
}

TEST_F(Portraits, ListsDefaultFirstThenNewestFirst) {
    const auto a = add("a");
    const auto b = add("b");
    const auto c = add("c");
    set_created_at(a.id, 300);
    set_created_at(b.id, 100);
    set_created_at(c.id, 200);
    // The default has the oldest time, 100, and still leads the list. The other two follow by
    // time, 300 before 200.
    ASSERT_TRUE(store->set_default_persona(b.id).has_value());
    EXPECT_EQ(listed_ids(), (std::vector<std::string>{b.id, a.id, c.id}));
}

TEST_F(Portraits, FullLibraryRefusesBeforeTheImageIsExamined) {
    for (int i = 0; i < 10; ++i) add();
    const std::vector<std::string> ids = listed_ids();

    // Bytes the gate would refuse: the limit answers first.
    auto from_bytes = store->add_persona_from_bytes("x", Bytes{1, 2, 3}, true);
    ASSERT_FALSE(from_bytes.has_value());
    EXPECT_EQ(from_bytes.error(), StudioError::validation(kLimitMessage));

    auto from_path = store->add_persona_from_path(picked("ok.png", make_png(32, 32)), std::nullopt, true);
    ASSERT_FALSE(from_path.has_value());
    EXPECT_EQ(from_path.error(), StudioError::validation(kLimitMessage));

    EXPECT_EQ(persona_files(), 10u);
    // Both refused adds asked to become the default. An unchanged order shows that the refusal
    // came before any flag was moved.
    EXPECT_EQ(listed_ids(), ids);
}

TEST_F(Portraits, LimitIsCheckedAgainWhenTheRowIsInserted) {
    // Nine portraits let the first count pass, so only the check made inside the transaction can
    // refuse the late add once the other row has arrived.
    for (int i = 0; i < 9; ++i) add();
    SideConnection side(root() / kDatabaseFileName);
    // The tenth portrait arrives while this add examines and writes its image.
    AtNextTransaction race(*store, [&] {
        side.exec(
            "INSERT INTO personas (id, label, local_file_path, is_default, created_at) "
            "VALUES ('per_other', 'other', '/nowhere.png', 0, 1)");
    });
    // Asks to be the default on purpose: if flags were cleared and the insert then refused without
    // a rollback, the library would end up with none.
    auto late = store->add_persona_from_bytes("late", make_png(32, 32), true);
    EXPECT_TRUE(race.fired());
    ASSERT_FALSE(late.has_value());
    EXPECT_EQ(late.error(), StudioError::validation(kLimitMessage));
    // The tenth row is the one from the other connection. It has no file in the folder, which is
    // why nine files match ten rows here.
    EXPECT_EQ(query("SELECT COUNT(*) FROM personas"), 10);
    // The file written for the refused add is gone again; the previous default stays.
    EXPECT_EQ(persona_files(), 9u);
    EXPECT_EQ(query("SELECT COUNT(*) FROM personas WHERE is_default != 0"), 1);
}

TEST_F(Portraits, LibraryEmptiedDuringAnAddStillGetsADefault) {
    add("only");
    SideConnection side(root() / kDatabaseFileName);
    AtNextTransaction race(*store, [&] { side.exec("DELETE FROM personas"); });
    auto added = store->add_persona_from_bytes("", make_png(32, 32), false);
    EXPECT_TRUE(race.fired());
    ASSERT_TRUE(added.has_value()) << added.error().debug_string();
    EXPECT_TRUE(added->is_default);
    // The first count saw one portrait, which would have led to number 2. Getting 1, and the
    // default flag, shows that both are decided from the count inside the transaction.
    EXPECT_EQ(added->label, "出镜人像 1");
    EXPECT_EQ(list(), std::vector<PersonaPhoto>{*added});
}

TEST_F(Portraits, ConcurrentAddsNeverPassTheLimit) {
    // Large enough that the image check takes a while, so the adds overlap.
    const Bytes png = make_png(700, 700, Pattern::Noise);
    for (int i = 0; i < 8; ++i) add();
    constexpr int kThreads = 6;
    std::latch start(kThreads);
    // Each slot starts as an error that no add returns, so a thread that never stored its result
    // would fail the comparison below. The vector is sized up front and each thread writes its own
    // slot, so no lock is needed.
    std::vector<Result<PersonaPhoto>> results(kThreads, fail(StudioError::storage("not run")));
    {
        // The inner scope ends the jthreads, whose destructors join, before the results are read.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                // Every other thread asks for the default, so competing changes of the flag are
                // covered as well as the limit.
                results[t] = store->add_persona_from_bytes("", png, t % 2 == 0);
            });
        }
    }
    int added = 0;
    for (const auto& r : results) {
        if (r)
            ++added;
        else
            EXPECT_EQ(r.error(), StudioError::validation(kLimitMessage));
    }
    // Eight portraits leave two places for six threads. Which two win is open, but rows and files
    // must both stop at ten, so the four losers may leave nothing behind.
    EXPECT_EQ(added, 2);
    EXPECT_EQ(query("SELECT COUNT(*) FROM personas"), 10);
    EXPECT_EQ(persona_files(), 10u);
    EXPECT_EQ(query("SELECT COUNT(*) FROM personas WHERE is_default != 0"), 1);
}

TEST_F(Portraits, DeletingTheDefaultHandsItToTheNewestRemaining) {
    const auto a = add("a");
    const auto b = add("b");
    const auto c = add("c");
    set_created_at(a.id, 100);
    set_created_at(b.id, 300);
    set_created_at(c.id, 200);
    ASSERT_TRUE(store->set_default_persona(c.id).has_value());

    // A non-default one goes without touching the default.
    auto after_a = store->delete_persona(a.id);
    ASSERT_TRUE(after_a.has_value());
    ASSERT_EQ(after_a->size(), 2u);
    EXPECT_EQ(after_a->front().id, c.id);
    EXPECT_TRUE(after_a->front().is_default);
    EXPECT_FALSE(fs::exists(a.local_file_path));

    auto after_c = store->delete_persona(c.id);
    ASSERT_TRUE(after_c.has_value());
    ASSERT_EQ(after_c->size(), 1u);
    // With c gone, b is what remains and takes over the flag that it did not have before.
    EXPECT_EQ(after_c->front().id, b.id);
    EXPECT_TRUE(after_c->front().is_default);

    auto after_b = store->delete_persona(b.id);
    ASSERT_TRUE(after_b.has_value());
    EXPECT_TRUE(after_b->empty());
    EXPECT_EQ(persona_files(), 0u);
}

TEST_F(Portraits, DeleteKeepsAFileThatACardStillNames) {
    const auto kept = add("kept");
    const auto gone = add("gone");
    const auto garbled = add("garbled");
    add_card(persona_params(kept.local_file_path));
    // A path that differs by a trailing blank names another file.
    add_card(persona_params(gone.local_file_path + " "));
    // Unparsable parameters name nothing, even when the text holds the path.
    add_card("{\"personaImagePath\": \"" + garbled.local_file_path + "\",");
    // A number under the key names no file either, and it must not make the deletes fail.
    add_card(json_dump(Json{{"personaImagePath", 5}}));

    // Each row goes in any case. A card that still uses the path holds back the removal of the
    // file, not of the portrait.
    for (const auto& p : {kept, gone, garbled}) ASSERT_TRUE(store->delete_persona(p.id).has_value());
    EXPECT_TRUE(fs::exists(kept.local_file_path));
    EXPECT_FALSE(fs::exists(gone.local_file_path));
    EXPECT_FALSE(fs::exists(garbled.local_file_path));
    EXPECT_TRUE(list().empty());
}

TEST_F(Portraits, DeleteOfAMissingFileStillSucceeds) {
    const auto p = add("p");
    // Take the file away behind the store's back: the row must still be deletable, or the portrait
    // could not be removed from the list.
    fs::remove(p.local_file_path);
    auto after = store->delete_persona(p.id);
    ASSERT_TRUE(after.has_value()) << after.error().debug_string();
    EXPECT_TRUE(after->empty());
}

TEST_F(Portraits, UnknownIdsLeaveTheLibraryAlone) {
    const auto a = add("a");
    add("b");
    const auto before = list();

    // An unknown id counts as already deleted and returns the current list, while making an
    // unknown portrait the default below is an error.
    auto deleted = store->delete_persona("per_unknown");
    ASSERT_TRUE(deleted.has_value());
    EXPECT_EQ(*deleted, before);

    auto made_default = store->set_default_persona("per_unknown");
    ASSERT_FALSE(made_default.has_value());
    EXPECT_EQ(made_default.error(), StudioError::not_found("未找到该出镜人像"));
    // The failed request must not have cleared the old flag on its way, or the library would be
    // left without a default.
    EXPECT_EQ(list(), before);
    EXPECT_TRUE(list().front().is_default);
    EXPECT_EQ(list().front().id, a.id);
}

TEST_F(Portraits, SetDefaultMovesTheFlag) {
    const auto a = add("a");
    const auto b = add("b");
    auto after = store->set_default_persona(b.id);
    ASSERT_TRUE(after.has_value());
    ASSERT_EQ(after->size(), 2u);
    EXPECT_EQ((*after)[0].id, b.id);
    EXPECT_TRUE((*after)[0].is_default);
    EXPECT_EQ((*after)[1].id, a.id);
    EXPECT_FALSE((*after)[1].is_default);
}

// A picked path is looked at before it is read: nothing that is not a plain file of a
// storable size is ever read whole (a FIFO would block the add for good).
TEST_F(Portraits, PickedFileIsCheckedBeforeItIsRead) {
    const fs::path dir = m_dir.path() / "a folder.png";
    fs::create_directories(dir);
    const fs::path fifo = m_dir.path() / "pipe.png";
    // Opening a FIFO for reading waits for a writer, and none exists here, so the test would hang
    // if the path were opened in the ordinary way.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path huge = m_dir.path() / "huge.png";
    const fs::path at_limit = m_dir.path() / "limit.png";
    // The two sizes sit on either side of the limit: one byte over is refused by size, the limit
    // itself is still accepted for reading.
    for (const auto& [file, size] : {std::pair{huge, kMaxImageBytes + 1}, std::pair{at_limit, kMaxImageBytes}}) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);  // sparse: costs no disk
        ::close(fd);
    }

    struct Case {
        std::string name;
        fs::path path;
        StudioError expected;
    };
    // The expected error tells how far each path got. The file at the limit reads as zero bytes,
    // so it passes the size check and fails as an unknown picture format. For the name with a NUL,
    // the s suffix keeps the part after it; cut off there, the path would be /dev/zero and give
    // the error of the device case.
    const std::vector<Case> cases = {
        {"directory", dir, StudioError::validation("图片文件为空或已损坏")},
        {"FIFO", fifo, StudioError::validation("图片文件为空或已损坏")},
        {"device", "/dev/zero", StudioError::validation("图片文件为空或已损坏")},
        {"one byte too large", huge, StudioError::validation("单张图片体积不能超过 25MB")},
        // Exactly the limit is read and goes on to the image check.
        {"at the limit", at_limit, StudioError::validation("不支持的图片格式（仅支持 PNG / JPG / WebP）")},
        {"missing", m_dir.path() / "missing.png", StudioError::from_errno(ENOENT)},
        {"NUL in the name", fs::path("/dev/zero\0.png"s), StudioError::from_errno(ENOENT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store->add_persona_from_path(c.path, std::nullopt, true), Result<PersonaPhoto>(fail(c.expected)));
    }
    EXPECT_EQ(persona_files(), 0u);
    EXPECT_TRUE(list().empty());
}

TEST_F(Portraits, ImageRefusedByTheGateWritesNothing) {
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    // Padding to 64 bytes takes the sample past the check for files that are too short, so it is
    // refused for its format.
    gif.resize(64, 0);
    struct Case {
        std::string name;
        Bytes bytes;
        std::string message;
    };
    // The GIF is recognised and refused by a message of its own, different from the one for
    // unknown bytes. For size, one side below 16 is enough, as 15 by 200 shows. Fifteen bytes are
    // treated like an empty file.
    const std::vector<Case> cases = {
        {"GIF", gif, "不支持的图片编码格式（仅支持 PNG / JPG / WebP）"},
        {"too narrow", make_png(15, 200), "图片分辨率过小（需至少 16x16 像素）"},
        {"too short", Bytes(15, 0xFF), "图片文件为空或已损坏"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<PersonaPhoto> refused = fail(StudioError::validation(c.message));
        EXPECT_EQ(store->add_persona_from_bytes("x", c.bytes, true), refused);
        // The same bytes through a picked file must give the same error, so both ways in share one
        // rule.
        EXPECT_EQ(store->add_persona_from_path(picked("refused.png", c.bytes), std::nullopt, true), refused);
    }
    EXPECT_EQ(persona_files(), 0u);
    EXPECT_TRUE(list().empty());
}

}  // namespace
}  // namespace lumacrest::test
