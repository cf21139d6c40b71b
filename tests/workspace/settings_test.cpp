/*
 * Checks how application settings are stored, read back and parsed from JSON. The store-backed
 * tests either plant raw column values with SQL and read them through the store, or save a record
 * and compare the answer with a fresh read and the raw columns. Damaged text is expected to fall
 * back to a default, while a wrong column type or a refused export folder must surface as an
 * error. The last two tests use no store and parse JSON straight into the record.
 */
#include "support/store_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumacrest::test {
namespace {

class SettingsTest : public StoreTest {
protected:
    // Writes past the store's own save path, so a test can plant values that a normal save would
    // not produce.
    void exec(const std::string& sql) { run_sql(*store, sql); }
    // The column name is pasted into the SQL as it stands, and there is no WHERE clause because
    // the table is expected to hold a single row.
    std::string stored_text(const char* column) {
        return query_text(*store, std::string("SELECT ") + column + " FROM app_settings");
    }
};

TEST_F(SettingsTest, NewRowHoldsTheDefaults) {
    const auto s = store->get_settings();
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, AppSettings{});
    // Compared as text, so key order and spelling are pinned along with the values.
    EXPECT_EQ(to_json_text(*s),
              R"({"theme":"light","proxyMode":"system","manualProxyUrl":"http://127.0.0.1:7890",)"
              R"("autoExportEnabled":false,"autoExportDir":"","preferredRatios":["3:4"],"hasCustomizedRatios":false})");
}

TEST_F(SettingsTest, StoredProxyModeIsReadExactly) {
    // Matching is case-sensitive: "manual" gives Manual, but "Manual", an empty string and an
    // unknown word all read successfully as System.
    const std::pair<const char*, ProxyMode> cases[] = {
        {"direct", ProxyMode::Direct}, {"manual", ProxyMode::Manual}, {"system", ProxyMode::System},
        {"Manual", ProxyMode::System}, {"", ProxyMode::System},       {"socks", ProxyMode::System},
    };
    for (const auto& [text, mode] : cases) {
        exec(std::string("UPDATE app_settings SET proxy_mode = '") + text + "'");
        EXPECT_EQ(store->get_settings()->proxy_mode, mode) << text;
    }
}

TEST_F(SettingsTest, StoredRatiosFallBackWhenUnreadable) {
    // An empty list is valid and stays empty. Anything that is not wholly a JSON array of strings
    // gives the default list instead, including a number as element, an object, or a good array
    // followed by stray text.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"not json", {"3:4"}},     {"[]", {}},
        {"[3]", {"3:4"}},          {R"(["9:16","3:4"])", {"9:16", "3:4"}},
        {R"(["3:4"] x)", {"3:4"}}, {R"({"a":"3:4"})", {"3:4"}},
    };
    for (const auto& [text, ratios] : cases) {
        exec(std::string("UPDATE app_settings SET preferred_ratios_json = '") + text + "'");
        EXPECT_EQ(store->get_settings()->preferred_ratios, ratios) << text;
    }
}

TEST_F(SettingsTest, ColumnOfTheWrongTypeIsAStorageError) {
    // X'00' is a blob literal, so the column holds something other than text. Unlike unreadable
    // text, this must fail the read rather than fall back.
    exec("UPDATE app_settings SET theme = X'00'");
    const auto s = store->get_settings();
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind(), ErrorKind::Storage);
}

TEST_F(SettingsTest, SaveAnswersWhatAReadGives) {
    AppSettings s;
    s.theme = "dark";
    s.proxy_mode = ProxyMode::Manual;
    s.manual_proxy_url = "socks5://127.0.0.1:1080";
    s.preferred_ratios = {"9:16", "3:4"};
    s.has_customized_ratios = true;
    // Auto export stays off here, so the path is trimmed and stored but the folder must not be
    // created.
    s.auto_export_dir = "  /somewhere/not/created  ";
    const auto saved = store->save_settings(s);
    ASSERT_TRUE(saved) << saved.error().to_string();
    EXPECT_EQ(*saved, *store->get_settings());
    EXPECT_EQ(saved->auto_export_dir, "/somewhere/not/created");
    EXPECT_FALSE(std::filesystem::exists("/somewhere/not/created"));
    EXPECT_EQ(stored_text("preferred_ratios_json"), R"(["9:16","3:4"])");
    EXPECT_EQ(stored_text("proxy_mode"), "manual");
}

