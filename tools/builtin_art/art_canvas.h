#pragma once

// A drawing surface for the built-in pictures: cairo on one font file read through FreeType
// (no font lookup, so the same file always draws the same glyphs), a few shapes, text that
// wraps and fits, and the two encoders the pictures are kept in.

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest::art {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

// 0xRRGGBB.
constexpr Rgb rgb(std::uint32_t hex) {
    return {((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0};
}

// The one font of every picture, loaded once.
class Font {
public:
    explicit Font(const std::filesystem::path& file);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    cairo_font_face_t* face() const { return m_face; }

private:
    void* m_library = nullptr;
    cairo_font_face_t* m_face = nullptr;
};

enum class Align { Left, Centre, Right };

// How a run of text is painted: a fill, and optionally an outline drawn under it (the outlined
// "pop" titles of covers) and a shadow offset below it.
struct TextStyle {
    double size = 40;
    Rgb fill = rgb(0x111111);
    double outline_width = 0;
    Rgb outline = rgb(0x000000);
    double shadow_offset = 0;
    Rgb shadow = rgb(0x000000);
    double line_gap = 1.18;
};

class Canvas {
public:
    // An opaque canvas for covers, a transparent one for marks.
    Canvas(int width, int height, bool opaque, const Font& font);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return m_cr; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    void set_colour(Rgb c, double alpha = 1.0);
    void fill_rect(double x, double y, double w, double h, Rgb c, double alpha = 1.0);
    void rounded_rect_path(double x, double y, double w, double h, double radius);
    void fill_rounded(double x, double y, double w, double h, double radius, Rgb c, double alpha = 1.0);
    void stroke_rounded(double x, double y, double w, double h, double radius, Rgb c, double line_width);
    void vertical_gradient_rounded(double x, double y, double w, double h, double radius, Rgb top, Rgb bottom);
    void fill_circle(double cx, double cy, double r, Rgb c, double alpha = 1.0);
    void line(double x0, double y0, double x1, double y1, Rgb c, double width);
    // A wobbly double stroke around a box, as if drawn twice by hand.
    void sketch_box(double x, double y, double w, double h, Rgb c, double width, unsigned seed);
    // A person placeholder: head and shoulders inside the box, cut off at its bottom edge.
    void person(double x, double y, double w, double h, Rgb body, Rgb face);
    void check_mark(double cx, double cy, double size, Rgb c, double width);
    void cross_mark(double cx, double cy, double size, Rgb c, double width);
    void arrow(double x0, double y0, double x1, double y1, Rgb c, double width);

    double text_width(std::string_view text, double size);
    // Draws one line; `y` is the baseline.
    void text(std::string_view text, double x, double y, Align align, const TextStyle& style);
    // The largest size, at most `size`, at which the line fits `max_width`.
    double fitted_size(std::string_view text, double size, double max_width);
    // Lines of at most `max_width`, as even in length as that number of lines allows. Latin words
    // stay whole; closing punctuation never starts a line.
    std::vector<std::string> wrap(std::string_view text, double size, double max_width);
    // Wraps into at most `max_lines` (shrinking the size until it fits) and draws the lines
    // downwards from `top`, each aligned in the box; answers the height used.
    double text_block(std::string_view text, double x, double top, double w, int max_lines, Align align,
                      TextStyle style);

    bool write_png(const std::filesystem::path& file) const;
    bool write_webp(const std::filesystem::path& file, float quality) const;

private:
    std::vector<std::uint8_t> straight_rgba() const;

    int m_width;
    int m_height;
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

}  // namespace lumacrest::art
