/*
 * Runs collect_logo_inputs against a store and image files on disk, and checks which logos it
 * answers, in what order and how many. A test adds logos through the fixture, sets the card's
 * title, hand-picked ids and attached paths, then compares the answer with a list built from the
 * values add_logo returned. The fixture empties the library first and stamps rows with falling
 * times, so the order of the add_logo calls is the library's order. The seeded test at the end
 * keeps the library as the store creates it.
 */
#include "kie/logo_matching.h"

#include "support/image_fixtures.h"
#include "support/store_fixture.h"
#include "util/files.h"
#include "workspace/product_logos.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace lumacrest {

// Stands outside the test namespace because GoogleTest finds PrintTo by argument-dependent lookup,
// in the namespace of the printed type.
inline void PrintTo(const LogoInput& input, std::ostream* out) {
    *out << "{" << input.path << ", " << (input.name ? *input.name : "(no name)") << "}";
}

namespace test {
namespace {

namespace fs = std::filesystem;

const fs::path kResourceRoot = LUMACREST_RESOURCE_ROOT;
// The expected counts rest on the limits the catalog gives these two models, so a change of either
// limit there changes the results here.
constexpr std::string_view kSixteenImageModel = "gpt-image-2-6/sunburst-image-to-image";
constexpr std::string_view kEightImageModel = "flux-2/pro-image-to-image";

// A store whose library holds only the logos a test adds, each with a real image file in the
// managed `logos` folder, listed in the order they were added.
class LogoInputs : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the code below would go on with a store that may not be there.
        if (HasFatalFailure()) return;
        auto loaded = load_builtin_engine_catalogs();
        ASSERT_OK(loaded);
        catalogs = std::move(*loaded);
        // The seeded logos have keywords of their own, and one of them could match a test's title
        // and take a place in the answer.
        run_sql(*store, "DELETE FROM product_logos");
    }

    // Writes the image as well as the row, because a logo whose file is missing is left out of the
    // answer. Returns the entry that collect should give for this logo.
    LogoInput add_logo(const std::string& id, const std::vector<std::string>& keywords) {
        const fs::path file = root() / "logos" / (id + ".png");
        EXPECT_TRUE(write_file_bytes(file, make_png(8, 8)).has_value());
        const std::string path = path_to_text(file);
        insert_logo_row(id, keywords, path);
        return {path, "名称 " + id};
    }

    // Writes the row alone, so two rows can share one file. The first row is stamped 1000, the
    // second 999, and both time columns get the same value.
    void insert_logo_row(const std::string& id, const std::vector<std::string>& keywords, const std::string& path) {
        // Newest first in the list, so earlier additions get later times.
        run_sql(*store,
                "INSERT INTO product_logos (id, name, keywords_json, local_asset_path, is_builtin, created_at, "
                "updated_at) VALUES (?1, ?2, ?3, ?4, 0, ?5, ?5)",
                id, "名称 " + id, keywords_to_stored(keywords), path, std::int64_t{1000} - m_added++);
    }

    Result<std::vector<LogoInput>> collect(const GeneratorCardParams& params, std::string_view model_id,
                                           std::size_t images_before_logos) {
        return collect_logo_inputs(catalogs, *store, kResourceRoot, params, model_id, images_before_logos);
    }

    EngineCatalogs catalogs;

private:
    std::int64_t m_added = 0;
};

// A count past the end gives the whole list.
std::vector<LogoInput> first(const std::vector<LogoInput>& inputs, std::size_t count) {
    return {inputs.begin(), inputs.begin() + static_cast<std::ptrdiff_t>(std::min(count, inputs.size()))};
}

