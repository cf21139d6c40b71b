/*
 * Draws shapes and text on a cairo surface and encodes the result as PNG or WebP. A Font opens one
 * face through FreeType, and a Canvas takes it at construction. The drawing methods share one
 * cairo context, so source, line width and font size stay as the last call left them, and each
 * method sets what it needs before it paints. Painting also empties the path for the next shape.
 * text_block wraps a text, shrinks it while it has too many lines, and draws it line by line. Both
 * writers start from straight_rgba.
 */
#include "art_canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>
#include <webp/encode.h>

#include <cmath>
#include <numbers>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace lumacrest::art {

namespace {

constexpr double kPi = std::numbers::pi;

// Cairo tells user data apart by the address of the key, so its content does not matter but it
// must stay in place.
const cairo_user_data_key_t kFaceKey{};

// Decodes one UTF-8 code point; the sources are our own valid texts.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many bytes follow. For E3 80 82 that is 2: 3, then 3 << 6 | 0 =
    // 0xC0, then 0xC0 << 6 | 2 = 0x3002, the full stop '。'. `i` must be inside the text on entry
    // and moves at least one byte, so callers' loops end.
    int extra = b < 0x80 ? 0 : b < 0xe0 ? 1 : b < 0xf0 ? 2 : 3;
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1f) : extra == 2 ? (b & 0x0f) : (b & 0x07);
    ++i;
    while (extra-- > 0 && i < s.size()) cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3f);
    return cp;
}

// Digits and ASCII signs count as well, so "50%" stays whole; break_units tests for closing marks
// before it asks this.
bool is_latin_word_char(char32_t cp) { return cp < 0x80 && cp != ' '; }

// Punctuation that belongs to the end of the line before it.
bool is_closing(char32_t cp) {
    switch (cp) {
    case U'！':
    case U'，':
    case U'。':
    case U'、':
    case U'？':
    case U'：':
    case U'；':
    case U'）':
    case U'」':
    case U'·':
    case U'!':
    case U',':
    case U'.':
    case U'?': return true;
    default: return false;
    }
}

// The units a line may break between: a Latin word, or one other character with the closing
// punctuation after it. A space is a unit of its own and is dropped at a line's ends.
std::vector<std::string> break_units(std::string_view text) {
    // "AI 生成。ok" becomes "AI", " ", "生", "成。", "ok". A closing mark ends the word, so "a,b" may
    // break after the comma. A closing mark at the start of the text or after a space has nothing
    // to join and starts a unit.
    std::vector<std::string> units;
    std::size_t i = 0;
    bool in_word = false;
    while (i < text.size()) {
        const std::size_t start = i;
        const char32_t cp = next_code_point(text, i);
        const std::string piece(text.substr(start, i - start));
        if (cp == ' ') {
            units.emplace_back(" ");
            in_word = false;
        } else if (is_closing(cp) && !units.empty() && units.back() != " ") {
            units.back() += piece;
            in_word = false;
        } else if (is_latin_word_char(cp) && in_word) {
            units.back() += piece;
        } else {
            units.push_back(piece);
            in_word = is_latin_word_char(cp);
        }
    }
    return units;
}

std::string trim_spaces(std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Owns the three handles of one PNG write and releases whichever were made, on each way out of
// write_png. The write struct goes before the file it writes to.
struct PngFile {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngFile() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file) std::fclose(file);
    }
};

}  // namespace

// Throws when FreeType does not start or the file holds no readable face, so a finished Font has
// both.
Font::Font(const std::filesystem::path& file) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType does not start");
    m_library = library;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0)
        throw std::runtime_error("cannot read the font " + file.string());
    m_face = cairo_ft_font_face_create_for_ft_face(face, 0);
    // The face lives as long as cairo holds the font face.
    cairo_font_face_set_user_data(m_face, &kFaceKey, face, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
}

Font::~Font() {
    // The font face goes first, because closing the library also destroys the faces still open in
    // it. A Canvas keeps its own reference to the font face, so the Font must outlive every Canvas
    // made with it.
    cairo_font_face_destroy(m_face);
    FT_Done_FreeType(static_cast<FT_Library>(m_library));
}

