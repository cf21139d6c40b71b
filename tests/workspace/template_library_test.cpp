/*
 * Drives the template library through the store: reading it, changing its groups and templates,
 * and importing custom images. Tests put rows and files in place with the fixture's helpers, make
 * a call, and compare its answer with a fresh read. Changes to groups and templates answer with a
 * snapshot of the library, an import with the one new record. A refused call must leave the
 * library as it was, and a deletion stopped halfway must leave both tables and files untouched.
 * Many tests run a table of cases in order on one store, so earlier cases can set the scene for
 * later ones.
 */
#include "util/clock.h"
#include "workspace/library_fixture.h"

#include <gmock/gmock.h>

namespace lumacrest::test {
namespace {

using ::testing::ElementsAre;

// Belongs to the id `grp_default` alone. Another group that merely carries the default flag gets a
// shorter refusal, so the two paths can be told apart.
const std::string kDefaultGroupRefusal = "默认分组不可删除（您可以直接重命名、移动或删除该组内的任意模板）";

// Counts pieces, not bytes: `repeat("组", 30)` is 30 characters but 90 bytes in UTF-8, which lets a
// test tell a limit in characters from one in bytes. Zero times gives an empty string.
std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Each helper loads the library afresh and keeps nothing between calls, so what it returns is the
// state at that moment. A test that needs the state from before a change has to save a copy first.
class TemplateLibrary : public LibraryTest {
protected:
    TemplateLibrarySnapshot library() {
        auto loaded = store->load_template_library();
        // The text after `<<` is evaluated when the check fails and not otherwise, so `error()` is
        // not called on a good result. An ASSERT cannot be used in a function that returns a
        // value; the empty snapshot below lets the test carry on instead.
        EXPECT_TRUE(loaded.has_value()) << loaded.error().debug_string();
        return loaded.value_or(TemplateLibrarySnapshot{});
    }

    std::vector<std::string> group_ids() {
        std::vector<std::string> ids;
        // Binding the loop to a member of the returned snapshot keeps the whole temporary alive
        // until the loop ends. A function call in between that returned a reference would not
        // extend its life in the same way.
        for (const auto& g : library().groups) ids.push_back(g.id);
        return ids;
    }

    std::vector<std::string> template_ids() {
        std::vector<std::string> ids;
        for (const auto& t : library().templates) ids.push_back(t.id);
        return ids;
    }

    // Hands out a copy, since the snapshot it searches is gone on return. An unknown id gives an
    // empty optional, which the deletion tests use as proof that the row went.
    std::optional<CoverTemplateRecord> find_template(const std::string& id) {
        for (auto& t : library().templates)
            if (t.id == id) return t;
        return std::nullopt;
    }