TEST_F(LogoInputs, CapIsTheModelLimitLessTheImagesBeforeLogos) {
    GeneratorCardParams params;
    std::vector<LogoInput> picked;
    // Twenty picks exceed the largest budget below, 15, so the cap decides the length in each
    // case. The title stays empty, so the picks alone fill the answer.
    for (int i = 0; i < 20; ++i) {
        const std::string id = "logo_custom_" + std::to_string(i);
        picked.push_back(add_logo(id, {"kw" + std::to_string(i)}));
        params.selected_logo_ids.push_back(id);
    }
    struct Case {
        const char* name;
        std::string_view model_id;
        std::size_t images_before_logos;
        std::size_t expected;
    };
    // Each expected count is the limit less the images before the logos: 16 - 2 = 14, 10 - 1 = 9.
    // An unknown model counts as one with a limit of 8, giving 8 - 2 = 6. The id with a leading
    // blank is unknown too, so it gets 8 - 1 = 7 and not the 9 of the same id without it.
    const Case cases[] = {
        {"16-image model with a persona", kSixteenImageModel, 2, 14},
        {"16-image model, template alone", kSixteenImageModel, 1, 15},
        {"8-image model", kEightImageModel, 1, 7},
        {"model the catalog does not know", "no-such-model", 2, 6},
        {"model id compared exactly, blanks and all", " flux-3/klein-edit-image", 1, 7},
        {"10-image model", "flux-3/klein-edit-image", 1, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(collect(params, c.model_id, c.images_before_logos), first(picked, c.expected));
    }
}

// All three sources hold a logo, so an empty answer can come from the budget alone.
TEST_F(LogoInputs, CapNotAboveTheImagesBeforeLogosAnswersNothingWithoutReadingTheLibrary) {
    GeneratorCardParams params;
    params.main_title = "pixa 教程";
    add_logo("logo_pixa", {"pixa"});
    params.selected_logo_ids = {"logo_pixa"};
    params.custom_logo_paths = {"/attached.png"};
    // A read of the library would fail now.
    run_sql(*store, "DROP TABLE product_logos");
    // The expected value is an empty success, so a storage error from the dropped table would fail
    // the comparison.
    EXPECT_EQ(collect(params, kEightImageModel, 8), Result<std::vector<LogoInput>>{});
    // Nine images against a limit of eight: a plain subtraction of these unsigned counts would
    // wrap round to a huge budget.
    EXPECT_EQ(collect(params, kEightImageModel, 9), Result<std::vector<LogoInput>>{});
    EXPECT_EQ(collect(params, "no-such-model", 8), Result<std::vector<LogoInput>>{});
}

TEST_F(LogoInputs, FailedLibraryReadIsAStorageError) {
    GeneratorCardParams params;
    // The attached logo needs nothing from the library, yet the failed read fails the whole call
    // and does not shrink the answer to this one entry.
    params.custom_logo_paths = {"/attached.png"};
    run_sql(*store, "DROP TABLE product_logos");
    const auto inputs = collect(params, kSixteenImageModel, 1);
    ASSERT_FALSE(inputs.has_value());
    EXPECT_EQ(inputs.error().kind(), ErrorKind::Storage);
    EXPECT_NE(inputs.error().message().find("product_logos"), std::string::npos) << inputs.error().message();
}

TEST_F(LogoInputs, AutomaticMatchesThenHandPickedThenAttachedWithinTheBudget) {
    const LogoInput pixa = add_logo("logo_pixa", {"pixa"});
    const LogoInput note = add_logo("logo_note", {"note"});
    const LogoInput jianying = add_logo("logo_jianying", {"剪映"});
    const LogoInput jimeng = add_logo("logo_jimeng", {"即梦"});
    GeneratorCardParams params;
    // The title names note first while the library lists pixa first. The answer follows the title.
    params.main_title = "note 和 pixa";
    // pixa is matched too: it keeps its automatic place. An unknown id is ignored.
    params.selected_logo_ids = {"logo_jimeng", "logo_pixa", "logo_unknown", "logo_jianying"};
    // Of these five entries one is added. Blanks round a path are cut, the ideographic space
    // U+3000 included, entries left empty are dropped, pixa's path is already in the answer, and
    // the last repeats the first. The test makes no file at the attached path, and it is expected
    // all the same.
    params.custom_logo_paths = {"  /picked/attached.png\t", "", " \u3000", " " + pixa.path + " ",
                                "/picked/attached.png"};
    // The hand-picked logos keep the order of selected_logo_ids, jimeng before jianying, though
    // the library has them the other way round. An attached file has no name.
    const std::vector<LogoInput> all{note, pixa, jimeng, jianying, {"/picked/attached.png", std::nullopt}};

    struct Case {
        std::size_t images_before_logos;
        std::size_t expected;
    };
    // The model takes 8 images. With 1 before the logos the budget is 7 and all five fit; with 5
    // before them it is 3, which leaves note, pixa and jimeng; with 7 before them note alone is
    // left.
    for (const Case c : {Case{1, 5}, Case{3, 5}, Case{5, 3}, Case{6, 2}, Case{7, 1}}) {
        SCOPED_TRACE("budget " + std::to_string(8 - c.images_before_logos));
        EXPECT_EQ(collect(params, kEightImageModel, c.images_before_logos), first(all, c.expected));
    }
}

TEST_F(LogoInputs, ExcludedLogoIsStillHandPickable) {
    const LogoInput pixa = add_logo("logo_pixa", {"pixa"});
    const LogoInput note = add_logo("logo_note", {"note"});
    GeneratorCardParams params;
    params.main_title = "pixa 和 note";
    params.excluded_auto_logo_ids = {"logo_pixa"};
    EXPECT_EQ(collect(params, kSixteenImageModel, 1), (std::vector<LogoInput>{note}));
    // The exclusion stays in force, so pixa comes in as a hand-picked logo, after note, although
    // the title names it first.
    params.selected_logo_ids = {"logo_pixa"};
    EXPECT_EQ(collect(params, kSixteenImageModel, 1), (std::vector<LogoInput>{note, pixa}));
}

TEST_F(LogoInputs, LogoRefusedByThePathGuardIsLeftOutAndTheNextMovesUp) {
    const LogoInput pixa = add_logo("logo_pixa", {"pixa"});
    const LogoInput note = add_logo("logo_note", {"note"});
    const LogoInput jimeng = add_logo("logo_jimeng", {"即梦"});
    const fs::path outside = m_dir.path() / "outside.png";
    // This file exists, so its place outside the managed folders is the one reason to refuse it.
    ASSERT_OK(write_file_bytes(outside, make_png(8, 8)));

    struct Case {
        const char* name;
        std::string sql;
        std::string value;
    };
    // The cases run in this order on one row. The first deletes pixa's own file, and the later
    // ones point the row at another path.
    const Case cases[] = {
        {"file gone", "", ""},
        {"file outside the managed folders", "UPDATE product_logos SET local_asset_path = ?1 WHERE id = 'logo_pixa'",
         path_to_text(outside)},
        {"file in no folder at all", "UPDATE product_logos SET local_asset_path = ?1 WHERE id = 'logo_pixa'", "  \t"},
    };
    GeneratorCardParams params;
    params.main_title = "pixa note 即梦";
    // Picked by hand as well: the guard applies there too.
    params.selected_logo_ids = {"logo_pixa"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sql.empty())
            fs::remove(pixa.path);
        else
            run_sql(*store, c.sql, c.value);
        // The budget is 8 - 6 = 2. If the refused logo were dropped after the cut to two, jimeng
        // would be missing here.
        EXPECT_EQ(collect(params, kEightImageModel, 6), (std::vector<LogoInput>{note, jimeng}));
    }
}

