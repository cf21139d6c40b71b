#pragma once

// Canvas image cards as rows, and the copies of imported pictures in the uploads folder. The row
// functions expect the connection lock held by the caller; the file functions never take it.

#include "delivery/image_gate.h"
#include "error/result.h"
#include "workspace/database.h"
#include "workspace/records/canvas_records.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumacrest {

inline constexpr std::size_t kImageCardTitleLimit = 40;
inline constexpr std::string_view kDefaultImageCardTitle = "本地参考图";
inline constexpr std::string_view kImageCardNotFound = "画布图片卡不存在";

// Trimmed and cut to its first 40 code points; a blank title gets the default one.
std::string image_card_title(std::string_view title);

// A picture that passed the image gate, copied into the uploads folder.
struct UploadedImage {
    std::filesystem::path file;
    ImageInspection image;
};

// Checks the bytes with the image gate and writes them to a new "img_" file in `uploads_dir`,
// named by the format the gate found.
Result<UploadedImage> write_upload_copy(const std::filesystem::path& uploads_dir, std::span<const std::uint8_t> bytes);

// Refuses a coordinate that is not a finite number, before anything is written.
Result<void> check_image_card_position(std::optional<double> pos_x, std::optional<double> pos_y);

// What a new image card is made from. Without both coordinates it goes below every card.
struct NewImageCard {
    std::string project_id;
    std::string title;
    std::optional<double> pos_x;
    std::optional<double> pos_y;
    UploadedImage upload;
};

// Places the card free of the project's cards and stores it together with the project's flag that
// keeps the starter card away, in one transaction.
Result<CanvasImageCard> insert_canvas_image_card(const db::Connection& conn, const NewImageCard& card);
Result<std::optional<CanvasImageCard>> select_canvas_image_card(const db::Connection& conn,
                                                                std::string_view image_card_id);
// An id without a row is no error. The picture stays in the uploads folder.
Result<void> delete_canvas_image_card_row(const db::Connection& conn, std::string_view image_card_id);

}  // namespace lumacrest
