#include "support/file_text.h"
#include "support/store_fixture.h"
#include "util/text.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

namespace lumacrest::test {
namespace {

using StoreOpen = StoreTest;

TEST_F(StoreOpen, FreshRootGetsFoldersTablesSettingsAndOneProject) {
    for (auto folder : kManagedFolders) EXPECT_TRUE(std::filesystem::is_directory(root() / folder)) << folder;
    EXPECT_TRUE(std::filesystem::exists(root() / "lumacrest_studio.sqlite3"));
    EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), 15);
    // No index but the lookup indexes.
    EXPECT_EQ(query_int(*store,
                        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                        "AND name NOT LIKE 'idx_%'"),
              0);
    // Among them the one the open's check for cards without a job reads.
    EXPECT_EQ(query_text(*store, "SELECT group_concat(name) FROM pragma_index_info('idx_result_cards_job_id')"),
              "job_id");
    EXPECT_EQ(query_text(*store, "SELECT tbl_name FROM sqlite_master WHERE name = 'idx_result_cards_job_id'"),
              "result_cards");
    // The schema version is stored in the database file, but `foreign_keys` and `busy_timeout`
    // belong to one connection and are lost when it closes. They have to be read through the store
    // to show what its own connection was given.
    EXPECT_EQ(query_int(*store, "PRAGMA user_version"), 9);
    EXPECT_EQ(query_int(*store, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(query_int(*store, "PRAGMA busy_timeout"), 5000);
    EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM app_settings"), 1);
    EXPECT_EQ(
        query_int(*store, "SELECT COUNT(*) FROM projects WHERE name = '默认爆款封面画布' AND seeded_initial_card = 0"),
        1);
    {
        auto guard = store->lock_conn();
        auto mode = db::Statement::prepare(guard->conn(), "PRAGMA journal_mode");
        ASSERT_TRUE(mode && *mode->step());
        EXPECT_EQ(mode->column_text(0), "wal");
    }
}

TEST_F(StoreOpen, ReopenChangesNoRow) {
    const auto before = store->list_projects();
    ASSERT_TRUE(before);
    // The old store has to go first, since a root that is still open refuses a second open.
    store.reset();
    auto again = WorkspaceStore::open(root());
    ASSERT_TRUE(again) << again.error().to_string();
    const auto after = (*again)->list_projects();
    ASSERT_TRUE(after);
    EXPECT_EQ(*before, *after);
}

TEST_F(StoreOpen, SecondSettingsRowIsRefused) {
    auto guard = store->lock_conn();
    ASSERT_TRUE(guard);
    const auto second = guard->conn().exec("INSERT INTO app_settings (id) VALUES (2)");
    ASSERT_FALSE(second);
    EXPECT_NE(second.error().message().find("CHECK constraint failed"), std::string::npos);
    // Id 1 collides with the existing row, and OR IGNORE turns the collision into a success that
    // writes nothing, so the theme stays 'light'.
    EXPECT_TRUE(guard->conn().exec("INSERT OR IGNORE INTO app_settings (id, theme) VALUES (1, 'dark')"));
    EXPECT_EQ(*guard->conn().query_int64("SELECT COUNT(*) FROM app_settings WHERE theme = 'light'"), 1);
}

TEST_F(StoreOpen, SecondOpenOfTheSameRootIsRefusedAndTouchesNothing) {
    const auto db_before = std::filesystem::last_write_time(root() / "lumacrest_studio.sqlite3");
    auto second = WorkspaceStore::open(root());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().kind(), ErrorKind::Storage);
    EXPECT_NE(second.error().message().find("另一个 Lumacrest Studio 进程"), std::string::npos);
    EXPECT_EQ(std::filesystem::last_write_time(root() / "lumacrest_studio.sqlite3"), db_before);
    EXPECT_TRUE(store->list_projects());
}

TEST_F(StoreOpen, PoisonedLockFailsEveryLaterCall) {
    try {
        auto guard = store->lock_conn();
        ASSERT_TRUE(guard);
        // Unwinding destroys the guard while the exception is in flight, which poisons the lock.
        // The loop below asks twice because the mark has to stay: a first failed call must not
        // clear it.
        throw std::runtime_error("aborted while holding the lock");
    } catch (const std::runtime_error&) {}
    for (int i = 0; i < 2; ++i) {
        const auto settings = store->get_settings();
        ASSERT_FALSE(settings);
        EXPECT_EQ(settings.error().to_string(), "本地存储读写异常：SQLite mutex poisoned");
    }
    EXPECT_FALSE(store->list_projects());
}

TEST_F(StoreOpen, ErrorsReturnedAsValuesDoNotPoison) {
    EXPECT_FALSE(store->load_project("proj_missing"));
    EXPECT_TRUE(store->get_settings());
}

TEST_F(StoreOpen, ManyThreadsAreSerialised) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        // Each round is three separate calls, so another thread may save between this one's read
        // and its save. The last save wins, which is why the final check accepts any `theme-`
        // value.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                auto settings = store->get_settings();
                if (!settings) {
                    ++failures;
                    continue;
                }
                settings->theme = "theme-" + std::to_string(t);
                if (!store->save_settings(*settings)) ++failures;
                if (!store->list_projects()) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    const auto final_settings = store->get_settings();
    ASSERT_TRUE(final_settings);
    EXPECT_EQ(final_settings->theme.rfind("theme-", 0), 0u);
}