TEST_F(LogoInputs, TwoLibraryLogosWithOneStoredPathAreSentOnce) {
    const LogoInput pixa = add_logo("logo_pixa", {"pixa"});
    // This row matches by its own keyword and is picked by hand as well, so it could come in twice
    // more. The entry that stays is the one the title names first, under its own name.
    insert_logo_row("logo_pixa_again", {"note"}, pixa.path);
    GeneratorCardParams params;
    params.main_title = "pixa note";
    params.selected_logo_ids = {"logo_pixa_again"};
    EXPECT_EQ(collect(params, kSixteenImageModel, 1), (std::vector<LogoInput>{pixa}));
}

// The library as the store seeds it: a built-in logo goes by its stored "/builtin/" text, and only
// while the resource root holds its file.
class SeededLogoInputs : public StoreTest {};

TEST_F(SeededLogoInputs, BuiltinLogoGoesByItsStoredPath) {
    auto catalogs = load_builtin_engine_catalogs();
    ASSERT_OK(catalogs);
    GeneratorCardParams params;
    // The keyword stands between other Chinese characters with no blanks round it.
    params.main_title = "用豆包做封面";
    EXPECT_EQ(collect_logo_inputs(*catalogs, *store, kResourceRoot, params, kSixteenImageModel, 2),
              (std::vector<LogoInput>{{"/builtin/logos/logo_doubao.png", "豆包"}}));
    // The test's temporary folder serves as the resource root here and has no file for the logo,
    // so the match is dropped and the call still succeeds.
    EXPECT_EQ(collect_logo_inputs(*catalogs, *store, m_dir.path(), params, kSixteenImageModel, 2),
              std::vector<LogoInput>{});
}

}  // namespace
}  // namespace test
}  // namespace lumacrest
