/*
 * Runs a vault over a temporary data directory and a memory store to pin down when a leftover
 * `.vault` entry is cleared and what happens when it cannot be. Each test puts a folder, link or
 * plain file at the legacy path, then creates a vault or runs an operation and checks the disk,
 * the returned error and the driver's call count. That count is the proof of order: a failed purge
 * must leave it at 0, because the purge comes before the store. Custom purgers stand in for the
 * default one to count calls or force a failure.
 */
#include "vault/keyring_vault.h"

#include "support/assertions.h"
#include "support/file_text.h"
#include "support/memory_keyring_driver.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lumacrest {
namespace {

namespace fs = std::filesystem;
using test::file_text;
using test::KeyringCall;

// Creates missing parent folders first, so one call can lay out a nested tree. The temporary
// stream closes at the end of the statement, so the text is on disk before the vault looks.
void write_text(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Looks at the entry itself without following links, so a dangling link still counts as present;
// plain `fs::exists(path)` would report it as absent.
bool entry_exists(const fs::path& path) { return fs::exists(fs::symlink_status(path)); }

// Only whether an operation failed and how.
template <typename T>
Result<void> outcome(const Result<T>& result) {
    // Dropping the value lets creation and reads be compared with the same `Result<void>` error as
    // writes and deletes.
    if (!result) return fail(result.error());
    return {};
}

// A data directory that may hold a legacy plain-text folder, and a vault over a memory store.
class LegacyPurgeTest : public ::testing::Test {
protected:
    // The legacy entry's parent must exist, since creating a link or a single directory does not
    // create parents. The legacy entry itself is left to each test.
    void SetUp() override { fs::create_directories(data_dir()); }

    fs::path data_dir() const { return m_dir / "data"; }
    fs::path legacy() const { return data_dir() / ".vault"; }

    // Vaults made within one test share `driver`, so its call count adds up across them.
    Result<std::shared_ptr<KeyringVault>> make_vault(LegacyPurger purger = default_purge_legacy_dir) {
        return KeyringVault::with_driver_and_purger(data_dir(), driver, std::move(purger));
    }
    // Builds the whole expected error, path included, so only the purger's own reason varies
    // between tests.
    StudioError purge_failure(std::string_view text) const {
        return StudioError::storage("发现旧版遗留明文凭证目录但无法安全清理（" + legacy().string() + "）：" +
                                    std::string(text));
    }

    test::TempDir m_dir;
    std::shared_ptr<test::MemoryKeyringDriver> driver = std::make_shared<test::MemoryKeyringDriver>();
};

TEST_F(LegacyPurgeTest, AFolderWithFilesIsRemovedAtCreationAndTheNextCreationHasNothingToDo) {
    write_text(legacy() / "credentials.json", R"({"vos_mvg_vgt_l9":"sk-plain"})");
    write_text(legacy() / "old" / "backup.json", "sk-older");
    ASSERT_OK(make_vault());
    EXPECT_FALSE(entry_exists(legacy()));

    int purges = 0;
    // This purger would still do the real work; a count of 0 shows the vault checks for the entry
    // before calling it.
    ASSERT_OK(make_vault([&](const fs::path& path) {
        ++purges;
        return default_purge_legacy_dir(path);
    }));
    EXPECT_EQ(purges, 0);
    EXPECT_EQ(driver->calls(), 0) << "creating a vault never reads the store";
}

TEST_F(LegacyPurgeTest, ALinkToAFolderIsRemovedWithoutTouchingWhatItPointsTo) {
    const auto elsewhere = m_dir / "someone-elses";
    write_text(elsewhere / "notes.txt", "kept");
    // A nested file as well, so a purge that recursed through the link would be caught at either
    // depth.
    write_text(elsewhere / "deeper" / "more.txt", "kept too");
    fs::create_directory_symlink(elsewhere, legacy());
    ASSERT_OK(make_vault());
    EXPECT_FALSE(entry_exists(legacy()));
    EXPECT_EQ(file_text(elsewhere / "notes.txt"), "kept");
    EXPECT_EQ(file_text(elsewhere / "deeper" / "more.txt"), "kept too");
}

TEST_F(LegacyPurgeTest, APlainFileFailsCreationAndEveryLaterOperation) {
    write_text(legacy(), "sk-plain");
    EXPECT_EQ(outcome(make_vault()), Result<void>(fail(purge_failure("Not a directory"))));
    EXPECT_EQ(file_text(legacy()), "sk-plain") << "a file is never deleted as a folder";

    // A vault made before the file appeared refuses every operation while it is there.
    fs::remove(legacy());
    auto vault = make_vault();
    ASSERT_OK(vault);
    write_text(legacy(), "sk-plain");
    const Result<void> expected = fail(purge_failure("Not a directory"));
    EXPECT_EQ(outcome((*vault)->get_secret(kApiKeyAccount)), expected);
    EXPECT_EQ((*vault)->set_secret(kApiKeyAccount, "sk-new"), expected);
    EXPECT_EQ((*vault)->delete_secret(kApiKeyAccount), expected);
    // Still 0 after a read, a write and a delete: the refusal comes before the store in all three.
    EXPECT_EQ(driver->calls(), 0);
}

TEST_F(LegacyPurgeTest, AFailingPurgeFailsTheReadWithoutAskingTheStore) {
    // Declared before the vault because the purger keeps a reference to it.
    std::vector<fs::path> purged;
    auto vault = make_vault([&](const fs::path& path) -> std::expected<void, std::string> {
        purged.push_back(path);
        return std::unexpected("denied");
    });
    ASSERT_OK(vault);
    EXPECT_TRUE(purged.empty()) << "no legacy folder at creation";

    fs::create_directory(legacy());
    EXPECT_EQ(outcome((*vault)->get_secret(kApiKeyAccount)), Result<void>(fail(purge_failure("denied"))));
    // Exactly one call, with the legacy path itself: the read neither retries nor purges twice.
    EXPECT_EQ(purged, std::vector<fs::path>{legacy()});
    EXPECT_EQ(driver->calls(), 0);
}

TEST_F(LegacyPurgeTest, AFolderThatReappearsIsRemovedBeforeEachOperation) {
    auto vault = make_vault();
    ASSERT_OK(vault);
    struct Case {
        const char* name;
        std::function<Result<void>(KeyringVault&)> run;
    };
    const Case cases[] = {
        {"read", [](KeyringVault& v) { return outcome(v.get_secret(kApiKeyAccount)); }},
        {"write", [](KeyringVault& v) { return v.set_secret(kApiKeyAccount, "sk-new"); }},
        {"delete", [](KeyringVault& v) { return v.delete_secret(kApiKeyAccount); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again on each pass, because the previous operation has just removed it.
        write_text(legacy() / "credentials.json", "sk-plain");
        EXPECT_OK(c.run(**vault));
        EXPECT_FALSE(entry_exists(legacy()));
    }
    // One store call per operation, so the purge adds none of its own.
    EXPECT_EQ(driver->calls(), 3);
}

TEST_F(LegacyPurgeTest, WhatCannotBeFoundThroughLinksIsLeftAlone) {
    // A dangling link resolves to nothing: there is no folder to clear.
    fs::create_directory_symlink(m_dir / "gone", legacy());
    ASSERT_OK(make_vault());
    EXPECT_TRUE(entry_exists(legacy()));
    // Nor is there one in a data directory that does not exist yet.
    EXPECT_OK(KeyringVault::with_driver_and_purger(m_dir / "not-yet", driver, default_purge_legacy_dir));
}

TEST_F(LegacyPurgeTest, TheStandardPurgeOnItsOwn) {
    const auto file = m_dir / "file.txt";
    write_text(file, "kept");
    fs::create_symlink(file, m_dir / "link-to-file");
    EXPECT_TRUE(default_purge_legacy_dir(m_dir / "missing")) << "nothing there is nothing to do";
    EXPECT_TRUE(default_purge_legacy_dir(m_dir / "link-to-file"));
    EXPECT_FALSE(entry_exists(m_dir / "link-to-file"));
    EXPECT_EQ(file_text(file), "kept");
    const auto refused = default_purge_legacy_dir(file);
    // Stops here on success, as reading `error()` from a result that holds a value is undefined.
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Not a directory");
    EXPECT_EQ(file_text(file), "kept");
}

}  // namespace
}  // namespace lumacrest