TEST_F(SettingsTest, AutoExportCreatesTheTrimmedFolder) {
    AppSettings s;
    s.auto_export_enabled = true;
    const auto folder = m_dir.path() / "exports" / "nested";
    // U+3000 is the ideographic space, three bytes in UTF-8, so trimming only ASCII blanks would
    // leave it in the path. Two missing folder levels also require recursive creation.
    s.auto_export_dir = "\u3000" + folder.string() + " ";
    const auto saved = store->save_settings(s);
    ASSERT_TRUE(saved) << saved.error().to_string();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(saved->auto_export_dir, folder.string());
}

TEST_F(SettingsTest, AutoExportRefusalsChangeNothing) {
    // The temporary stream closes at the end of this statement, leaving a regular file where the
    // second case needs a parent folder.
    std::ofstream(m_dir / "file") << "x";
    const auto under_file = (m_dir.path() / "file" / "sub").string();
    const std::pair<std::string, std::string> cases[] = {
        {"   ", "开启自动同步导出前，请先选择一个有效的本地导出文件夹"},
        {under_file, "自动导出文件夹不可写（" + under_file + "）：Not a directory"},
    };
    for (const auto& [dir, message] : cases) {
        AppSettings s;
        // A marker value: if the theme still reads "light" after the refusal, nothing from the
        // rejected record was stored.
        s.theme = "dark";
        s.auto_export_enabled = true;
        s.auto_export_dir = dir;
        const auto saved = store->save_settings(s);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().kind(), ErrorKind::Validation);
        EXPECT_EQ(saved.error().message(), message);
        EXPECT_EQ(store->get_settings()->theme, "light");
    }
}

TEST(AppSettingsJson, ReadsTheCommandArgument) {
    // The unknown key "extra" is ignored, and the absent hasCustomizedRatios reads as false.
    const auto object =
        parse_strict_json(R"({"theme":"dark","proxyMode":"direct","manualProxyUrl":"","autoExportEnabled":true,)"
                          R"("autoExportDir":"/x","preferredRatios":["16:9"],"extra":1})");
    ASSERT_TRUE(object);
    const auto read = read_record<AppSettings>(*object);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->proxy_mode, ProxyMode::Direct);
    EXPECT_FALSE(read->has_customized_ratios);

    // An array is read by position in field order. Six elements are also enough, since only the
    // last field has a default.
    const auto array =
        read_record<AppSettings>(Json::parse(R"(["light","manual","http://p:1",false,"",["3:4"],true])"));
    ASSERT_TRUE(array);
    EXPECT_TRUE(array->has_customized_ratios);
    EXPECT_TRUE(read_record<AppSettings>(Json::parse(R"(["light","system","",false,"",[]])")));
}

TEST(AppSettingsJson, RefusesBadArguments) {
    // Here "Manual" is an error, whereas the same text in the database column reads as System.
    // Messages are matched in full, so rewording one breaks its case.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"proxyMode":"system","manualProxyUrl":"","autoExportEnabled":false,"autoExportDir":"","preferredRatios":[]})",
         "missing field `theme`"},
        {R"({"theme":"a","proxyMode":"Manual","manualProxyUrl":"","autoExportEnabled":false,"autoExportDir":"","preferredRatios":[]})",
         "unknown variant `Manual`, expected one of `system`, `direct`, `manual`"},
        {R"({"theme":"a","proxyMode":"system","manualProxyUrl":"","autoExportEnabled":"no","autoExportDir":"","preferredRatios":[]})",
         R"(invalid type: string "no", expected a boolean)"},
        {R"(["light","system","",false,""])", "invalid length 5, expected struct AppSettings with 7 elements"},
        {R"("light")", R"(invalid type: string "light", expected struct AppSettings)"},
    };
    for (const auto& [text, error] : cases) {
        const auto read = read_record<AppSettings>(Json::parse(text));
        ASSERT_FALSE(read) << text;
        EXPECT_EQ(read.error(), error) << text;
    }
}

}  // namespace
}  // namespace lumacrest::test
