// The generator of the asset table, run as the build runs it, on small folders.
#include "support/file_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace lumacrest {
namespace {

using test::file_text;

struct ToolRun {
    int exit_code;
    std::string errors;
};

void write_text(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class AssetTableTool : public ::testing::Test {
protected:
    void SetUp() override {
        write_text(m_page / "index.html", "<!doctype html>");
        write_text(m_page / "assets" / "index-1.js", "export {}");
        write_text(m_builtin / "models.json", "[]");
        // Brotli stores so short a text as it stands, so these bytes reach the literal unchanged.
        write_text(m_page / "assets" / "odd.txt", R"(??-??=??("\)");
    }

    ToolRun run_tool() {
        const auto quoted = [](const fs::path& p) { return "'" + p.string() + "'"; };
        const std::string command = quoted(LUMACREST_ASSET_TABLE_TOOL) + " " + quoted(m_page) + " " +
                                    quoted(m_builtin) + " " + quoted(m_output) + " >/dev/null 2>" +
                                    quoted(m_dir / "errors.txt");
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, file_text(m_dir / "errors.txt")};
    }

    test::TempDir m_dir;
    fs::path m_page = m_dir / "page";
    fs::path m_builtin = m_dir / "builtin";
    fs::path m_output = m_dir / "table.cpp";
};

TEST_F(AssetTableTool, KeysThePageByItsPathAndTheBuiltinFilesUnderBuiltin) {
    const ToolRun run = run_tool();
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    const std::string source = file_text(m_output);
    const auto at = [&](const std::string& key) { return source.find("{\"" + key + "\", {kStream"); };
    ASSERT_NE(at("/assets/index-1.js"), std::string::npos) << source;
    ASSERT_NE(at("/builtin/models.json"), std::string::npos) << source;
    ASSERT_NE(at("/index.html"), std::string::npos) << source;
    EXPECT_LT(at("/assets/index-1.js"), at("/builtin/models.json"));
    EXPECT_LT(at("/builtin/models.json"), at("/index.html"));
    EXPECT_EQ(source.find("??"), std::string::npos) << "a trigraph would warn";
}

TEST_F(AssetTableTool, RefusesWhatTheTableCannotHoldSafely) {
    const struct {
        const char* name;
        std::function<void(const fs::path& page, const fs::path& builtin)> make;
        const char* message;
    } cases[] = {
        {"a link to a file", [](auto&, auto& b) { fs::create_symlink(b / "models.json", b / "link.json"); },
         "symbolic link"},
        {"a link to a folder", [](auto& p, auto& b) { fs::create_directory_symlink(p / "assets", b / "logos"); },
         "symbolic link"},
        {"a name that is not UTF-8", [](auto&, auto& b) { write_text(b / "logos" / "\xff\xfe.png", "x"); },
         "not UTF-8"},
        {"a named pipe", [](auto&, auto& b) { ASSERT_EQ(::mkfifo((b / "pipe.json").c_str(), 0600), 0); },
         "not a regular file"},
        {"a page build without index.html", [](auto& p, auto&) { fs::remove(p / "index.html"); }, "no index.html"},
        {"two files under one key", [](auto& p, auto&) { write_text(p / "builtin" / "models.json", "{}"); },
         "two files for /builtin/models.json"},
        {"a missing folder", [](auto&, auto& b) { fs::remove_all(b); }, "not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_page);
        fs::remove_all(m_builtin);
        fs::remove(m_output);
        SetUp();
        c.make(m_page, m_builtin);
        const ToolRun run = run_tool();
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(m_output));
    }
}

}  // namespace
}  // namespace lumacrest
