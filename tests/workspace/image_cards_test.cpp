/*
 * Exercises canvas image cards on a real store: creating them from raw bytes, placing them,
 * refusing bad input, reading, deleting, and importing a picture without a card. The fixture opens
 * the store and one project before each test, and the tests then compare what the store returns
 * with two other views of the same state: rows read by direct SQL and files found in the uploads
 * folder. Failure tests depend on both views, since a refused creation must leave neither a row
 * nor a file. Several tests first reset the project's seeded flag to 0, because a flag that
 * already stood at 1 could not show whether an operation had touched it.
 */
#include "support/image_fixtures.h"
#include "support/store_fixture.h"
#include "util/files.h"

#include <gmock/gmock.h>

#include <latch>
#include <limits>
#include <thread>

namespace lumacrest::test {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

bool is_lower_hex(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

class ImageCards : public StoreTest {
protected:
    // The base fixture must run first, because it provides the store that the project is created
    // in. A fatal assertion here keeps the test body from running with an empty project id.
    void SetUp() override {
        StoreTest::SetUp();
        auto created = store->create_project("图片");
        ASSERT_TRUE(created.has_value());
        project = created->project.id;
    }

    // A failed creation is recorded as a test failure, but the helper still returns a default card
    // so that the caller can go on without reading an absent value. The 64x64 default picture
    // gives a card 408 high, the height that the placement tests count with.
    CanvasImageCard create(std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt,
                           const Bytes& bytes = make_png(64, 64), std::string_view title = "参考") {
        auto card = store->create_canvas_image_card_from_bytes(project, title, x, y, bytes);
        EXPECT_TRUE(card.has_value()) << card.error().debug_string();
        return card.value_or(CanvasImageCard{});
    }

    // The order of the paths is whatever the directory gives, so callers look just at the count.
    // The iterator throws if the uploads folder does not exist, which is why the test that removes
    // the folder does not call this.
    std::vector<fs::path> uploads() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(root() / "uploads")) files.push_back(entry.path());
        return files;
    }
    std::int64_t card_count() { return query_int(*store, "SELECT COUNT(*) FROM canvas_image_cards"); }
    std::int64_t project_flag() {
        return query_int(*store, "SELECT seeded_initial_card FROM projects WHERE id = ?1", project);
    }

    std::string project;
};

// ---- Creation ----------------------------------------------------------------------------------