    // Counts the rows that record which built-in templates were deleted. Deleting a custom
    // template must not add one.
    std::int64_t tombstones() { return query_int(*store, "SELECT COUNT(*) FROM deleted_builtin_templates"); }
};

// ---- Reading ---------------------------------------------------------------------------------

TEST_F(TemplateLibrary, GroupsComeDefaultFirstThenBySortOrderThenOldest) {
    // Inserted out of the expected order on purpose. `grp_a` and `grp_a2` tie on sort order 1, so
    // their times 50 and 20 decide, and the older `grp_a2` comes first.
    insert_group("grp_b", "B", 2, false, 10);
    insert_group("grp_a", "A", 1, false, 50);
    insert_group("grp_a2", "A2", 1, false, 20);
    // Flagged default but not the default group's id: still listed first.
    run_sql(*store, "UPDATE template_groups SET sort_order = 9 WHERE id = 'grp_default'");
    // Templates come newest first whatever their group: the times 5, 7 and 6 give `tpl_2`,
    // `tpl_3`, `tpl_1`.
    insert_template("tpl_1", "grp_a", "/builtin/templates/1.webp", true, 5);
    insert_template("tpl_2", "grp_a", "/builtin/templates/2.webp", true, 7);
    insert_template("tpl_3", "grp_b", "/builtin/templates/3.webp", true, 6);

    const auto loaded = library();
    EXPECT_EQ(group_ids(), (std::vector<std::string>{"grp_default", "grp_a2", "grp_a", "grp_b"}));
    std::vector<std::uint64_t> counts;
    for (const auto& g : loaded.groups) counts.push_back(g.template_count);
    // In listing order: the default group and `grp_a2` are empty, `grp_a` holds two and `grp_b`
    // one. A group without templates must still be listed, with a count of 0.
    EXPECT_EQ(counts, (std::vector<std::uint64_t>{0, 0, 2, 1}));
    EXPECT_EQ(loaded.groups.front(), (TemplateGroup{"grp_default", "默认分组", 9, true, 0, 100}));
    EXPECT_EQ(template_ids(), (std::vector<std::string>{"tpl_2", "tpl_3", "tpl_1"}));
}

TEST_F(TemplateLibrary, TemplatesReadEveryStoredColumn) {
    // Without a column list the values go in by table order, so a column added to the table breaks
    // this statement. The 7 lands in the built-in flag, where any number but zero has to read as
    // true.
    run_sql(*store,
            "INSERT INTO template_items VALUES ('tpl_x', 'grp_default', '标题', '/builtin/templates/x.webp', '16:9', "
            "'cover_retitle_rebg_v1', '主标题', '副标题', 'pop_out', 7, 11, 12)");
    // No two text columns hold the same value, and neither do the two times, so a read that mixes
    // up columns shows as a difference.
    const CoverTemplateRecord expected{.id = "tpl_x",
                                       .group_id = "grp_default",
                                       .title = "标题",
                                       .local_asset_path = "/builtin/templates/x.webp",
                                       .native_aspect_ratio = "16:9",
                                       .recommended_workflow_id = "cover_retitle_rebg_v1",
                                       .example_main_title = "主标题",
                                       .example_sub_title = "副标题",
                                       .default_pop_fx = "pop_out",
                                       .is_builtin = true,
                                       .created_at = 11,
                                       .updated_at = 12};
    EXPECT_EQ(library().templates, std::vector<CoverTemplateRecord>{expected});
}

TEST_F(TemplateLibrary, EmptyLibraryReadsAsEmptyLists) {
    run_sql(*store, "DELETE FROM template_groups");
    EXPECT_EQ(library(), TemplateLibrarySnapshot{});
    // The read on a held connection is the same read.
    auto guard = store->lock_conn();
    ASSERT_TRUE(guard.has_value());
    EXPECT_EQ(WorkspaceStore::query_template_library_conn(*guard),
              Result<TemplateLibrarySnapshot>(TemplateLibrarySnapshot{}));
}

// ---- Groups ----------------------------------------------------------------------------------

TEST_F(TemplateLibrary, CreatedGroupsTakeTheNextSortOrder) {
    // Times are whole seconds, so the creation time is held between a reading before the call and
    // one after it rather than compared with an exact value.
    const std::int64_t before = now_epoch_sec();
    const auto first = store->create_template_group("  封面  ");
    ASSERT_OK(first);
    ASSERT_EQ(first->groups.size(), 2u);
    const TemplateGroup& made = first->groups[1];
    EXPECT_TRUE(made.id.starts_with("grp_"));
    // The prefix `grp_` takes 4 characters and the unique part 32.
    EXPECT_EQ(made.id.size(), 4u + 32u);
    EXPECT_EQ(made.name, "封面");
    EXPECT_EQ(made.sort_order, 1);
    EXPECT_FALSE(made.is_default);
    EXPECT_EQ(made.template_count, 0u);
    EXPECT_GE(made.created_at, before);
    EXPECT_LE(made.created_at, now_epoch_sec());

    // The next order is the highest one plus 1, not the number of groups: three groups exist here,
    // yet the new one gets 7 + 1 = 8.
    insert_group("grp_high", "高", 7, false, 1);
    const auto second = store->create_template_group("再一个");
    ASSERT_OK(second);
    EXPECT_EQ(second->groups.back().name, "再一个");
    EXPECT_EQ(second->groups.back().sort_order, 8);

    // With no group at all the first one gets 1.
    run_sql(*store, "DELETE FROM template_groups");
    const auto alone = store->create_template_group("唯一");
    ASSERT_OK(alone);
    ASSERT_EQ(alone->groups.size(), 1u);
    EXPECT_EQ(alone->groups[0].sort_order, 1);
}

TEST_F(TemplateLibrary, GroupNamesOnCreate) {
    // These two names are what the collision cases run into. The long one is exactly at the limit
    // of 24 characters, so a longer name can equal it once it has been cut.
    insert_group("grp_covers", "covers", 1, false, 1);
    insert_group("grp_long", repeat("长", 24), 2, false, 2);
    struct Case {
        std::string name;
        std::string given;
        // The stored name, or the refusal.
        Result<std::string> expected;
    };
    // The name is trimmed first, then cut, then compared. In the third case 23 letters, two spaces
    // and a `b` make 26 characters; the cut to 24 leaves the letters and one space, and that space
    // stays. A refusal quotes the name as trimmed and cut, in the caller's case, not the stored
    // one. Accepted names remain for the cases after them.
    const std::vector<Case> cases = {
        {"trimmed of Unicode white space", "\u3000 新组\t\n", "新组"},
        {"cut to 24 characters, not bytes", repeat("组", 30), repeat("组", 24)},
        {"cut kept without a second trim", repeat("a", 23) + "  b", repeat("a", 23) + " "},
        {"blank", " \u3000\t", fail(StudioError::validation("请输入分组名称"))},
        {"empty", "", fail(StudioError::validation("请输入分组名称"))},
        {"ASCII case ignored", "Covers", fail(StudioError::validation("已存在同名分组「Covers」"))},
        {"compared after the trim", "  COVERS ", fail(StudioError::validation("已存在同名分组「COVERS」"))},
        {"compared after the cut", repeat("长", 26),
         fail(StudioError::validation("已存在同名分组「" + repeat("长", 24) + "」"))},
        {"full-width letter is another name", "Ｃovers", "Ｃovers"},
        {"non-ASCII case is not folded", "ÉTÉ", "ÉTÉ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = library();
        const auto created = store->create_template_group(c.given);
        if (!c.expected) {
            // Comparing whole results checks the kind of the error as well as its text.
            EXPECT_EQ(created, Result<TemplateLibrarySnapshot>(fail(c.expected.error())));
            EXPECT_EQ(library(), before);
            continue;
        }
        EXPECT_OK(created);
        // Goes on with the next case, where an ASSERT would end the test and skip the rest of the
        // table.
        if (!created) continue;
        EXPECT_EQ(created->groups.size(), before.groups.size() + 1);
        // The new group has the highest sort order so far, which is what puts it at the back.
        EXPECT_EQ(created->groups.back().name, *c.expected);
    }
    // "ÉTÉ" and "été" differ only outside ASCII.
    EXPECT_OK(store->create_template_group("été"));
}

TEST_F(TemplateLibrary, GroupRenames) {
    insert_group("grp_a", "Alpha", 1, false, 1);
    insert_group("grp_b", "Beta", 2, false, 2);
    struct Case {
        std::string name;
        std::string id;
        std::string given;
        Result<std::string> expected;
    };
    // The cases run on one library, so `grp_a` changes name as they go while `grp_b` stays `Beta`
    // for the collisions. The first two show that a group does not collide with itself. In the
    // third, trimming leaves 25 characters and the cut leaves 24.
    const std::vector<Case> cases = {
        {"own name", "grp_a", "Alpha", "Alpha"},
        {"own name in another case", "grp_a", "ALPHA", "ALPHA"},
        {"trimmed and cut", "grp_a", " " + repeat("名", 25) + " ", repeat("名", 24)},
        {"default group takes a name", "grp_default", "我的默认", "我的默认"},
        {"blank", "grp_a", "\t ", fail(StudioError::validation("分组名称不能为空"))},
        {"another group's name", "grp_a", "beta", fail(StudioError::validation("已存在同名分组「beta」"))},
        // The name test comes before the existence test.
        {"missing id with a taken name", "grp_missing", "Beta",
         fail(StudioError::validation("已存在同名分组「Beta」"))},
        {"missing id", "grp_missing", "Gamma", fail(StudioError::not_found("未找到目标模板分组"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = library();
        const auto renamed = store->rename_template_group(c.id, c.given);
        if (!c.expected) {
            EXPECT_EQ(renamed, Result<TemplateLibrarySnapshot>(fail(c.expected.error())));
            EXPECT_EQ(library(), before);
            continue;
        }
        EXPECT_OK(renamed);
        if (!renamed) continue;
        // Reads the row itself, so a name that was right in the answer but never stored would be
        // noticed.
        EXPECT_EQ(query_text(*store, "SELECT name FROM template_groups WHERE id = ?1", c.id), *c.expected);
        EXPECT_EQ(renamed->groups, library().groups);
    }
}

TEST_F(TemplateLibrary, GroupDeletionRefusals) {
    // Carries the default flag under another id, which leads to the flag check instead of the
    // check on the id.
    insert_group("grp_flagged", "旗", 1, true, 1);
    struct Case {
        std::string name;
        std::string id;
        StudioError expected;
    };
    const std::vector<Case> cases = {
        {"the default group", "grp_default", StudioError::validation(kDefaultGroupRefusal)},
        {"missing group", "grp_missing", StudioError::not_found("未找到待删除的模板分组")},
        {"another group flagged default", "grp_flagged", StudioError::validation("默认分组不可删除")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = library();
        // The refusal must not depend on what was to happen to the templates, so both choices are
        // tried against the same saved state.
        for (const bool delete_templates : {false, true}) {
            EXPECT_EQ(store->delete_template_group(c.id, delete_templates),
                      Result<TemplateLibrarySnapshot>(fail(c.expected)));
        }
        EXPECT_EQ(library(), before);
    }
    // The default group's id is refused before any lookup, even when its row is gone.
    run_sql(*store, "DELETE FROM template_groups WHERE id = 'grp_default'");
    EXPECT_EQ(store->delete_template_group("grp_default", true),
              Result<TemplateLibrarySnapshot>(fail(StudioError::validation(kDefaultGroupRefusal))));
}

TEST_F(TemplateLibrary, DeletingAGroupMovesItsTemplatesToTheDefaultGroup) {
    insert_group("grp_a", "A", 1, false, 1);
    const std::string custom = managed_file("templates", "tpl_custom_a.png");
    insert_template("tpl_custom_a", "grp_a", custom, false, 1);
    insert_template("tpl_builtin", "grp_a", "/builtin/templates/b.webp", true, 2);
    insert_template("tpl_elsewhere", "grp_default", "/builtin/templates/c.webp", true, 3);
    // The templates start with times 1 to 3, far below the present. A moved template must carry a
    // time from this reading on, and one that was already in the default group must keep its 3.
    const std::int64_t before = now_epoch_sec();

    const auto after = store->delete_template_group("grp_a", false);
    ASSERT_OK(after);
    EXPECT_EQ(*after, library());
    ASSERT_EQ(after->groups.size(), 1u);
    EXPECT_EQ(after->groups[0].template_count, 3u);
    for (const auto& t : after->templates) {
        SCOPED_TRACE(t.id);
        EXPECT_EQ(t.group_id, "grp_default");
        if (t.id == "tpl_elsewhere")
            EXPECT_EQ(t.updated_at, 3);
        else
            EXPECT_GE(t.updated_at, before);
    }
    // The template moved but still uses its image, so the file stays. For the same reason the
    // built-in one gets no tombstone: it was not deleted.
    EXPECT_TRUE(fs::exists(custom));
    EXPECT_EQ(tombstones(), 0);
}

TEST_F(TemplateLibrary, DeletingAGroupWithItsTemplates) {
    insert_group("grp_a", "A", 1, false, 1);
    // Four fates side by side: a custom image nothing else uses, one that a card names, a built-in
    // template, and a template of another group. The first loses row and file, the second its row
    // alone, the third its row with a tombstone, and the last keeps everything.
    const std::string freed = managed_file("templates", "tpl_custom_free.png");
    const std::string named = managed_file("templates", "tpl_custom_named.png");
    insert_template("tpl_custom_free", "grp_a", freed, false, 1);
    insert_template("tpl_custom_named", "grp_a", named, false, 2);
    insert_template("tpl_cutout_001", "grp_a", "/builtin/templates/tpl_cutout_001.webp", true, 3);
    insert_template("tpl_kept", "grp_default", managed_file("templates", "tpl_kept.png"), false, 4);
    // The card's parameters hold the path of this image. Removing the file with its template would
    // leave the card pointing at nothing.
    add_card(params_naming("refImageSource", named));
    // An earlier tombstone of the same template stays as it was.
    run_sql(*store, "INSERT INTO deleted_builtin_templates VALUES ('tpl_cutout_001', 5)");

    const auto after = store->delete_template_group("grp_a", true);
    ASSERT_OK(after);
    EXPECT_EQ(*after, library());
    EXPECT_THAT(template_ids(), ElementsAre("tpl_kept"));
    EXPECT_EQ(group_ids(), std::vector<std::string>{"grp_default"});
    EXPECT_FALSE(fs::exists(freed));
    EXPECT_TRUE(fs::exists(named));
    EXPECT_EQ(files_in("templates"), (std::set<std::string>{"tpl_custom_named.png", "tpl_kept.png"}));
    // The count stays at 1 because custom templates leave no tombstone and the built-in one
    // already had its own. The time 5 shows that the old row was kept, not replaced.
    EXPECT_EQ(tombstones(), 1);
    EXPECT_EQ(
        query_int(*store, "SELECT deleted_at FROM deleted_builtin_templates WHERE template_id = 'tpl_cutout_001'"), 5);
}

TEST_F(TemplateLibrary, FailedGroupDeletionLeavesEverything) {
    struct Case {
        std::string name;
        std::string kind;
        std::string table;
        bool delete_templates;
    };
    // Each case breaks the deletion at another statement. In the second the templates have already
    // been moved when the group row is refused, so the move has to be rolled back too. The
    // tombstone case needs the built-in template, since a custom one would never reach that
    // insert.
    const std::vector<Case> cases = {
        {"group row refused", "DELETE", "template_groups", true},
        {"group row refused after the move", "DELETE", "template_groups", false},
        {"templates refused", "DELETE", "template_items", true},
        {"tombstone refused", "INSERT", "deleted_builtin_templates", true},
        {"move refused", "UPDATE", "template_items", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run_sql(*store, "DELETE FROM template_items");
        insert_group("grp_doomed", "注定", 1, false, 1);
        const std::string file = managed_file("templates", "tpl_custom_doomed.png");
        insert_template("tpl_custom_doomed", "grp_doomed", file, false, 1);
        insert_template("tpl_builtin_doomed", "grp_doomed", "/builtin/templates/d.webp", true, 2);
        // Taken after the rows are in place and before the trigger, so it is the state a rollback
        // has to restore.
        const auto before = library();
        const std::string trigger = refuse(c.kind, c.table);

        EXPECT_EQ(store->delete_template_group("grp_doomed", c.delete_templates),
                  Result<TemplateLibrarySnapshot>(fail(StudioError::storage("refused"))));
        EXPECT_EQ(library(), before);
        EXPECT_EQ(tombstones(), 0);
        // A rollback cannot bring back a deleted file. The image may therefore go once the rows
        // are gone for good, and no sooner.
        EXPECT_TRUE(fs::exists(file));

        // The trigger has to be lifted before the clean-up, or it would refuse the deletes below
        // as well.
        allow(trigger);
        run_sql(*store, "DELETE FROM template_items");
        run_sql(*store, "DELETE FROM template_groups WHERE id = 'grp_doomed'");
    }
}

// ---- Templates -------------------------------------------------------------------------------

TEST_F(TemplateLibrary, MovingTemplates) {
    insert_group("grp_a", "A", 1, false, 1);
    insert_template("tpl_1", "grp_default", "/builtin/templates/1.webp", true, 1);
    struct Case {
        std::string name;
        std::string template_id;
        std::string target;
        std::optional<StudioError> refusal;
    };
    // Order matters: the first case puts `tpl_1` into `grp_a`, which makes the second a move into
    // the group it is already in.
    const std::vector<Case> cases = {
        {"into another group", "tpl_1", "grp_a", std::nullopt},
        {"into the group it is in", "tpl_1", "grp_a", std::nullopt},
        {"missing target", "tpl_1", "grp_missing", StudioError::not_found("目标分组不存在")},
        // The target is looked at first.
        {"missing template and target", "tpl_missing", "grp_missing", StudioError::not_found("目标分组不存在")},
        {"missing template", "tpl_missing", "grp_a", StudioError::not_found("未找到待移动的模板")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the time back to 1 before each case. Without this a successful move that did not
        // renew the time could pass on the value left by the case before, above all the move into
        // the same group.
        run_sql(*store, "UPDATE template_items SET updated_at = 1");
        const auto before = library();
        const std::int64_t now = now_epoch_sec();
        const auto moved = store->move_template_item(c.template_id, c.target);
        if (c.refusal) {
            EXPECT_EQ(moved, Result<TemplateLibrarySnapshot>(fail(*c.refusal)));
            EXPECT_EQ(library(), before);
            continue;
        }
        EXPECT_OK(moved);
        if (!moved) continue;
        EXPECT_EQ(*moved, library());
        EXPECT_EQ(find_template(c.template_id)->group_id, c.target);
        EXPECT_GE(find_template(c.template_id)->updated_at, now);
    }
}

TEST_F(TemplateLibrary, RenamingTemplates) {
    insert_template("tpl_1", "grp_default", "/builtin/templates/1.webp", true, 1);
    struct Case {
        std::string name;
        std::string id;
        std::string given;
        Result<std::string> expected;
    };
    // Titles may have 40 characters where group names have 24. U+2003 is a wide space that counts
    // as white space, so that title is blank. The blank title with an unknown id shows the order
    // of the checks: title first, then lookup.
    const std::vector<Case> cases = {
        {"built-in takes a new title", "tpl_1", "  新标题 ", "新标题"},
        {"cut to 40 characters", "tpl_1", repeat("题", 50), repeat("题", 40)},
        {"blank", "tpl_1", "\u2003", fail(StudioError::validation("模板名称不能为空"))},
        {"blank before the lookup", "tpl_missing", "", fail(StudioError::validation("模板名称不能为空"))},
        {"missing template", "tpl_missing", "名", fail(StudioError::not_found("未找到目标模板"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = library();
        const auto renamed = store->rename_template_item(c.id, c.given);
        if (!c.expected) {
            EXPECT_EQ(renamed, Result<TemplateLibrarySnapshot>(fail(c.expected.error())));
            EXPECT_EQ(library(), before);
            continue;
        }
        EXPECT_OK(renamed);
        if (!renamed) continue;
        EXPECT_EQ(*renamed, library());
        EXPECT_EQ(find_template(c.id)->title, *c.expected);
    }
}

TEST_F(TemplateLibrary, DeletingTemplates) {
    const std::string freed = managed_file("templates", "tpl_custom_free.png");
    const std::string named = managed_file("templates", "tpl_custom_named.png");
    insert_template("tpl_custom_free", "grp_default", freed, false, 1);
    insert_template("tpl_custom_named", "grp_default", named, false, 2);
    insert_template("tpl_cutout_002", "grp_default", "/builtin/templates/tpl_cutout_002.webp", true, 3);
    // Has to be there before the loop, because the use of the image by a card is judged while its
    // template is being deleted.
    add_card(params_naming("refImageSource", named));

    for (const auto& id : {"tpl_custom_free", "tpl_custom_named", "tpl_cutout_002"}) {
        SCOPED_TRACE(id);
        const auto after = store->delete_template_item(id);
        EXPECT_OK(after);
        if (!after) continue;
        EXPECT_EQ(*after, library());
        EXPECT_FALSE(find_template(id));
    }
    EXPECT_FALSE(fs::exists(freed));
    // A card still shows it, so it stays on disk without its template.
    EXPECT_TRUE(fs::exists(named));
    EXPECT_EQ(query_text(*store, "SELECT template_id FROM deleted_builtin_templates"), "tpl_cutout_002");
    EXPECT_EQ(tombstones(), 1);

    // The row is gone, so a second deletion finds nothing. The tombstone left by the first does
    // not count as a template.
    EXPECT_EQ(store->delete_template_item("tpl_cutout_002"),
              Result<TemplateLibrarySnapshot>(fail(StudioError::not_found("未找到待删除的模板"))));
}

TEST_F(TemplateLibrary, FailedTemplateDeletionLeavesEverything) {
    struct Case {
        std::string name;
        std::string kind;
        std::string table;
        bool builtin;
    };
    const std::vector<Case> cases = {
        {"custom row refused", "DELETE", "template_items", false},
        {"built-in row refused", "DELETE", "template_items", true},
        {"tombstone refused", "INSERT", "deleted_builtin_templates", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = managed_file("templates", "tpl_x.png");
        // A built-in template points at a packaged path, not at the managed file. The file is made
        // in each case all the same, so that the check for it below holds throughout.
        insert_template("tpl_x", "grp_default", c.builtin ? "/builtin/templates/x.webp" : file, c.builtin, 1);
        const auto before = library();
        const std::string trigger = refuse(c.kind, c.table);

        EXPECT_EQ(store->delete_template_item("tpl_x"),
                  Result<TemplateLibrarySnapshot>(fail(StudioError::storage("refused"))));
        EXPECT_EQ(library(), before);
        EXPECT_EQ(tombstones(), 0);
        // As with groups, the image must outlast a deletion that was rolled back.
        EXPECT_TRUE(fs::exists(file));

        allow(trigger);
        run_sql(*store, "DELETE FROM template_items");
    }
}

// ---- Custom imports --------------------------------------------------------------------------

TEST_F(TemplateLibrary, ImportedTemplatesSnapToTheNearestRatio) {
    struct Case {
        std::string name;
        std::uint32_t width;
        std::uint32_t height;
        std::string ratio;
    };
    // Ratios are width by height. A square is 1.0, which is 0.25 from 3:4 and 0.33 from 4:3, so it
    // becomes 3:4. 1500 by 1000 is 1.5, which is 0.17 from 4:3 and 0.28 from 16:9, so it becomes
    // 4:3.
    const std::vector<Case> cases = {
        {"square", 1000, 1000, "3:4"},        {"tall phone", 1080, 1920, "9:16"},  {"wide screen", 1920, 1080, "16:9"},
        {"four by three", 1600, 1200, "4:3"}, {"three by two", 1500, 1000, "4:3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto added = store->add_custom_template_from_bytes("grp_default", c.name, make_jpeg(c.width, c.height));
        EXPECT_OK(added);
        if (!added) continue;
        EXPECT_EQ(added->native_aspect_ratio, c.ratio);
    }
}

TEST_F(TemplateLibrary, ImportStoresTheFileAndTheRow) {
    insert_group("grp_a", "A", 1, false, 1);
    const Bytes webp = make_webp(40, 30);
    const std::int64_t before = now_epoch_sec();
    const auto added = store->add_custom_template_from_bytes("grp_a", "  我的模板 ", webp);
    ASSERT_OK(added);
    EXPECT_TRUE(added->id.starts_with("tpl_custom_"));
    // The prefix `tpl_custom_` takes 11 characters and the unique part 32. The file carries the
    // same id with the extension of its format, so each import gets a file of its own.
    EXPECT_EQ(added->id.size(), 11u + 32u);
    EXPECT_EQ(added->group_id, "grp_a");
    EXPECT_EQ(added->title, "我的模板");
    EXPECT_EQ(added->local_asset_path, path_to_text(root() / "templates" / (added->id + ".webp")));
    // The bytes on disk are the ones handed in. The image is decoded to check it but is not
    // encoded again.
    EXPECT_EQ(read_file_bytes(added->local_asset_path).value(), webp);
    EXPECT_EQ(added->native_aspect_ratio, "4:3");
    EXPECT_EQ(added->recommended_workflow_id, "viral_cover_recreate_v1");
    EXPECT_EQ(added->example_main_title, "");
    EXPECT_EQ(added->example_sub_title, "");
    EXPECT_EQ(added->default_pop_fx, "keep_original");
    EXPECT_FALSE(added->is_builtin);
    EXPECT_GE(added->created_at, before);
    EXPECT_EQ(added->updated_at, added->created_at);
    // The answer is exactly what is stored.
    EXPECT_EQ(library().templates, std::vector<CoverTemplateRecord>{*added});
}

TEST_F(TemplateLibrary, ImportTitlesAndGroups) {
    insert_group("grp_a", "A", 1, false, 1);
    struct Case {
        std::string name;
        std::string group;
        std::string title;
        std::string stored_group;
        std::string stored_title;
    };
    // Importing is more lenient than editing. An unknown group falls back to the default one,
    // where a move would refuse it, and a blank title gets a stock name, where a rename would
    // fail. Group ids are compared with case, unlike group names.
    const std::vector<Case> cases = {
        {"named group", "grp_a", "标题", "grp_a", "标题"},
        {"missing group", "grp_missing", "标题", "grp_default", "标题"},
        {"no group", "", "标题", "grp_default", "标题"},
        {"group id matched exactly", "GRP_A", "标题", "grp_default", "标题"},
        {"blank title", "grp_a", " \u3000 ", "grp_a", "自定义封面模板"},
        {"long title", "grp_a", repeat("题", 50), "grp_a", repeat("题", 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto added = store->add_custom_template_from_bytes(c.group, c.title, make_png(32, 32));
        EXPECT_OK(added);
        if (!added) continue;
        EXPECT_EQ(added->group_id, c.stored_group);
        EXPECT_EQ(added->title, c.stored_title);
        EXPECT_EQ(find_template(added->id), *added);
    }
}

TEST_F(TemplateLibrary, RefusedImportsWriteNothing) {
    // Six header bytes padded to 64, so the data is long enough to be recognised as a GIF. It then
    // gets the message for a known but unsupported format, not the one for data that is no image.
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    gif.resize(64, 0);
    // Noise compresses badly, so half the file still holds the header but lacks much of the pixel
    // data. The format is recognised and the failure comes from decoding.
    Bytes truncated = make_png(64, 64, Pattern::Noise);
    truncated.resize(truncated.size() / 2);
    struct Case {
        std::string name;
        Bytes bytes;
        std::string message_start;
    };
    // 25 MB is 25 * 1024 * 1024 = 26,214,400 bytes, and the second case is one byte over. Its
    // zeros are no image either, so its message shows that size is checked before format. The last
    // case is one pixel short in height alone, which is enough to be refused.
    const std::vector<Case> cases = {
        {"too short", Bytes(15, 0x89), "图片文件为空或已损坏"},
        {"too large", Bytes(26'214'401, 0), "单张图片体积不能超过 25MB"},
        {"not an image", Bytes(64, 'x'), "不支持的图片格式（仅支持 PNG / JPG / WebP）"},
        {"GIF", gif, "不支持的图片编码格式（仅支持 PNG / JPG / WebP）"},
        {"truncated PNG", truncated, "图片内容解码校验失败："},
        {"too small", make_png(16, 15), "图片分辨率过小（需至少 16x16 像素）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto added = store->add_custom_template_from_bytes("grp_default", "t", c.bytes);
        EXPECT_FALSE(added.has_value());
        if (added) continue;
        EXPECT_EQ(added.error().kind(), ErrorKind::Validation);
        // Compares the start alone, because the decoding message ends in details that come from
        // the decoder.
        EXPECT_TRUE(added.error().message().starts_with(c.message_start)) << added.error().message();
    }
    EXPECT_TRUE(files_in("templates").empty());
    EXPECT_TRUE(library().templates.empty());
}

TEST_F(TemplateLibrary, ImportThatCannotBeStoredLeavesNoFile) {
    // Without the default group the fallback insert fails on its foreign key, as it does when the
    // chosen group is deleted between the lookup and the insert.
    run_sql(*store, "DELETE FROM template_groups");
    const auto orphan = store->add_custom_template_from_bytes("grp_gone", "t", make_png(32, 32));
    ASSERT_FALSE(orphan.has_value());
    EXPECT_EQ(orphan.error().kind(), ErrorKind::Storage);
    EXPECT_EQ(orphan.error().message(), "FOREIGN KEY constraint failed");
    EXPECT_TRUE(files_in("templates").empty());

    // With the default group back the foreign key holds again, so this time it is the trigger that
    // stops the insert. Either way the image must not stay behind without a row.
    insert_group("grp_default", "默认分组", 0, true, 1);
    refuse("INSERT", "template_items");
    EXPECT_EQ(store->add_custom_template_from_bytes("grp_default", "t", make_png(32, 32)),
              Result<CoverTemplateRecord>(fail(StudioError::storage("refused"))));
    EXPECT_TRUE(files_in("templates").empty());
    EXPECT_TRUE(library().templates.empty());
}

TEST_F(TemplateLibrary, ImportWhoseFileCannotBeWrittenStoresNothing) {
    // A regular file takes the folder's place, so a path below it fails with ENOTDIR. Unlike
    // removed permissions, this also stops a test that runs as root.
    fs::remove_all(root() / "templates");
    ASSERT_OK(write_file_bytes(root() / "templates", Bytes{1}));
    const auto added = store->add_custom_template_from_bytes("grp_default", "t", make_png(32, 32));
    EXPECT_EQ(added, Result<CoverTemplateRecord>(fail(StudioError::from_errno(ENOTDIR))));
    // The opposite of the test before: without its file the template must not get a row, which
    // would point at an image that does not exist.
    EXPECT_TRUE(library().templates.empty());
}

}  // namespace
}  // namespace lumacrest::test
