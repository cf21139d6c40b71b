/*
 * Turns the stored cards of a project into rectangles for placement, one query per card table.
 * Position comes from the row and width from a constant per kind, while height is derived: from
 * the workflow for generators, the aspect ratio for results, and natural size plus ratio for
 * images. The boxes carry no card id.
 */
#include "workspace/card_footprints.h"

namespace lumacrest {

// A project without cards gives an empty list. One unreadable row fails the whole call, so a
// caller never places against a partial list.
Result<std::vector<BBox>> collect_project_bboxes(const db::Connection& conn, std::string_view project_id) {
    std::vector<BBox> boxes;
    auto generators = TRY(
        db::Statement::prepare(conn, "SELECT workflow_id, pos_x, pos_y FROM generator_cards WHERE project_id = ?1"));
    generators.bind_all(project_id);
    while (TRY(generators.step()))
        boxes.push_back({TRY(generators.double_strict(1)), TRY(generators.double_strict(2)), kGeneratorCardWidth,
                         generator_card_height(TRY(generators.text_strict(0)))});

    auto results =
        TRY(db::Statement::prepare(conn, "SELECT aspect_ratio, pos_x, pos_y FROM result_cards WHERE project_id = ?1"));
    results.bind_all(project_id);
    while (TRY(results.step()))
        boxes.push_back({TRY(results.double_strict(1)), TRY(results.double_strict(2)), kResultCardWidth,
                         card_height_for_ratio(TRY(results.text_strict(0)))});

    auto images = TRY(db::Statement::prepare(
        conn,
        "SELECT aspect_ratio, natural_width, natural_height, pos_x, pos_y FROM canvas_image_cards "
        "WHERE project_id = ?1"));
    images.bind_all(project_id);
    while (TRY(images.step())) {
        const auto width = natural_size_from_stored(TRY(images.int64_strict(1)));
        const auto height = natural_size_from_stored(TRY(images.int64_strict(2)));
        boxes.push_back({TRY(images.double_strict(3)), TRY(images.double_strict(4)), kImageCardWidth,
                         estimate_image_card_height(width, height, TRY(images.text_strict(0)))});
    }
    return boxes;
}

}  // namespace lumacrest