class StoreOpenFailure : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(StoreOpenFailure, RootThatCannotBeCreated) {
    std::ofstream(dir / "blocker") << "a file where the root's parent should be";
    const auto opened = WorkspaceStore::open(dir / "blocker" / "data");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind(), ErrorKind::Storage);
    EXPECT_EQ(opened.error().message(), "Not a directory");
    EXPECT_EQ(file_text(dir / "blocker"), "a file where the root's parent should be");
}

TEST_F(StoreOpenFailure, RootThatIsNotUtf8IsRefusedBeforeAnythingIsMade) {
    // In UTF-8 the byte 0xE9 opens a three-byte sequence, and the `-` after it cannot continue
    // one. The name is legal for a POSIX file system but is not valid text.
    const auto root = dir / "caf\xe9-data";
    const auto opened = WorkspaceStore::open(root);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind(), ErrorKind::Storage);
    EXPECT_TRUE(opened.error().message().starts_with("数据目录路径不是有效的 UTF-8 文本："))
        << opened.error().message();
    EXPECT_TRUE(is_valid_utf8(opened.error().message()));
    EXPECT_FALSE(std::filesystem::exists(root));
}

TEST_F(StoreOpenFailure, FileThatIsNotADatabaseIsLeftAlone) {
    const auto root = dir / "data";
    std::filesystem::create_directories(root);
    // The content must not be empty, because SQLite takes a zero-length file for a new database.
    const std::string junk(4096, 'x');
    std::ofstream(root / "lumacrest_studio.sqlite3", std::ios::binary) << junk;
    const auto opened = WorkspaceStore::open(root);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().to_string(), "本地存储读写异常：file is not a database");
    EXPECT_EQ(file_text(root / "lumacrest_studio.sqlite3"), junk);
}

TEST_F(StoreOpenFailure, DatabaseLockedByAnotherWriter) {
    const auto root = dir / "data";
    ASSERT_TRUE(WorkspaceStore::open(root));  // create, then close
    auto other = db::Connection::open((root / "lumacrest_studio.sqlite3").string());
    ASSERT_TRUE(other);
    // In WAL mode an exclusive transaction keeps out other writers but lets readers in. `other`
    // stays open to the end, so the last open also shows that a plain SQLite connection does not
    // count as another holder of the root.
    ASSERT_TRUE(other->exec("BEGIN EXCLUSIVE; UPDATE app_settings SET theme = 'dark';"));
    const auto opened = WorkspaceStore::open(root);  // waits out the 5 s busy time-out
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().to_string(), "本地存储读写异常：database is locked");
    ASSERT_TRUE(other->exec("COMMIT"));
    auto reopened = WorkspaceStore::open(root);
    ASSERT_TRUE(reopened);
    EXPECT_EQ((*reopened)->get_settings()->theme, "dark");
}

// Every connection opened while it is installed refuses to read the schema version.
class VersionReadRefused {
public:
    // SQLite keeps auto extensions in one list for the whole process, so the destructor has to
    // take this one off again or connections opened by later tests would be refused too.
    VersionReadRefused() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&install)); }
    ~VersionReadRefused() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&install)); }

private:
    static int deny(void*, int action, const char* name, const char* value, const char*, const char*) {
        const bool version_read = action == SQLITE_PRAGMA && name && std::string_view(name) == "user_version" && !value;
        return version_read ? SQLITE_DENY : SQLITE_OK;
    }
    static int install(sqlite3* db, const char**, const void*) {
        sqlite3_set_authorizer(db, &deny, nullptr);
        return SQLITE_OK;
    }
};

TEST_F(StoreOpenFailure, UnreadableSchemaVersionFailsTheOpen) {
    const auto root = dir / "data";
    {
        auto store = WorkspaceStore::open(root);
        ASSERT_TRUE(store);
        ASSERT_TRUE((*store)->create_project("kept"));
    }
    {
        VersionReadRefused refused;
        const auto opened = WorkspaceStore::open(root);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().to_string(), "本地存储读写异常：not authorized");
    }
    auto reopened = WorkspaceStore::open(root);
    ASSERT_TRUE(reopened);
    // The two are the project made by the first open and `kept`. A failed version read must not
    // pass for version 0, the value of a new file.
    EXPECT_EQ((*reopened)->list_projects()->size(), 2u);
}

// Runs `body` as an unprivileged user when the tests run as root, where permissions do not bind.
int exit_code_as_unprivileged_user(const std::function<int()>& body) {
    if (geteuid() != 0) return body();
    const pid_t pid = fork();
    if (pid == 0) {
        // The group has to change first, since giving up the user id also gives up the right to
        // change groups. `_exit` skips exit handlers and the flushing of buffers copied from the
        // parent. Code 3 means the switch failed and 4 a child that did not exit normally, apart
        // from the body's 0 to 2.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
}

TEST_F(StoreOpenFailure, ReadOnlyRoot) {
    const auto root = dir / "data";
    std::filesystem::create_directories(root);
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    // The owner bits bind when the tests run as an ordinary user, the others bits when the child
    // has switched user. The parent folder is opened up so that the child can reach the root at
    // all.
    std::filesystem::permissions(root, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                           std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    const int code = exit_code_as_unprivileged_user([&] {
        // In a forked child a failed assertion would be lost to the parent, so the outcome travels
        // as an exit code: 1 for an open that succeeded, 2 for the wrong error.
        const auto opened = WorkspaceStore::open(root);
        if (opened) return 1;
        return opened.error().kind() == ErrorKind::Storage && opened.error().message() == "Permission denied" ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(std::filesystem::is_empty(root));
}

}  // namespace
}  // namespace lumacrest::test