TEST_F(ImageCards, CreatedCardKeepsTheTrueSizeAndASnappedRatio) {
    struct Case {
        std::string name;
        Bytes bytes;
        std::uint32_t width, height;
        std::string ratio, extension;
    };
    // The expected ratio is the nearest of the four in this table, not the picture's exact one. A
    // square is 1.0, which lies 0.25 from 3:4 and 0.33 from 4:3, so it becomes 3:4. A 100x120
    // picture is 0.83 and also lands on 3:4. The natural size stays unrounded in either case.
    const std::vector<Case> cases = {
        {"portrait video frame", make_png(1080, 1920), 1080, 1920, "9:16", "png"},
        {"square is 3:4", make_png(64, 64), 64, 64, "3:4", "png"},
        {"landscape JPEG", make_jpeg(320, 180), 320, 180, "16:9", "jpg"},
        {"four by three WebP", make_webp(160, 120), 160, 120, "4:3", "webp"},
        {"nearly square but taller", make_png(100, 120), 100, 120, "3:4", "png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto card =
            store->create_canvas_image_card_from_bytes(project, "图", std::nullopt, std::nullopt, c.bytes);
        ASSERT_TRUE(card.has_value()) << card.error().debug_string();
        EXPECT_EQ(card->natural_width, c.width);
        EXPECT_EQ(card->natural_height, c.height);
        EXPECT_EQ(card->aspect_ratio, c.ratio);
        EXPECT_EQ(card->project_id, project);

        EXPECT_TRUE(card->id.starts_with("imgcard_"));
        // The prefix "imgcard_" takes 8 characters and 32 lowercase hex digits follow, so the id
        // is 40 long.
        EXPECT_EQ(card->id.size(), 8u + 32u);
        EXPECT_TRUE(is_lower_hex(std::string_view(card->id).substr(8)));
        const fs::path file(card->local_file_path);
        EXPECT_EQ(file.parent_path(), root() / "uploads");
        const std::string name = file.filename();
        EXPECT_TRUE(name.starts_with("img_"));
        // Counts "img_", 32 more characters, the dot and the extension: 40 for a png, 41 for a
        // webp. The extension follows the format of the bytes, as the call passes no file name.
        EXPECT_EQ(name.size(), 4u + 32u + 1u + c.extension.size());
        EXPECT_TRUE(name.ends_with("." + c.extension));
        // The stored file must hold the input byte for byte, so re-encoding the picture would fail
        // here. An unreadable file turns into empty bytes, which match none of the cases.
        EXPECT_EQ(read_file_bytes(file).value_or(Bytes{}), c.bytes);

        EXPECT_EQ(card->created_at, card->updated_at);
        // Compares the whole card, so a field that is returned on creation but not saved, or saved
        // differently, shows up here.
        EXPECT_EQ(store->get_canvas_image_card(card->id), Result<CanvasImageCard>(*card));
    }
}

TEST_F(ImageCards, TitlesAreTrimmedAndCutByCodePoint) {
    const std::string forty_han = [] {
        std::string s;
        for (int i = 0; i < 40; ++i) s += "封";
        return s;
    }();
    const std::string forty_emoji = [] {
        std::string s;
        for (int i = 0; i < 40; ++i) s += "😀";
        return s;
    }();
    struct Case {
        std::string name;
        std::string title;
        std::string expected;
    };
    // The limit is 40 code points, not bytes: 40 Han characters take 120 bytes in UTF-8 and 40
    // emoji take 160, and both must survive whole. U+3000, the ideographic space, counts as blank.
    // The last case fixes the order of the steps: cutting before trimming would spend two of the
    // 40 places on the leading spaces and leave 38 characters.
    const std::vector<Case> cases = {
        {"empty", "", "本地参考图"},
        {"blank", " \t\u3000\n", "本地参考图"},
        {"trimmed at both ends", "\u3000 参考 图 \t", "参考 图"},
        {"exactly 40", forty_han, forty_han},
        {"50 keep their first 40", forty_han + "面面面面面面面面面面", forty_han},
        {"four-byte characters count once", forty_emoji + "😀😀", forty_emoji},
        {"cut after the trim", "  " + forty_han + "尾  ", forty_han},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(create(std::nullopt, std::nullopt, make_png(16, 16), c.title).title, c.expected);
    }
}

// Default placement uses x 80 and a y that is 64 below the lowest bottom edge in the project,
// whatever kind of card owns that edge. On an empty canvas it is 80, 80.
TEST_F(ImageCards, DefaultPlacementGoesBelowEveryCard) {
    const auto first = create();
    EXPECT_EQ(first.pos_x, 80);
    EXPECT_EQ(first.pos_y, 80);

    // A generator card whose bottom is the lowest: 300 + 590.
    auto generator = store->create_generator_card({project, "portrait_swap_v1", 600.0, 300.0, {}, std::nullopt});
    ASSERT_TRUE(generator.has_value());
    const auto below = create();
    EXPECT_EQ(below.pos_x, 80);
    // The first image card ends at 80 + 408 = 488, while the generator ends at 890, so the new
    // card goes to 954. Looking at image cards alone would have given 552.
    EXPECT_EQ(below.pos_y, 300 + 590 + 64);

    // A lone coordinate is ignored; a 64x64 picture makes a card of 260 + 148.
    const auto lone_x = create(1234.0, std::nullopt);
    // The given 1234 is dropped, not combined with a default y. The card starts at 954 + 408 + 64
    // = 1426, and the next one, which has just a y, at 1898.
    EXPECT_EQ(lone_x.pos_x, 80);
    EXPECT_EQ(lone_x.pos_y, below.pos_y + 408 + 64);
    const auto lone_y = create(std::nullopt, 5.0);
    EXPECT_EQ(lone_y.pos_x, 80);
    EXPECT_EQ(lone_y.pos_y, lone_x.pos_y + 408 + 64);
}

TEST_F(ImageCards, GivenPositionKeepsXAndMovesDownUntilClear) {
    create(80.0, 80.0);  // 80 to 488
    // Free once y reaches 488 + 24: from 100 in steps of 48 that is 532.
    const auto nudged = create(100.0, 100.0);
    EXPECT_EQ(nudged.pos_x, 100);
    // Eight steps reach 484, which is still short of 512. The ninth gives 100 + 9 * 48 = 532.
    EXPECT_EQ(nudged.pos_y, 532);
    // Cards are 280 wide, so this x leaves a gap of exactly 24 to the right of the first card.
    // That gap counts as clear and the position is kept as given.
    const auto beside = create(80.0 + 280 + 24, 80.0);
    EXPECT_EQ(beside.pos_x, 384);
    EXPECT_EQ(beside.pos_y, 80);
    // A tall picture is taller on the canvas: 420 + 148.
    const auto tall = create(std::nullopt, std::nullopt, make_png(1080, 1920));
    EXPECT_EQ(tall.pos_y, 532 + 408 + 64);
    const auto under_tall = create(80.0, tall.pos_y);
    // The search starts on top of the tall card at 1004 and moves in steps of 48, so it need not
    // stop exactly at the limit of 1004 + 568 + 24 = 1596. Hence a lower bound and not an exact
    // value.
    EXPECT_GE(under_tall.pos_y, tall.pos_y + 568 + 24);
}

TEST_F(ImageCards, FirstImageCardKeepsTheStarterCardAway) {
    // Puts both columns at 0 so that the creation has to write them for the checks below to pass.
    run_sql(*store, "UPDATE projects SET seeded_initial_card = 0, updated_at = 0 WHERE id = ?1", project);
    const auto card = create();
    EXPECT_EQ(project_flag(), 1);
    // The project carries the same timestamp as the card, so both come from one reading of the
    // time.
    EXPECT_EQ(query_int(*store, "SELECT updated_at FROM projects WHERE id = ?1", project), card.updated_at);
    const auto seeded = store->seed_starter_card_once(project, "viral_cover_recreate_v1", {});
    ASSERT_TRUE(seeded.has_value());
    // The call succeeds with an empty optional: the flag being set already is a normal outcome,
    // not an error. The row count confirms that no generator card was added.
    EXPECT_EQ(*seeded, std::nullopt);
    EXPECT_EQ(query_int(*store, "SELECT COUNT(*) FROM generator_cards"), 0);
}

// Creations that overlap in time all ask for the same spot; each finds it taken by the ones
// stored before it, so no two cards end up on top of each other.
TEST_F(ImageCards, ConcurrentCreationsNeverOverlap) {
    const Bytes png = make_png(400, 400, Pattern::Noise);
    constexpr int kThreads = 6;
    std::latch start(kThreads);
    // Each slot starts as an error, so a thread that never stored its result would be reported as
    // "not run". Each thread writes just its own slot, so the vector needs no lock.
    std::vector<Result<CanvasImageCard>> results(kThreads, fail(StudioError::storage("not run")));
    {
        // The inner block ends the lifetime of the jthreads, which joins them. Without it the
        // results would be read below while threads might still be writing them.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // Holds each thread until all six have arrived, so that the creations really
                // overlap.
                start.arrive_and_wait();
                results[t] = store->create_canvas_image_card_from_bytes(project, "", 80.0, 80.0, png);
            });
        }
    }
    std::vector<double> ys;
    for (const auto& r : results) {
        ASSERT_TRUE(r.has_value()) << r.error().debug_string();
        ys.push_back(r->pos_y);
    }
    std::ranges::sort(ys);
    // The order in which the threads got their places is not fixed, so the positions are sorted
    // first. A square card is 408 high and needs a gap of 24, which makes neighbours at least 432
    // apart; six cards from y 80 can sit at 80, 512, 944 and so on.
    for (std::size_t i = 1; i < ys.size(); ++i)
        EXPECT_GE(ys[i] - ys[i - 1], 408 + 24) << "cards " << i - 1 << ", " << i;
    EXPECT_EQ(card_count(), kThreads);
}

