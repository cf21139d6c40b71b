// Draws the built-in pictures from the catalogs beside them:
//
//   make_builtin_art BUILTIN_DIR FONT_FILE
//
// writes BUILTIN_DIR/templates/<template_id>.webp, BUILTIN_DIR/logos/<id>.png and
// BUILTIN_DIR/app-icon.png. The same catalogs and font give the same bytes on every run.

#include "art_canvas.h"
#include "logo_art.h"
#include "template_art.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;
using namespace lumacrest::art;

namespace {

constexpr float kTemplateQuality = 82;

// Throws when the file cannot be opened, and the parser throws on malformed JSON. Both end up in
// main's handler.
nlohmann::json read_catalog(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return nlohmann::json::parse(in);
}

// Turns the encoders' false result into an exception, so the run stops at the first picture that
// fails.
void check_written(bool written, const fs::path& file) {
    if (!written) throw std::runtime_error("cannot write " + file.string());
}

// Pictures are written one by one, so those finished before an error stay on disk. The font is
// created first and outlives the canvases that refer to it.
int run(const fs::path& builtin, const fs::path& font_file) {
    const Font font(font_file);
    fs::create_directories(builtin / "templates");
    fs::create_directories(builtin / "logos");

    int templates = 0;
    for (const auto& row : read_catalog(builtin / "templates.json")) {
        // The id and title are required, and `at` throws without them. The two example texts may
        // be absent and then become empty.
        const TemplateArt art{row.at("template_id"), row.at("title"), row.value("example_main_title", ""),
                              row.value("example_sub_title", "")};
        Canvas canvas(template_width(art.id), template_height(art.id), true, font);
        // The size functions accept any id, so an unknown template is first noticed here, before
        // its file is written.
        if (!draw_template(canvas, art)) throw std::runtime_error("no layout for " + art.id);
        const fs::path file = builtin / "templates" / (art.id + ".webp");
        check_written(canvas.write_webp(file, kTemplateQuality), file);
        ++templates;
    }

    int logos = 0;
    // A logo's width must be known before its canvas exists, so this tiny canvas serves only to
    // measure text.
    Canvas probe(1, 1, false, font);
    for (const auto& row : read_catalog(builtin / "logos.json")) {
        const std::string id = row.at("id");
        const auto style = logo_style(id);
        if (!style) throw std::runtime_error("no style for " + id);
        const std::string name = row.at("name");
        Canvas canvas(logo_width(probe, *style, name), logo_height(*style), false, font);
        draw_logo(canvas, *style, name);
        const fs::path file = builtin / "logos" / (id + ".png");
        check_written(canvas.write_png(file), file);
        ++logos;
    }

    Canvas icon(256, 256, false, font);
    draw_app_icon(icon);
    check_written(icon.write_png(builtin / "app-icon.png"), builtin / "app-icon.png");

    std::cout << "make_builtin_art: " << templates << " templates, " << logos << " logos and the app icon in "
              << builtin.string() << "\n";
    return 0;
}

}  // namespace

// Exits with 0 on success, 1 when something failed during the run and 2 on a wrong number of
// arguments.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_builtin_art BUILTIN_DIR FONT_FILE\n";
        return 2;
    }
    try {
        return run(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "make_builtin_art: " << e.what() << "\n";
        return 1;
    }
}
