/*
 * Turns imported picture bytes into a file in the uploads folder and a card row on the canvas. The
 * bytes are inspected and written first; the resulting file and its measured size then travel in
 * the request to the insert, which derives the ratio, height and place from them. The file write
 * is not part of the database transaction, so a failed insert does not remove the copy.
 */
#include "workspace/image_cards.h"

#include "util/clock.h"
#include "util/files.h"
#include "util/ids.h"
#include "util/text.h"
#include "workspace/aspect_ratio.h"
#include "workspace/card_footprints.h"
#include "workspace/placement.h"
#include "workspace/row_cursor.h"

#include <cmath>

namespace lumacrest {

// Trimming comes first, so leading spaces do not use up the limit, and cutting by code points
// cannot split a multi-byte character. A title of 45 code points keeps 40; one of three spaces
// becomes the default.
std::string image_card_title(std::string_view title) {
    const std::string_view cut = take_code_points(trim_unicode_whitespace(title), kImageCardTitleLimit);
    return cut.empty() ? std::string(kDefaultImageCardTitle) : std::string(cut);
}

Result<UploadedImage> write_upload_copy(const std::filesystem::path& uploads_dir, std::span<const std::uint8_t> bytes) {
    // The inspection runs before any file is made, so refused bytes leave nothing on the disk. The
    // path stays empty until the extension is known.
    UploadedImage upload{{}, TRY(validate_and_inspect_image_bytes(bytes))};
    upload.file = uploads_dir / (new_id("img_") + "." + upload.image.extension);
    TRY(write_file_bytes(upload.file, bytes));
    return upload;
}

Result<void> check_image_card_position(std::optional<double> pos_x, std::optional<double> pos_y) {
    // A stored coordinate that is not a number would poison every later placement on the canvas.
    const auto bad = [](const std::optional<double>& v) { return v && !std::isfinite(*v); };
    // An absent coordinate passes; NaN and both infinities are refused.
    if (bad(pos_x) || bad(pos_y)) return fail(StudioError::validation("卡片坐标必须是有效数字"));
    return {};
}

// Does not repeat the coordinate check: the caller must run check_image_card_position on the same
// values first.
Result<CanvasImageCard> insert_canvas_image_card(const db::Connection& conn, const NewImageCard& request) {
    CanvasImageCard card;
    card.project_id = request.project_id;
    card.title = image_card_title(request.title);
    card.aspect_ratio = std::string(snap_aspect_ratio(request.upload.image.width, request.upload.image.height));
    card.natural_width = request.upload.image.width;
    card.natural_height = request.upload.image.height;
    card.local_file_path = path_to_text(request.upload.file);

    // The free-space search and the insert run under one lock hold, so no other card can take
    // the place in between; the project flag goes with the card, so a failure stores neither.
    auto tx = TRY(db::Transaction::begin(conn, db::TxMode::Deferred));
    const auto boxes = TRY(collect_project_bboxes(conn, card.project_id));
    // The size and the snapped ratio feed the height estimate, so they are set on the card before
    // this. The boxes are read before the insert, so the card does not block its own place.
    const double height = estimate_image_card_height(card.natural_width, card.natural_height, card.aspect_ratio);
    const BBox place = place_new_card(boxes, request.pos_x, request.pos_y, kImageCardWidth, height);
    card.pos_x = place.x;
    card.pos_y = place.y;
    card.id = new_id("imgcard_");
    card.created_at = card.updated_at = now_epoch_sec();

    auto insert = TRY(db::Statement::prepare(
        conn,
        "INSERT INTO canvas_image_cards (id, project_id, title, aspect_ratio, natural_width, natural_height, "
        "local_file_path, pos_x, pos_y, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"));
    insert.bind_all(card.id, card.project_id, card.title, card.aspect_ratio,
                    static_cast<std::int64_t>(card.natural_width), static_cast<std::int64_t>(card.natural_height),
                    card.local_file_path, card.pos_x, card.pos_y, card.created_at, card.updated_at);
    TRY(insert.run());
    // seed_starter_card reads this flag, so a canvas whose first card is a picture gets no starter
    // card later.
    auto flag =
        TRY(db::Statement::prepare(conn, "UPDATE projects SET seeded_initial_card = 1, updated_at = ?1 WHERE id = ?2"));
    flag.bind_all(card.updated_at, card.project_id);
    TRY(flag.run());
    TRY(tx.commit());
    return card;
}

Result<std::optional<CanvasImageCard>> select_canvas_image_card(const db::Connection& conn,
                                                                std::string_view image_card_id) {
    auto select = TRY(db::Statement::prepare(
        conn, "SELECT " + select_columns<CanvasImageCard>() + " FROM canvas_image_cards WHERE id = ?1"));
    select.bind_all(image_card_id);
    // No row is an ordinary answer here; an error means that the query or the reading of the row
    // failed.
    if (!TRY(select.step())) return std::optional<CanvasImageCard>{};
    return std::optional<CanvasImageCard>{TRY(RowCursor(select).next_record<CanvasImageCard>())};
}

Result<void> delete_canvas_image_card_row(const db::Connection& conn, std::string_view image_card_id) {
    auto remove = TRY(db::Statement::prepare(conn, "DELETE FROM canvas_image_cards WHERE id = ?1"));
    remove.bind_all(image_card_id);
    TRY(remove.run());
    return {};
}

}  // namespace lumacrest