// ---- Refused input and failures: nothing is stored, no file stays -------------------------------

TEST_F(ImageCards, RefusedImagesStoreNothing) {
    Bytes truncated = make_png(64, 64);
    truncated.resize(truncated.size() / 2);
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    gif.resize(64, 0);
    Bytes text(40, 'x');
    struct Case {
        std::string name;
        Bytes bytes;
        std::string message;  // a prefix for the decoder's own failure
    };
    // The messages also pin the order of the checks. The oversized input is 25 * 1024 * 1024 + 1
    // zero bytes, which is no image either, yet the size message must win. A GIF is recognised and
    // gets a different message from plain text. For the resolution limit one short side is enough:
    // 15x64 is refused.
    const std::vector<Case> cases = {
        {"no bytes", {}, "图片文件为空或已损坏"},
        {"fifteen bytes", Bytes(15, 0xFF), "图片文件为空或已损坏"},
        {"over 25 MiB", Bytes(26'214'401, 0), "单张图片体积不能超过 25MB"},
        {"not an image", text, "不支持的图片格式（仅支持 PNG / JPG / WebP）"},
        {"GIF", gif, "不支持的图片编码格式（仅支持 PNG / JPG / WebP）"},
        {"truncated PNG", truncated, "图片内容解码校验失败："},
        {"too small", make_jpeg(15, 64), "图片分辨率过小（需至少 16x16 像素）"},
    };
    run_sql(*store, "UPDATE projects SET seeded_initial_card = 0 WHERE id = ?1", project);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto card = store->create_canvas_image_card_from_bytes(project, "图", 80.0, 80.0, c.bytes);
        ASSERT_FALSE(card.has_value());
        EXPECT_EQ(card.error().kind(), ErrorKind::Validation);
        EXPECT_THAT(card.error().message(), StartsWith(c.message));
        const auto imported = store->import_ad_hoc_image(c.bytes);
        ASSERT_FALSE(imported.has_value());
        // The import without a card must give the identical error, so the two entry points may not
        // drift apart in what they accept.
        EXPECT_EQ(imported.error(), card.error());
    }
    EXPECT_TRUE(uploads().empty());
    EXPECT_EQ(card_count(), 0);
    EXPECT_EQ(project_flag(), 0);
}