// An opaque canvas has no alpha channel and starts black; the other kind starts fully transparent.
// The context draws on the surface, so the surface has to be made first.
Canvas::Canvas(int width, int height, bool opaque, const Font& font)
    : m_width(width),
      m_height(height),
      m_surface(cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height)),
      m_cr(cairo_create(m_surface)) {
    cairo_set_font_face(m_cr, font.face());
    // Unhinted outlines: large display text keeps its designed spacing.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(m_cr, options);
    cairo_font_options_destroy(options);
    // The drawing methods leave join and cap alone, so these hold for each stroke; round joins
    // keep sharp corners of outlined letters from growing spikes.
    cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
}

Canvas::~Canvas() {
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
}

// Replaces the context's source, a gradient included. The colour is given unmultiplied; cairo
// applies the alpha itself.
void Canvas::set_colour(Rgb c, double alpha) { cairo_set_source_rgba(m_cr, c.r, c.g, c.b, alpha); }

void Canvas::fill_rect(double x, double y, double w, double h, Rgb c, double alpha) {
    cairo_rectangle(m_cr, x, y, w, h);
    set_colour(c, alpha);
    cairo_fill(m_cr);
}

void Canvas::rounded_rect_path(double x, double y, double w, double h, double radius) {
    // Capped at half the shorter side, or the corner arcs would overlap: a 100 x 20 box with
    // radius 30 gets 10 and ends in half circles.
    const double r = std::min(radius, std::min(w, h) / 2);
    // Without a new sub-path cairo would draw a line from the current point to the first arc. y
    // grows downwards, so the arcs run clockwise from the top right, and cairo joins them with the
    // straight sides.
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(m_cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(m_cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(m_cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(m_cr);
}

void Canvas::fill_rounded(double x, double y, double w, double h, double radius, Rgb c, double alpha) {
    rounded_rect_path(x, y, w, h, radius);
    set_colour(c, alpha);
    cairo_fill(m_cr);
}

void Canvas::stroke_rounded(double x, double y, double w, double h, double radius, Rgb c, double line_width) {
    rounded_rect_path(x, y, w, h, radius);
    set_colour(c);
    cairo_set_line_width(m_cr, line_width);
    cairo_stroke(m_cr);
}

void Canvas::vertical_gradient_rounded(double x, double y, double w, double h, double radius, Rgb top, Rgb bottom) {
    // The axis leans to the right by 35 % of the width, 70 units for a box 200 wide, so the colour
    // bands slant slightly. Beyond its ends the end colours continue.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(x, y, x + w * 0.35, y + h);
    cairo_pattern_add_color_stop_rgb(gradient, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(gradient, 1, bottom.r, bottom.g, bottom.b);
    rounded_rect_path(x, y, w, h, radius);
    cairo_set_source(m_cr, gradient);
    cairo_fill(m_cr);
    // Drops only this function's reference; the context keeps its own while the gradient is its
    // source.
    cairo_pattern_destroy(gradient);
}

void Canvas::fill_circle(double cx, double cy, double r, Rgb c, double alpha) {
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, cx, cy, r, 0, 2 * kPi);
    set_colour(c, alpha);
    cairo_fill(m_cr);
}

void Canvas::line(double x0, double y0, double x1, double y1, Rgb c, double width) {
    cairo_move_to(m_cr, x0, y0);
    cairo_line_to(m_cr, x1, y1);
    set_colour(c);
    cairo_set_line_width(m_cr, width);
    cairo_stroke(m_cr);
}

void Canvas::sketch_box(double x, double y, double w, double h, Rgb c, double width, unsigned seed) {
    // A small fixed generator: the wobble is the same on every run.
    unsigned state = seed * 2654435761u + 1;
    // Takes 15 bits of the state and maps them to at most 0.8 line widths either way, so a width
    // of 5 moves a corner coordinate by up to 4.
    const auto jitter = [&state, width] {
        state = state * 1103515245u + 12345u;
        return (static_cast<double>((state >> 16) & 0x7fff) / 32767.0 - 0.5) * width * 1.6;
    };
    set_colour(c);
    cairo_set_line_width(m_cr, width);
    // The second pass goes on from the first one's state, so its corners land elsewhere and the
    // box looks drawn over twice by hand.
    for (int pass = 0; pass < 2; ++pass) {
        cairo_move_to(m_cr, x + jitter(), y + jitter());
        cairo_line_to(m_cr, x + w + jitter(), y + jitter());
        cairo_line_to(m_cr, x + w + jitter(), y + h + jitter());
        cairo_line_to(m_cr, x + jitter(), y + h + jitter());
        cairo_close_path(m_cr);
        cairo_stroke(m_cr);
    }
}

void Canvas::person(double x, double y, double w, double h, Rgb body, Rgb face) {
    // The clip holds until the restore at the end; without the pair, all later drawing would be
    // cut to this box.
    cairo_save(m_cr);
    cairo_rectangle(m_cr, x, y, w, h);
    cairo_clip(m_cr);
    // The tighter side decides: a 200 x 300 box gives min(44, 48) = 44, so the head fits narrow
    // and low boxes alike. The other parts are measured from it, and each is painted over the one
    // before.
    const double head_r = std::min(w * 0.22, h * 0.16);
    const double cx = x + w / 2;
    const double head_cy = y + h * 0.30;
    // Shoulders: a wide rounded block that runs off the bottom edge.
    const double shoulders_top = head_cy + head_r * 1.25;
    // The block reaches 0.3 w below the box, so the clip cuts off most of its rounded lower
    // corners.
    fill_rounded(x + w * 0.08, shoulders_top, w * 0.84, y + h - shoulders_top + w * 0.3, w * 0.36, body);
    // Neck and head.
    fill_rounded(cx - head_r * 0.38, head_cy + head_r * 0.6, head_r * 0.76, head_r * 0.9, head_r * 0.2, face);
    fill_circle(cx, head_cy, head_r, face);
    // Hair.
    cairo_new_sub_path(m_cr);
    // With y pointing down, the angles from just past pi to just short of 2 pi cover the upper
    // half. The arc is slightly larger than the head and set higher, and closing it makes a
    // straight hairline.
    cairo_arc(m_cr, cx, head_cy - head_r * 0.08, head_r * 1.04, kPi * 1.02, kPi * 1.98);
    cairo_close_path(m_cr);
    set_colour(rgb(0x2a2320));
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void Canvas::check_mark(double cx, double cy, double size, Rgb c, double width) {
    // One path for both strokes, so that they meet in a round join. For size 100 around the origin
    // it runs (-42, 2), (-12, 32), (45, -34).
    cairo_move_to(m_cr, cx - size * 0.42, cy + size * 0.02);
    cairo_line_to(m_cr, cx - size * 0.12, cy + size * 0.32);
    cairo_line_to(m_cr, cx + size * 0.45, cy - size * 0.34);
    set_colour(c);
    cairo_set_line_width(m_cr, width);
    cairo_stroke(m_cr);
}

void Canvas::cross_mark(double cx, double cy, double size, Rgb c, double width) {
    // The arms reach 0.36 of the size each way, so a mark of size 100 spans 72 before the line
    // width is added.
    const double d = size * 0.36;
    line(cx - d, cy - d, cx + d, cy + d, c, width);
    line(cx + d, cy - d, cx - d, cy + d, c, width);
}

void Canvas::arrow(double x0, double y0, double x1, double y1, Rgb c, double width) {
    line(x0, y0, x1, y1, c, width);
    // The head turns with the shaft, and atan2 copes with a vertical one. With width 10 the head
    // measures 32: the tip lies 16 past the end point, and the two barbs about 26 behind it and 19
    // to each side.
    const double angle = std::atan2(y1 - y0, x1 - x0);
    const double head = width * 3.2;
    cairo_move_to(m_cr, x1 + std::cos(angle) * head * 0.5, y1 + std::sin(angle) * head * 0.5);
    cairo_line_to(m_cr, x1 + std::cos(angle + 2.5) * head, y1 + std::sin(angle + 2.5) * head);
    cairo_line_to(m_cr, x1 + std::cos(angle - 2.5) * head, y1 + std::sin(angle - 2.5) * head);
    cairo_close_path(m_cr);
    set_colour(c);
    cairo_fill(m_cr);
}

// Gives the advance, not the inked width, so leading and trailing spaces count. It leaves `size`
// set on the context, and copies the text because cairo needs a terminating NUL, which a view need
// not have.
double Canvas::text_width(std::string_view text, double size) {
    const std::string s(text);
    cairo_set_font_size(m_cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(m_cr, s.c_str(), &extents);
    return extents.x_advance;
}

void Canvas::text(std::string_view text, double x, double y, Align align, const TextStyle& style) {
    const std::string s(text);
    const double width = text_width(s, style.size);
    // `x` is the left edge, the middle or the right edge according to `align`; `y` is the
    // baseline, not the top.
    const double left = align == Align::Left ? x : align == Align::Centre ? x - width / 2 : x - width;
    cairo_set_font_size(m_cr, style.size);
    // Builds the path anew each time, because filling the shadow uses it up and the text itself
    // stands at another place.
    const auto path_at = [&](double dx, double dy) {
        cairo_new_path(m_cr);
        cairo_move_to(m_cr, left + dx, y + dy);
        cairo_text_path(m_cr, s.c_str());
    };
    // The shadow is stroked as wide as the outline, so that it has the silhouette of the outlined
    // letters and not of the bare ones.
    if (style.shadow_offset > 0) {
        path_at(style.shadow_offset, style.shadow_offset);
        set_colour(style.shadow);
        if (style.outline_width > 0) {
            cairo_set_line_width(m_cr, style.outline_width);
            cairo_stroke_preserve(m_cr);
        }
        cairo_fill(m_cr);
    }
    path_at(0, 0);
    // The outline is painted first and the fill covers its inner half: a width of 10 shows 5
    // outside the letters, which keep their full weight.
    if (style.outline_width > 0) {
        set_colour(style.outline);
        cairo_set_line_width(m_cr, style.outline_width);
        cairo_stroke_preserve(m_cr);
    }
    set_colour(style.fill);
    cairo_fill(m_cr);
}

// Only ever shrinks. Width grows in proportion to size, so a text 500 wide at size 100 gets size
// 80 for a limit of 400. A text without width keeps its size, which also avoids dividing by zero.
double Canvas::fitted_size(std::string_view text, double size, double max_width) {
    const double width = text_width(text, size);
    if (width <= max_width || width <= 0) return size;
    return size * max_width / width;
}

std::vector<std::string> Canvas::wrap(std::string_view text, double size, double max_width) {
    const auto units = break_units(text);
    const auto greedy = [&](double limit) {
        // One empty line to start with keeps back() valid, and makes an empty text come back as
        // one empty line.
        std::vector<std::string> lines{""};
        for (const auto& unit : units) {
            const std::string candidate = lines.back() + unit;
            // The first unit of a line is taken even when it is wider than the limit, so no empty
            // lines pile up before it. Measuring the trimmed text keeps a space at the end from
            // forcing a break.
            if (!trim_spaces(lines.back()).empty() && text_width(trim_spaces(candidate), size) > limit) {
                lines.push_back(unit == " " ? "" : unit);
            } else {
                lines.back() = candidate;
            }
        }
        for (auto& l : lines) l = trim_spaces(l);
        return lines;
    };
    const auto lines = greedy(max_width);
    if (lines.size() < 2) return lines;
    // The narrowest width that still needs no more lines gives the most even break.
    double low = 0, high = max_width;
    // `high` always is a width that needs no more lines than the full one, which is why the result
    // is taken from it and not from `mid`. 24 halvings bring a width of 1000 to within 0.0001.
    for (int i = 0; i < 24; ++i) {
        const double mid = (low + high) / 2;
        if (greedy(mid).size() <= lines.size())
            high = mid;
        else
            low = mid;
    }
    return greedy(high);
}

double Canvas::text_block(std::string_view content, double x, double top, double w, int max_lines, Align align,
                          TextStyle style) {
    std::vector<std::string> lines = wrap(content, style.size, w);
    // Each step takes 6 % off and wraps again, so size 40 becomes 37.6, then about 35.3. It stops
    // once the size is 8 or less, so more than max_lines may remain. `style` is a copy, and the
    // caller's stays as it was.
    while (static_cast<int>(lines.size()) > max_lines && style.size > 8) {
        style.size *= 0.94;
        lines = wrap(content, style.size, w);
    }
    const double line_height = style.size * style.line_gap;
    const double anchor = align == Align::Left ? x : align == Align::Centre ? x + w / 2 : x + w;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TextStyle line_style = style;
        // A unit too wide for the block shrinks its own line only; the spacing still follows the
        // common size.
        line_style.size = fitted_size(lines[i], style.size, w);
        // The first baseline lies 0.88 of the size below `top`. Size 50 with a line gap of 1.2
        // puts baselines at top + 44 and top + 104, and two lines return a height of 120, from
        // which a caller can place what comes next.
        text(lines[i], anchor, top + style.size * 0.88 + line_height * static_cast<double>(i), align, line_style);
    }
    return line_height * static_cast<double>(lines.size());
}

std::vector<std::uint8_t> Canvas::straight_rgba() const {
    // Cairo may still hold drawing back, so it has to be flushed before the pixels are read
    // directly.
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    const bool opaque = cairo_image_surface_get_format(m_surface) == CAIRO_FORMAT_RGB24;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(m_width) * m_height * 4);
    for (int y = 0; y < m_height; ++y) {
        // The stride counts bytes and may be more than width * 4, so each row is found from the
        // byte pointer. A pixel is one native 32-bit word with alpha on top, hence the shifts
        // below.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < m_width; ++x) {
            const std::uint32_t px = row[x];
            // In the opaque format the top byte is undefined and must not be read as alpha.
            const unsigned a = opaque ? 255 : (px >> 24) & 0xff;
            unsigned r = (px >> 16) & 0xff, g = (px >> 8) & 0xff, b = px & 0xff;
            // Cairo keeps colours multiplied by alpha.
            if (a != 0 && a != 255) {
                // Undoes the multiplication with rounding: 64 at alpha 128 gives (16320 + 64) /
                // 128 = 128. Alpha 0 is left out, as it cannot be divided by.
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
            }
            std::uint8_t* o = &out[(static_cast<std::size_t>(y) * m_width + x) * 4];
            o[0] = static_cast<std::uint8_t>(std::min(r, 255u));
            o[1] = static_cast<std::uint8_t>(std::min(g, 255u));
            o[2] = static_cast<std::uint8_t>(std::min(b, 255u));
            o[3] = static_cast<std::uint8_t>(a);
        }
    }
    return out;
}

bool Canvas::write_png(const std::filesystem::path& file) const {
    const auto pixels = straight_rgba();
    PngFile out;
    out.file = std::fopen(file.c_str(), "wb");
    if (!out.file) return false;
    out.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!out.png) return false;
    out.info = png_create_info_struct(out.png);
    if (!out.info) return false;
    // With no error handlers given, libpng reports a failure by jumping back here. `pixels` and
    // `out` are set up before this point, so they are still valid then and are released by the
    // return.
    if (setjmp(png_jmpbuf(out.png))) return false;
    png_init_io(out.png, out.file);
    png_set_compression_level(out.png, 9);
    png_set_IHDR(out.png, out.info, static_cast<png_uint_32>(m_width), static_cast<png_uint_32>(m_height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(out.png, out.info);
    for (int y = 0; y < m_height; ++y)
        png_write_row(out.png, pixels.data() + static_cast<std::size_t>(y) * m_width * 4);
    png_write_end(out.png, nullptr);
    return true;
}

// Lossy and without alpha: a fully transparent pixel comes out black.
bool Canvas::write_webp(const std::filesystem::path& file, float quality) const {
    const auto rgba = straight_rgba();
    std::vector<std::uint8_t> rgb_pixels;
    rgb_pixels.reserve(static_cast<std::size_t>(m_width) * m_height * 3);
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgb_pixels.insert(rgb_pixels.end(), &rgba[i], &rgba[i] + 3);
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeRGB(rgb_pixels.data(), m_width, m_height, m_width * 3, quality, &encoded);
    if (size == 0) return false;
    // libwebp allocated the buffer, so WebPFree must release it; taking ownership before the file
    // is opened covers the early return as well.
    const std::unique_ptr<std::uint8_t, void (*)(void*)> owned(encoded, WebPFree);
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(encoded, 1, size, out) == size;
    // fclose stands first so that the file is closed after a short write too, and its result
    // counts because buffered bytes may fail only then.
    return std::fclose(out) == 0 && written;
}

}  // namespace lumacrest::art
