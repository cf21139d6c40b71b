/*
 * Checks how the store keeps product logos, whose state is split between a database row and an
 * image file in the logos folder. Keyword normalisation is tested first as a plain function,
 * without a store. The fixture tests then put rows and files in place, call the store, and compare
 * the list it returns with a fresh listing, the raw columns and the folder's contents. Failures
 * are provoked with bad input or with database statements made to fail, and afterwards row, file
 * and tombstone must still agree.
 */
#include "util/clock.h"
#include "workspace/library_fixture.h"

namespace lumacrest::test {
namespace {

using Keywords = std::vector<std::string>;

// Joins whole pieces, so the count is in characters even where a character takes several bytes:
// repeat("关", 40) is 40 characters, and a cut to 32 must equal repeat("关", 32). Zero or negative
// times gives an empty string.
std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// The function is static and needs no store, hence TEST and not the fixture. The name matters only
// when no keyword survives splitting, trimming and dropping of empty pieces.
TEST(LogoKeywords, Normalisation) {
    struct Case {
        std::string name;
        std::string logo_name;
        Keywords given;
        Keywords expected;
    };
    // Exactly as long as the limit, so adding "xx" gives 34 characters that are cut back to this
    // very string.
    const std::string a32 = repeat("a", 32);
    // In the first case the first text splits into 苹果, Apple and apple. The last is dropped
    // because ASCII case is ignored, and so is APPLE from the second text: duplicates are looked
    // for across the whole list, not within one entry, and the first spelling wins.
    const std::vector<Case> cases = {
        {"separators, trims and ASCII duplicates",
         "任意",
         {"苹果,Apple；apple", "APPLE", "  手机  "},
         {"苹果", "Apple", "手机"}},
        {"every separator", "n", {"a\nb,c;d；e，f"}, {"a", "b", "c", "d", "e", "f"}},
        {"empty pieces dropped", "n", {",,;\n\n，；", " a ,, b "}, {"a", "b"}},
        {"carriage return is white space, not a separator", "n", {"a\r\nb\r"}, {"a", "b"}},
        {"Unicode white space trimmed", "n", {"\u3000品牌\u00a0"}, {"品牌"}},
        {"case kept as typed", "n", {"CapCut", "capcut", "CAPCUT"}, {"CapCut"}},
        {"only ASCII letters fold", "n", {"Ａｂ", "ａｂ", "Éa", "éa"}, {"Ａｂ", "ａｂ", "Éa", "éa"}},
        {"cut to 32 characters", "n", {repeat("关", 40)}, {repeat("关", 32)}},
        // The duplicate test sees the whole piece, so both long pieces stay, cut alike.
        {"long pieces differing after the cut", "n", {a32 + "xx", a32 + "yy"}, {a32, a32}},
        {"a piece equal to a kept cut keyword", "n", {a32 + "xx", a32}, {a32}},
        {"no keywords: the trimmed name", "  新品 ", {}, {"新品"}},
        {"only blank keywords: the name", "新品", {" ", ",;"}, {"新品"}},
        {"name cut to 32 characters", repeat("名", 40), {}, {repeat("名", 32)}},
        {"blank name, no keywords", " \t", {}, {}},
        {"keywords win over the name", "名", {"词"}, {"词"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WorkspaceStore::normalize_logo_keywords(c.logo_name, c.given), c.expected);
    }
}

// Gives the tests two ways to look at a logo: through the store's own listing, and through SQL
// where the parsed record would hide what is really in the column.
class ProductLogos : public LibraryTest {
protected:
    // A failed listing is recorded as a test failure and then reads as an empty list, so the
    // caller can go on. The error is touched only when the expectation fails, since the streamed
    // part is not evaluated otherwise.
    std::vector<ProductLogoRecord> logos() {
        auto listed = store->list_product_logos();
        EXPECT_TRUE(listed.has_value()) << listed.error().debug_string();
        return listed.value_or(std::vector<ProductLogoRecord>{});
    }

    // Keeps the order of the listing, which is what the ordering test compares.
    std::vector<std::string> logo_ids() {
        std::vector<std::string> ids;
        for (const auto& l : logos()) ids.push_back(l.id);
        return ids;
    }

    // Returns a copy, because the list it searches is a temporary that ends with the loop. An id
    // that is not listed gives nullopt, which the deletion test relies on.
    std::optional<ProductLogoRecord> find_logo(const std::string& id) {
        for (auto& l : logos())
            if (l.id == id) return l;
        return std::nullopt;
    }

    // Reads the column as it is, so that spacing and escaping of the JSON can be checked; the
    // listing shows only the parsed keywords.
    std::string stored_keywords(const std::string& id) {
        return query_text(*store, "SELECT keywords_json FROM product_logos WHERE id = ?1", id);
    }

    std::int64_t tombstones() { return query_int(*store, "SELECT COUNT(*) FROM deleted_builtin_logos"); }
};

// ---- Listing ---------------------------------------------------------------------------------

TEST_F(ProductLogos, CustomLogosFirstThenNewestThenById) {
    // The built-in logos get the latest creation times, 100 and 99, so ordering by time alone
    // would put them at the head. They must still come after the custom ones.
    insert_logo("logo_doubao", "/builtin/logos/logo_doubao.png", true, 100);
    insert_logo("logo_coze", "/builtin/logos/logo_coze.png", true, 99);
    // These two share creation time 5 and go in with b before a, so only the ordering by id, not
    // the order of insertion, puts a first.
    insert_logo("logo_custom_b", "/x/b.png", false, 5);
    insert_logo("logo_custom_a", "/x/a.png", false, 5);
    insert_logo("logo_custom_new", "/x/n.png", false, 6);
    // Any flag other than 0 is built-in.
    run_sql(*store, "UPDATE product_logos SET is_builtin = 2 WHERE id = 'logo_coze'");
    EXPECT_EQ(logo_ids(), (std::vector<std::string>{"logo_custom_new", "logo_custom_a", "logo_custom_b", "logo_doubao",
                                                    "logo_coze"}));
    EXPECT_TRUE(find_logo("logo_coze")->is_builtin);

    // The same listing is also available to a caller that already holds the connection. The guard
    // lives until the end of the test, so this part comes after the calls that go through the
    // store itself.
    auto guard = store->lock_conn();
    ASSERT_TRUE(guard.has_value());
    const auto on_held = WorkspaceStore::query_product_logos_conn(*guard);
    ASSERT_OK(on_held);
    EXPECT_EQ(on_held->size(), 5u);
}

// Bad keywords cost a logo its keywords only; the row itself must still be listed.
TEST_F(ProductLogos, UnreadableStoredKeywordsReadAsNone) {
    struct Case {
        std::string name;
        std::string stored;
        Keywords expected;
    };
    // A list is taken whole or not at all: in ["a",1] the number makes the valid "a" disappear
    // too.
    const std::vector<Case> cases = {
        {"list of texts", R"(["剪映","CapCut"])", {"剪映", "CapCut"}},
        {"not JSON", "剪映,CapCut", {}},
        {"object", R"({"k":["a"]})", {}},
        {"list with a number", R"(["a",1])", {}},
        {"empty text", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse one id, so the previous row has to go before the next is inserted.
        run_sql(*store, "DELETE FROM product_logos");
        insert_logo("logo_x", "/x.png", false, 1, c.stored);
        EXPECT_EQ(find_logo("logo_x")->keywords, c.expected);
    }
    // A value that is not text at all reads the same way.
    run_sql(*store, "UPDATE product_logos SET keywords_json = x'5B5D' WHERE id = 'logo_x'");
    // The loop leaves its last logo in place, and that is the row just changed. The size is
    // asserted because the next line indexes the list.
    ASSERT_EQ(logos().size(), 1u);
    EXPECT_EQ(logos()[0].keywords, Keywords{});
}

// ---- Adding ----------------------------------------------------------------------------------

TEST_F(ProductLogos, AddedLogoIsStoredWithItsFile) {
    // A second logo shows that adding returns the full list, and that the new custom logo stands
    // in front of a built-in one.
    insert_logo("logo_doubao", "/builtin/logos/logo_doubao.png", true, 100);
    const Bytes jpeg = make_jpeg(64, 48);
    // Taken before the call, so the stored creation time can be equal to it or later but not
    // earlier.
    const std::int64_t before = now_epoch_sec();
    const auto added = store->add_product_logo_from_bytes("  剪映 ", {"剪映,CapCut", "capcut", "视频"}, jpeg);
    ASSERT_OK(added);
    EXPECT_EQ(*added, logos());
    ASSERT_EQ(added->size(), 2u);
    const ProductLogoRecord& logo = added->front();
    EXPECT_TRUE(logo.id.starts_with("logo_custom_"));
    // The prefix logo_custom_ has 12 characters, and 32 generated ones follow. The whole id then
    // serves as the file's name.
    EXPECT_EQ(logo.id.size(), 12u + 32u);
    EXPECT_EQ(logo.name, "剪映");
    EXPECT_EQ(logo.keywords, (Keywords{"剪映", "CapCut", "视频"}));
    EXPECT_EQ(logo.local_asset_path, path_to_text(root() / "logos" / (logo.id + ".jpg")));
    // The image is kept byte for byte as it was given, not encoded anew; its extension matches the
    // JPEG content.
    EXPECT_EQ(read_file_bytes(logo.local_asset_path).value(), jpeg);
    EXPECT_FALSE(logo.is_builtin);
    EXPECT_GE(logo.created_at, before);
    EXPECT_EQ(logo.updated_at, logo.created_at);
    // Compact, with other than ASCII written as it is.
    EXPECT_EQ(stored_keywords(logo.id), R"(["剪映","CapCut","视频"])");
}

// Adding replaces a blank name with a default, whereas updating refuses one. The default then also
// serves as the keyword if none was given.
TEST_F(ProductLogos, AddedNamesAndKeywords) {
    struct Case {
        std::string name;
        std::string given_name;
        Keywords given_keywords;
        std::string stored_name;
        Keywords stored_keywords;
    };
    const std::vector<Case> cases = {
        {"blank name is the default and its keyword", " \u3000", {}, "自定义产品", {"自定义产品"}},
        {"blank name keeps given keywords", "", {"词"}, "自定义产品", {"词"}},
        {"name cut to 32 characters", repeat("名", 40), {}, repeat("名", 32), {repeat("名", 32)}},
        {"name trimmed", "\t新品 ", {}, "新品", {"新品"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto added = store->add_product_logo_from_bytes(c.given_name, c.given_keywords, make_png(32, 32));
        EXPECT_OK(added);
        // Without a list there is no front element to read, so a failed case is recorded and
        // skipped.
        if (!added) continue;
        const auto newest = added->front();
        EXPECT_EQ(newest.name, c.stored_name);
        EXPECT_EQ(newest.keywords, c.stored_keywords);
        // Leaves the next logo alone in the table. Two custom logos with the same creation time
        // would be ordered by id, and front() could then be the older one.
        run_sql(*store, "DELETE FROM product_logos");
    }
}

TEST_F(ProductLogos, RefusedImagesWriteNothing) {
    // Padded to 64 bytes so that it is refused for its format and not for being too short.
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    gif.resize(64, 0);
    // An existing logo with a file gives the refused updates something they could damage.
    insert_logo("logo_custom_x", managed_file("logos", "logo_custom_x.png"), false, 1);
    const auto files_before = files_in("logos");
    const auto logos_before = logos();
    struct Case {
        std::string name;
        Bytes bytes;
        std::string message;
    };
    // Both calls must refuse an image with the same message. The last case is one pixel below the
    // 16x16 minimum on both sides, so it passes the format checks and fails on size alone.
    const std::vector<Case> cases = {
        {"too short", Bytes(10, 0xFF), "图片文件为空或已损坏"},
        {"not an image", Bytes(100, 'a'), "不支持的图片格式（仅支持 PNG / JPG / WebP）"},
        {"GIF", gif, "不支持的图片编码格式（仅支持 PNG / JPG / WebP）"},
        {"too small", make_webp(15, 15), "图片分辨率过小（需至少 16x16 像素）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::vector<ProductLogoRecord>> refused = fail(StudioError::validation(c.message));
        EXPECT_EQ(store->add_product_logo_from_bytes("n", {}, c.bytes), refused);
        EXPECT_EQ(store->update_product_logo("logo_custom_x", "n", {}, c.bytes), refused);
    }
    EXPECT_EQ(files_in("logos"), files_before);
    EXPECT_EQ(logos(), logos_before);
}

// The image itself is valid and only the row is refused, so whatever was written to the folder for
// it has to be gone when the call returns.
TEST_F(ProductLogos, AddThatCannotBeStoredLeavesNoFile) {
    refuse("INSERT", "product_logos");
    EXPECT_EQ(store->add_product_logo_from_bytes("n", {}, make_png(32, 32)),
              Result<std::vector<ProductLogoRecord>>(fail(StudioError::storage("refused"))));
    EXPECT_TRUE(files_in("logos").empty());
    EXPECT_TRUE(logos().empty());
}

// ---- Updating --------------------------------------------------------------------------------

TEST_F(ProductLogos, UpdatesOfNameAndKeywords) {
    const std::string file = managed_file("logos", "logo_custom_x.png");
    insert_logo("logo_custom_x", file, false, 1);
    struct Case {
        std::string name;
        std::string id;
        std::string given_name;
        Keywords given_keywords;
        Result<std::pair<std::string, Keywords>> expected;
    };
    // With a missing id and a blank name both errors would apply; the expected one shows that the
    // name is checked before the logo is looked up.
    const std::vector<Case> cases = {
        {"name and keywords",
         "logo_custom_x",
         " 飞书 ",
         {"飞书；Lark", "lark"},
         std::pair{"飞书", Keywords{"飞书", "Lark"}}},
        {"no keywords take the name", "logo_custom_x", "飞书", {}, std::pair{"飞书", Keywords{"飞书"}}},
        {"name cut", "logo_custom_x", repeat("名", 33), {"k"}, std::pair{repeat("名", 32), Keywords{"k"}}},
        {"blank name", "logo_custom_x", "\u3000", {"k"}, fail(StudioError::validation("产品 Logo 名称不能为空"))},
        {"blank name before the lookup",
         "logo_missing",
         " ",
         {},
         fail(StudioError::validation("产品 Logo 名称不能为空"))},
        {"missing logo", "logo_missing", "n", {}, fail(StudioError::not_found("未找到目标产品 Logo"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one row. Setting the time back to 1 makes sure that a time of now or
        // later comes from this case's update and not from an earlier one.
        run_sql(*store, "UPDATE product_logos SET updated_at = 1");
        const auto before = logos();
        const std::int64_t now = now_epoch_sec();
        const auto updated = store->update_product_logo(c.id, c.given_name, c.given_keywords);
        if (!c.expected) {
            EXPECT_EQ(updated, Result<std::vector<ProductLogoRecord>>(fail(c.expected.error())));
            EXPECT_EQ(logos(), before);
            continue;
        }
        EXPECT_OK(updated);
        if (!updated) continue;
        EXPECT_EQ(*updated, logos());
        const auto logo = find_logo(c.id);
        EXPECT_EQ(logo->name, c.expected->first);
        EXPECT_EQ(logo->keywords, c.expected->second);
        // No image was passed, so the path stays as it was, as does the creation time.
        EXPECT_EQ(logo->local_asset_path, file);
        EXPECT_GE(logo->updated_at, now);
        EXPECT_EQ(logo->created_at, 1);
    }
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(ProductLogos, ReplacingAnImage) {
    const std::string old_custom = managed_file("logos", "logo_custom_x.png");
    const std::string old_named = managed_file("logos", "logo_custom_named.png");
    insert_logo("logo_custom_x", old_custom, false, 1);
    insert_logo("logo_custom_named", old_named, false, 2);
    insert_logo("logo_doubao", "/builtin/logos/logo_doubao.png", true, 3);
    // This card's parameters name the second logo's file. That reference, not the logo's row, is
    // what must keep the old file on disk.
    add_card(params_naming("customLogoPaths", old_named));

    struct Case {
        std::string name;
        std::string id;
        std::string old_path;
        bool old_file_stays;
    };
    const std::vector<Case> cases = {
        {"custom logo", "logo_custom_x", old_custom, false},
        {"custom logo a card still shows", "logo_custom_named", old_named, true},
        {"built-in logo", "logo_doubao", "/builtin/logos/logo_doubao.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes webp = make_webp(32, 32);
        const auto updated = store->update_product_logo(c.id, "新名", {"k"}, webp);
        EXPECT_OK(updated);
        if (!updated) continue;
        EXPECT_EQ(*updated, logos());
        const auto logo = find_logo(c.id);
        // A replacement gets a new name: the id, an underscore, 32 generated characters and the
        // extension, 5 characters for .webp. It therefore differs from the old file's name, which
        // may have to stay beside it.
        const std::string prefix = path_to_text(root() / "logos" / (c.id + "_"));
        EXPECT_TRUE(logo->local_asset_path.starts_with(prefix)) << logo->local_asset_path;
        EXPECT_EQ(logo->local_asset_path.size(), prefix.size() + 32 + 5);
        EXPECT_TRUE(logo->local_asset_path.ends_with(".webp"));
        EXPECT_EQ(read_file_bytes(logo->local_asset_path).value(), webp);
        EXPECT_EQ(logo->name, "新名");
        // The built-in path was never created by this test, so its existence says nothing.
        if (!c.old_path.starts_with("/builtin/")) {
            EXPECT_EQ(fs::exists(c.old_path), c.old_file_stays);
        }
    }
    // Replacing the image keeps a built-in logo built-in.
    EXPECT_TRUE(find_logo("logo_doubao")->is_builtin);
    // Three new images and the one old file that the card still names; the other old file is gone.
    EXPECT_EQ(files_in("logos").size(), 4u);
}

// A file name is built from a logo's id only once the logo is known to exist: an id that names
// no logo (here one that climbs out of the folder) never reaches the file system.
TEST_F(ProductLogos, ReplacingTheImageOfAMissingLogoWritesNoFile) {
    // A folder that does not exist would fail the write itself, before the missing logo is noticed.
    for (const std::string id : {"logo_missing", "../../escaped", "../logos/x", "no_such_folder/x"}) {
        SCOPED_TRACE(id);
        // The image is valid, so the missing logo is the only ground for refusal.
        EXPECT_EQ(store->update_product_logo(id, "n", {}, make_png(32, 32)),
                  Result<std::vector<ProductLogoRecord>>(fail(StudioError::not_found("未找到目标产品 Logo"))));
    }
    EXPECT_TRUE(files_in("logos").empty());
    // A file written through ../ would not show up in the logos folder, so the walk covers the
    // fixture's whole directory. It compares beginnings because a suffix would follow the id in
    // the file name.
    for (const auto& entry : fs::recursive_directory_iterator(m_dir.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("escaped")) << entry.path();
}

TEST_F(ProductLogos, FailedReplacementKeepsTheLogoAndRemovesTheNewFile) {
    const std::string old_file = managed_file("logos", "logo_custom_x.png");
    insert_logo("logo_custom_x", old_file, false, 1);
    const auto before = logos();

    // The row update itself refused.
    const std::string trigger = refuse("UPDATE", "product_logos");
    // The old file must survive and the new one must not remain, so the folder is compared as an
    // exact set.
    EXPECT_EQ(store->update_product_logo("logo_custom_x", "新", {"k"}, make_png(32, 32)),
              Result<std::vector<ProductLogoRecord>>(fail(StudioError::storage("refused"))));
    EXPECT_EQ(logos(), before);
    EXPECT_EQ(files_in("logos"), std::set<std::string>{"logo_custom_x.png"});
    // The trigger has to go first, or the next update could fail because of it and not because of
    // the unreadable card.
    allow(trigger);

    // The reference check fails before anything changes: a card's parameters that cannot be read
    // as text.
    run_sql(*store,
            "INSERT INTO generator_cards (id, project_id, workflow_id, pos_x, pos_y, params_json, created_at, "
            "updated_at) VALUES ('gen_blob', ?1, 'w', 0.0, 0.0, CAST(?2 AS BLOB), 0, 0)",
            m_project, params_naming("refImageSource", old_file));
    const auto checked = store->update_product_logo("logo_custom_x", "新", {"k"}, make_png(32, 32));
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().kind(), ErrorKind::Storage);
    EXPECT_EQ(logos(), before);
    EXPECT_EQ(files_in("logos"), std::set<std::string>{"logo_custom_x.png"});
}

// ---- Deleting --------------------------------------------------------------------------------

TEST_F(ProductLogos, Deleting) {
    const std::string freed = managed_file("logos", "logo_custom_free.png");
    const std::string named = managed_file("logos", "logo_custom_named.png");
    insert_logo("logo_custom_free", freed, false, 1);
    insert_logo("logo_custom_named", named, false, 2);
    insert_logo("logo_coze", "/builtin/logos/logo_coze.png", true, 3);
    // The file is named under another parameter here than in the replacement test, and this must
    // protect it just the same.
    add_card(params_naming("bgImagePath", named));

    for (const auto& id : {"logo_custom_free", "logo_custom_named", "logo_coze"}) {
        SCOPED_TRACE(id);
        const auto after = store->delete_product_logo(id);
        EXPECT_OK(after);
        if (!after) continue;
        EXPECT_EQ(*after, logos());
        EXPECT_FALSE(find_logo(id));
    }
    // Both rows are gone by now, but only the file that no card names was removed with its row.
    EXPECT_FALSE(fs::exists(freed));
    EXPECT_TRUE(fs::exists(named));
    // Only the built-in logo leaves a tombstone; deleting the two custom ones adds none. The
    // tombstone does not make a second deletion succeed, which still reports that the logo was not
    // found.
    EXPECT_EQ(query_text(*store, "SELECT logo_id FROM deleted_builtin_logos"), "logo_coze");
    EXPECT_EQ(tombstones(), 1);
    EXPECT_EQ(store->delete_product_logo("logo_coze"),
              Result<std::vector<ProductLogoRecord>>(fail(StudioError::not_found("未找到待删除的产品 Logo"))));
}

TEST_F(ProductLogos, BuiltInLogoWithAReplacedImage) {
    insert_logo("logo_kimi", "/builtin/logos/logo_kimi.png", true, 1);
    run_sql(*store, "INSERT INTO deleted_builtin_logos VALUES ('logo_kimi', 7)");
    const auto replaced = store->update_product_logo("logo_kimi", "Kimi", {"kimi"}, make_png(32, 32));
    ASSERT_OK(replaced);
    // Read before the deletion, since the row that holds the path is about to go.
    const std::string managed = find_logo("logo_kimi")->local_asset_path;
    EXPECT_TRUE(fs::exists(managed));

    // Deleting it tombstones it (an earlier tombstone stays) and removes the managed file too.
    ASSERT_OK(store->delete_product_logo("logo_kimi"));
    EXPECT_FALSE(fs::exists(managed));
    // A deletion that rewrote the tombstone would show the present time here and not 7.
    EXPECT_EQ(query_int(*store, "SELECT deleted_at FROM deleted_builtin_logos WHERE logo_id = 'logo_kimi'"), 7);
    EXPECT_TRUE(files_in("logos").empty());
}

TEST_F(ProductLogos, FailedDeletionLeavesEverything) {
    struct Case {
        std::string name;
        std::string kind;
        std::string table;
        bool builtin;
    };
    // Deleting a built-in logo touches two tables. Refusing each in turn shows that neither change
    // remains without the other, whichever is made first.
    const std::vector<Case> cases = {
        {"custom row refused", "DELETE", "product_logos", false},
        {"built-in row refused", "DELETE", "product_logos", true},
        {"tombstone refused", "INSERT", "deleted_builtin_logos", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A built-in logo with a replaced image has a managed file to lose as well.
        const std::string file = managed_file("logos", "logo_x.png");
        insert_logo("logo_x", file, c.builtin, 1);
        const auto before = logos();
        const std::string trigger = refuse(c.kind, c.table);

        EXPECT_EQ(store->delete_product_logo("logo_x"),
                  Result<std::vector<ProductLogoRecord>>(fail(StudioError::storage("refused"))));
        EXPECT_EQ(logos(), before);
        EXPECT_EQ(tombstones(), 0);
        // The file has to outlive a failed deletion, or the row that is still there would point to
        // nothing.
        EXPECT_TRUE(fs::exists(file));

        // Must come before the cleanup, because the trigger that refuses deletions would refuse
        // this DELETE as well.
        allow(trigger);
        run_sql(*store, "DELETE FROM product_logos");
    }
}

}  // namespace
}  // namespace lumacrest::test