TEST_F(ImageCards, NonFiniteCoordinatesAreRefusedBeforeTheFileIsWritten) {
    // The last two cases have a single coordinate. A finite one would be ignored in favour of the
    // default placement, but a non-finite one is still refused.
    const std::vector<std::pair<std::optional<double>, std::optional<double>>> cases{
        {kNaN, 80.0}, {80.0, kInf}, {-kInf, -kInf}, {kNaN, std::nullopt}, {std::nullopt, kInf}};
    for (const auto& [x, y] : cases) {
        SCOPED_TRACE(::testing::Message() << "x " << x.value_or(0) << ", y " << y.value_or(0));
        EXPECT_EQ(store->create_canvas_image_card_from_bytes(project, "图", x, y, make_png(16, 16)),
                  Result<CanvasImageCard>(fail(StudioError::validation("卡片坐标必须是有效数字"))));
    }
    EXPECT_TRUE(uploads().empty());
    EXPECT_EQ(card_count(), 0);
}

TEST_F(ImageCards, FailedDatabaseStepsLeaveNoCardAndNoFile) {
    struct Case {
        std::string name;
        std::string project_id;
        std::string trigger;  // made before the creation, dropped after it
        std::string message;  // a part of the database's text
    };
    // The cases fail at different points of the creation. RAISE(ABORT) undoes just the refused
    // statement, so in the flag case the card row inserted before it disappears only if the store
    // rolls back its transaction. The picture file lies outside the database and has to be removed
    // separately.
    const std::vector<Case> cases = {
        {"project that does not exist", "proj_missing", "", "FOREIGN KEY"},
        // The card insert has run when the flag update fails.
        {"project flag update fails", project,
         "CREATE TRIGGER refuse_project BEFORE UPDATE ON projects BEGIN SELECT RAISE(ABORT, 'project locked'); END",
         "project locked"},
        {"card insert fails", project,
         "CREATE TRIGGER refuse_card BEFORE INSERT ON canvas_image_cards BEGIN SELECT RAISE(ABORT, 'no cards'); END",
         "no cards"},
    };
    run_sql(*store, "UPDATE projects SET seeded_initial_card = 0 WHERE id = ?1", project);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.trigger.empty()) run_sql(*store, c.trigger);
        const auto card = store->create_canvas_image_card_from_bytes(c.project_id, "图", std::nullopt, std::nullopt,
                                                                     make_png(32, 32));
        ASSERT_FALSE(card.has_value());
        EXPECT_EQ(card.error().kind(), ErrorKind::Storage);
        EXPECT_THAT(card.error().message(), ::testing::HasSubstr(c.message));
        EXPECT_EQ(card_count(), 0);
        EXPECT_TRUE(uploads().empty());
        EXPECT_EQ(project_flag(), 0);
        // Both drops tolerate a missing trigger, since a case makes at most one of them. A trigger
        // left in place would refuse the next case for the wrong reason.
        run_sql(*store, "DROP TRIGGER IF EXISTS refuse_project");
        run_sql(*store, "DROP TRIGGER IF EXISTS refuse_card");
    }
}

TEST_F(ImageCards, UnwritableUploadsFolderIsAStorageErrorWithTheSystemText) {
    // With the folder gone, the write of the file fails before any row is made. The expected
    // message is the system's own text for a missing path.
    fs::remove_all(root() / "uploads");
    const auto card = store->create_canvas_image_card_from_bytes(project, "图", 0.0, 0.0, make_png(16, 16));
    EXPECT_EQ(card, Result<CanvasImageCard>(fail(StudioError::storage("No such file or directory"))));
    EXPECT_EQ(store->import_ad_hoc_image(make_png(16, 16)),
              Result<std::string>(fail(StudioError::storage("No such file or directory"))));
    EXPECT_EQ(card_count(), 0);
}

// ---- Reading and deleting -----------------------------------------------------------------------

TEST_F(ImageCards, ReadsWhatTheProjectShows) {
    const auto a = create(10.0, 20.0);
    const auto b = create();
    const auto snapshot = store->load_project(project);
    ASSERT_TRUE(snapshot.has_value());
    // The snapshot must list the cards in the order they were created, with the same field values
    // that creation returned.
    EXPECT_EQ(snapshot->image_cards, (std::vector<CanvasImageCard>{a, b}));
}

TEST_F(ImageCards, UnknownIdsAreNotFoundOnReadAndNothingOnDelete) {
    const auto kept = create();
    EXPECT_EQ(store->get_canvas_image_card("imgcard_missing"),
              Result<CanvasImageCard>(fail(StudioError::not_found("画布图片卡不存在"))));
    // Deleting an unknown id succeeds, so a repeated delete is harmless, while reading one is an
    // error.
    EXPECT_OK(store->delete_canvas_image_card("imgcard_missing"));
    EXPECT_EQ(card_count(), 1);
    EXPECT_EQ(store->get_canvas_image_card(kept.id), Result<CanvasImageCard>(kept));
}

TEST_F(ImageCards, DeleteKeepsThePicture) {
    const auto card = create();
    ASSERT_OK(store->delete_canvas_image_card(card.id));
    EXPECT_EQ(card_count(), 0);
    EXPECT_EQ(store->get_canvas_image_card(card.id),
              Result<CanvasImageCard>(fail(StudioError::not_found("画布图片卡不存在"))));
    // Just the row goes away. The file stays on disk and its path remains usable by whatever still
    // refers to it.
    EXPECT_TRUE(fs::exists(card.local_file_path));
}

// ---- Ad-hoc imports ------------------------------------------------------------------------------

TEST_F(ImageCards, AdHocImportStoresACopyAndNoRow) {
    const Bytes jpeg = make_jpeg(48, 32);
    const auto first = store->import_ad_hoc_image(jpeg);
    const auto second = store->import_ad_hoc_image(jpeg);
    ASSERT_TRUE(first.has_value()) << first.error().debug_string();
    ASSERT_TRUE(second.has_value());
    // Importing the same bytes twice gives two files: nothing is shared or deduplicated by
    // content.
    EXPECT_NE(*first, *second);
    for (const auto& path : {*first, *second}) {
        SCOPED_TRACE(path);
        const fs::path file(path);
        EXPECT_TRUE(file.is_absolute());
        EXPECT_EQ(file.parent_path(), root() / "uploads");
        EXPECT_TRUE(file.filename().string().starts_with("img_"));
        EXPECT_EQ(file.extension(), ".jpg");
        EXPECT_EQ(read_file_bytes(file).value_or(Bytes{}), jpeg);
        // Later reads on the page's behalf pass the path guard.
        EXPECT_OK(store->verify_managed_asset_path(path, m_dir.path() / "builtin-root"));
    }
    EXPECT_EQ(uploads().size(), 2u);
    EXPECT_EQ(card_count(), 0);
}

}  // namespace
}  // namespace lumacrest::test
