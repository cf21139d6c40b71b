/*
 * Draws the badges, word marks and app icon with cairo, working from one table of styles. A caller
 * looks a style up by id, asks logo_width and logo_height for the picture's size, makes a canvas
 * of that size and hands it to draw_logo. The drawing code derives its geometry from the canvas
 * itself, so a canvas of another size rescales the picture instead of failing. Layers go on in a
 * fixed order: the gradient shape, then the gloss that needs those pixels beneath it, then the
 * text. Word marks leave this path early and have their own layout.
 */
#include "logo_art.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace lumacrest::art {

namespace {

constexpr double kPi = std::numbers::pi;

using S = MarkShape;

// One row per built-in logo, in catalog order.
constexpr LogoStyle kStyles[] = {
    {"logo_doubao_work", "豆包", S::RoundedSquare, 320, 0x2f7bff, 0x1a4fd6, 0xffffff},
    {"logo_doubao", "豆", S::Circle, 256, 0x4fb6ff, 0x2a7cf0, 0xffffff},
    {"logo_xiaodou", "小豆", S::RoundedSquare, 256, 0x35c9a4, 0x16937a, 0xffffff},
    {"logo_doubao_ime", "输", S::RoundedSquare, 256, 0x6d7cff, 0x3f46d8, 0xffffff},
    {"logo_doubao_aixue", "学", S::RoundedSquare, 256, 0xffa93a, 0xf06a1d, 0xffffff},
    {"logo_jimeng", "即梦", S::RoundedSquare, 320, 0xa66bff, 0xe2509a, 0xffffff},
    {"logo_coze", "扣", S::RoundedSquare, 256, 0x5146e5, 0x2e2a9e, 0xffffff},
    {"logo_feishu", "飞书", S::RoundedSquare, 320, 0x22c6c6, 0x2f6bff, 0xffffff},
    {"logo_maoxiang", "猫", S::Circle, 256, 0xff8fb1, 0xe0527f, 0xffffff},
    {"logo_xinghui", "星", S::RoundedSquare, 256, 0x243a8f, 0x101a4d, 0xffd54a},
    {"logo_xiaoyunque", "云雀", S::RoundedSquare, 256, 0x7fd0ff, 0x3a8fe0, 0xffffff},
    {"logo_jianying", "剪", S::RoundedSquare, 320, 0x2b2b2b, 0x050505, 0xffffff},
    {"logo_capcut", "CC", S::RoundedSquare, 256, 0x1c1c1c, 0x000000, 0xffffff},
    {"logo_gauth", "G", S::Circle, 256, 0x3ddc84, 0x12a05a, 0xffffff},
    {"logo_trae", "TRAE", S::RoundedSquare, 320, 0x1f2a24, 0x0b110e, 0x8cf26e},
    {"logo_trae_solo", "SOLO", S::RoundedSquare, 320, 0x111111, 0x000000, 0x8cf26e},
    {"logo_trae_favicon", "T", S::Square, 256, 0x8cf26e, 0x5fd24a, 0x0b110e},
    {"logo_dola", "Dola", S::Circle, 256, 0xff7a6b, 0xe8465c, 0xffffff},
    {"logo_coze_intl", "Coze", S::RoundedSquare, 256, 0x6a5cff, 0x3b2fc9, 0xffffff},
    {"logo_dreamina", "D", S::RoundedSquare, 256, 0x7f5cff, 0x2f8bff, 0xffffff},
    {"logo_volcengine", "火山", S::RoundedSquare, 320, 0x2f66ff, 0x1b2f9c, 0xffffff},
    {"logo_jichuang", "即创", S::RoundedSquare, 256, 0xff6b3d, 0xd93a2b, 0xffffff},
    {"logo_bytedance_seed", "Seed", S::RoundedSquare, 320, 0x1e3a5f, 0x0f2238, 0x5fe0d0},
    {"logo_chatgpt", "GPT", S::Circle, 320, 0x19b38a, 0x0d7d60, 0xffffff},
    {"logo_codex", "</>", S::RoundedSquare, 256, 0x2a2a2e, 0x0c0c0e, 0xffffff},
    {"logo_claude", "C", S::RoundedSquare, 256, 0xe58a66, 0xc9603f, 0xfff6ef},
    {"logo_gemini", "G", S::Circle, 256, 0x5b8cff, 0x9a5cf0, 0xffffff},
    {"logo_antigravity", "AG", S::RoundedSquare, 256, 0x3d5afe, 0x12206b, 0xffffff},
    {"logo_kimi", "K", S::RoundedSquare, 256, 0x1a1a1a, 0x000000, 0xffffff},
    {"logo_workbuddy", "WB", S::RoundedSquare, 256, 0x2fb8ff, 0x1fa36b, 0xffffff},
    {"logo_baidudazi", "搭子", S::RoundedSquare, 256, 0x4e6bff, 0x2d3fd1, 0xffffff},
    {"logo_qwen_work", "千问", S::RoundedSquare, 256, 0x8a63ff, 0x5a36d6, 0xffffff},
    {"logo_wechat", "微信", S::RoundedSquare, 320, 0x2bd66f, 0x07a552, 0xffffff},
    {"logo_cc_switch", "CCS", S::RoundedSquare, 256, 0x4a5568, 0x222a36, 0xffffff},
    {"logo_mcp", "MCP", S::RoundedSquare, 256, 0xf4f4f0, 0xdcdcd6, 0x111111},
    {"logo_obsidian", "O", S::Hexagon, 256, 0x8d5cf6, 0x5b2fc2, 0xffffff},
    {"logo_pi", "Pi", S::Circle, 256, 0xf3e9d2, 0xd9c9a3, 0x1f4d3a},
    {"logo_deepseek_harness", "DH", S::RoundedSquare, 320, 0x4d6bfe, 0x2437b8, 0xffffff},
    {"logo_openclaw", "OC", S::RoundedSquare, 256, 0xff5a4e, 0xc9302c, 0xffffff},
    {"logo_hermes", "H", S::Circle, 256, 0xe2a83f, 0xa8701c, 0xffffff},
    {"logo_opencode", "{ }", S::RoundedSquare, 256, 0x3a3f47, 0x16181c, 0xf5f5f5},
    {"logo_nodejs", "JS", S::Hexagon, 256, 0x6cc24a, 0x3c873a, 0xffffff},
    {"logo_github", "GH", S::Circle, 256, 0x2d333b, 0x0d1117, 0xffffff},
    {"logo_baidu", "百度", S::RoundedSquare, 320, 0x3b5cff, 0x2932e1, 0xffffff},
    {"logo_doubao_work_web", "豆包", S::Circle, 256, 0x3a86ff, 0x1c55d8, 0xffffff},
    {"logo_doubao_work_ring", "豆包", S::Ring, 320, 0x3a86ff, 0x1c55d8, 0x1c55d8},
    {"logo_doubao_work_wordmark", "豆", S::WordMark, 0, 0x2f7bff, 0x1a4fd6, 0x1b2a4a},
    {"logo_doubao_classic", "豆", S::Circle, 320, 0xffc7a1, 0xf59a6b, 0x5a2d12},
    {"logo_feishu_app", "飞", S::RoundedSquare, 256, 0x22c6c6, 0x2f6bff, 0xffffff},
    {"logo_jimeng_wordmark", "梦", S::WordMark, 0, 0xa66bff, 0xe2509a, 0x2a1a3f},
    {"logo_dreamina_wordmark", "D", S::WordMark, 0, 0x7f5cff, 0x2f8bff, 0x1f1a3f},
    {"logo_workbuddy_wordmark", "W", S::WordMark, 0, 0x2fb8ff, 0x1fa36b, 0x13324a},
    {"logo_baidudazi_wordmark", "搭", S::WordMark, 0, 0x4e6bff, 0x2d3fd1, 0x1b2366},
    {"logo_qwen_work_wordmark", "千", S::WordMark, 0, 0x8a63ff, 0x5a36d6, 0x2c1a66},
    {"logo_deepseek", "DS", S::RoundedSquare, 320, 0x5c7cff, 0x3a55e6, 0xffffff},
    {"logo_cursor", "Cursor", S::RoundedSquare, 320, 0x26262b, 0x0a0a0c, 0xffffff},
    {"logo_grok", "Grok", S::Circle, 256, 0x202020, 0x000000, 0xffffff},
    {"logo_qwen", "通义", S::RoundedSquare, 320, 0x7b61ff, 0x4b32c3, 0xffffff},
    {"logo_yuanbao", "元宝", S::RoundedSquare, 256, 0x38d39f, 0x1b8fd6, 0xffffff},
    {"logo_kling", "可灵", S::RoundedSquare, 256, 0x5ee07a, 0x1f8fff, 0xffffff},
    {"logo_minimax", "海螺", S::RoundedSquare, 256, 0xff6f91, 0xe03a5a, 0xffffff},
    {"logo_douyin", "抖音", S::RoundedSquare, 320, 0x1b1b1f, 0x000000, 0xffffff},
    {"logo_xiaohongshu", "小红书", S::RoundedSquare, 320, 0xff3b58, 0xe8173b, 0xffffff},
    {"logo_bilibili", "B站", S::RoundedSquare, 256, 0xff8fb3, 0xf25d8e, 0xffffff},
    {"logo_notion", "N", S::RoundedSquare, 256, 0xffffff, 0xf1f1ef, 0x111111},
};

// Word-mark rows in the table carry size 0, so logo_width and logo_height must use this height
// instead of the row's size.
constexpr int kWordMarkHeight = 200;

// Word-mark geometry, in parts of its height.
constexpr double kWordBadge = 0.72;
// Used before the badge and again between badge and word: 0.14 + 0.72 + 0.14 = 1.00, so the word
// starts exactly one height in, at 200 pixels.
constexpr double kWordMargin = 0.14;
// Both the measuring in logo_width and the drawing in draw_word_mark start from this size, 0.46 *
// 200 = 92. If the two differed, the word would shrink or leave a gap.
constexpr double kWordSize = 0.46;

// The part of the display name before a variant's "·", which names the product itself.
std::string product_name(const std::string& name) {
    // Only the first dot counts. A name without one comes back whole, and a space before the dot
    // stays in the result.
    const auto dot = name.find("·");
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Adds a closed hexagon to the context's path without painting it; the caller fills it afterwards.
void hexagon_path(cairo_t* cr, double cx, double cy, double r) {
    for (int i = 0; i < 6; ++i) {
        // Starting at 30 degrees puts corners straight above and below the centre. For i = 1 the
        // angle is 90 degrees, giving (cx, cy + r), the lowest corner, because y grows downwards.
        const double a = kPi / 6 + i * kPi / 3;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

// Fills whatever path the caller has just built on the canvas, so the path must come first. The
// fill also consumes it, leaving nothing behind for the next shape.
void fill_gradient_path(Canvas& canvas, double top_y, double bottom_y, Rgb top, Rgb bottom) {
    // The gradient's axis ends at 35% of the width instead of running straight down, which tilts
    // the colour bands slightly.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, top_y, canvas.width() * 0.35, bottom_y);
    cairo_pattern_add_color_stop_rgb(gradient, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(gradient, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(canvas.cr(), gradient);
    cairo_fill(canvas.cr());
    // The context holds its own reference to the pattern, so this releases only the one made here.
    cairo_pattern_destroy(gradient);
}

// A shine across the upper part of a badge, so the flat colour reads as a mark. Painted atop
// what is drawn, so the transparent corners stay clear.
void gloss(Canvas& canvas, double x, double y, double w, double h) {
    cairo_t* cr = canvas.cr();
    // The operator, clip and source set below would otherwise carry over into the text that is
    // drawn next.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
    // The clip and the gradient both end at 46% of the height, where the white has faded to alpha
    // 0, so no edge shows at the cut.
    cairo_rectangle(cr, x, y, w, h * 0.46);
    cairo_clip(cr);
    cairo_pattern_t* shine = cairo_pattern_create_linear(0, y, 0, y + h * 0.46);
    cairo_pattern_add_color_stop_rgba(shine, 0, 1, 1, 1, 0.20);
    cairo_pattern_add_color_stop_rgba(shine, 1, 1, 1, 1, 0.0);
    cairo_set_source(cr, shine);
    cairo_paint(cr);
    cairo_pattern_destroy(shine);
    cairo_restore(cr);
}

// Places the mark, and sometimes a caption beneath it. Font sizes start from the canvas side,
// while widths are limited by `inner`, which lets a caller narrow the text without changing the
// rest of the layout.
void draw_badge_text(Canvas& canvas, const LogoStyle& style, const std::string& caption, double inner) {
    const double side = canvas.width();
    const Rgb ink = rgb(style.ink);
    // A caption equal to the mark would only repeat it: a mark "豆包" with the product name "豆包" is
    // drawn once. A ring gets no caption at all.
    const bool with_caption = caption != style.mark && style.shape != S::Ring;
    const double mark_box = inner * (with_caption ? 0.62 : 0.7);
    const double size = canvas.fitted_size(style.mark, side * (with_caption ? 0.34 : 0.42), mark_box);
    // `y` is a baseline, so 0.36 of the size moves the letters down until they sit about centred
    // on the chosen line. On a 320 badge with a caption, an unshrunk mark has size 108.8 and
    // baseline 169.6 + 39.2 = 208.8, leaving room above the caption's baseline at 256.
    const double baseline = side * (with_caption ? 0.53 : 0.5) + size * 0.36;
    canvas.text(style.mark, side / 2, baseline, Align::Centre, {.size = size, .fill = ink});
    if (with_caption) {
        const double caption_size = canvas.fitted_size(caption, side * 0.105, inner * 0.8);
        canvas.text(caption, side / 2, side * 0.80, Align::Centre, {.size = caption_size, .fill = ink});
    }
}

// Shared by the width calculation and the drawing, so the word starts where the measurement
// assumed it would.
double word_left(double h) { return h * (kWordMargin + kWordBadge + kWordMargin); }

// Lays out a small badge on the left and the product name to its right. The ink colour applies to
// the name; the mark inside the badge is drawn in white whatever the row says.
void draw_word_mark(Canvas& canvas, const LogoStyle& style, const std::string& word) {
    const double h = canvas.height();
    const double badge = h * kWordBadge;
    // At height 200 the badge is 144 wide and x and y are both 28, so its margins at the left, top
    // and bottom are equal.
    const double x = h * kWordMargin, y = (h - badge) / 2;
    canvas.vertical_gradient_rounded(x, y, badge, badge, badge * 0.26, rgb(style.top), rgb(style.bottom));
    gloss(canvas, x, y, badge, badge);
    const double mark_size = canvas.fitted_size(style.mark, badge * 0.56, badge * 0.7);
    canvas.text(style.mark, x + badge / 2, y + badge / 2 + mark_size * 0.36, Align::Centre,
                {.size = mark_size, .fill = rgb(0xffffff)});
    const double text_left = word_left(h);
    // logo_width adds one and a half margins after the word and only one is taken off here. At
    // height 200 that leaves 14 pixels of slack, so the name keeps its full size on a canvas made
    // to that width.
    const double size = canvas.fitted_size(word, h * kWordSize, canvas.width() - text_left - h * kWordMargin);
    // The outline has the same colour as the fill, so it thickens the letters instead of edging
    // them. At size 92 it is about 3.2 wide.
    canvas.text(word, text_left, h / 2 + size * 0.36, Align::Left,
                {.size = size, .fill = rgb(style.ink), .outline_width = size * 0.035, .outline = rgb(style.ink)});
}

}  // namespace

// Compares the text of the ids, not their pointers, and returns the first match as a copy. The
// copy's `id` and `mark` still point at string literals, so they stay valid for the whole run.
std::optional<LogoStyle> logo_style(std::string_view id) {
    const auto found =
        std::find_if(std::begin(kStyles), std::end(kStyles), [&](const LogoStyle& s) { return id == s.id; });
    if (found == std::end(kStyles)) return std::nullopt;
    return *found;
}

// Only word marks depend on the name; other shapes return the row's size without measuring. The
// same `name` must later go to draw_logo, or the word may have to shrink to fit.
int logo_width(Canvas& probe, const LogoStyle& style, const std::string& name) {
    if (style.shape != S::WordMark) return style.size;
    const double h = kWordMarkHeight;
    // Rounded up, so the canvas is never narrower than the measured layout.
    return static_cast<int>(
        std::ceil(word_left(h) + probe.text_width(product_name(name), h * kWordSize) + h * kWordMargin * 1.5));
}
int logo_height(const LogoStyle& style) { return style.shape == S::WordMark ? kWordMarkHeight : style.size; }

void draw_logo(Canvas& canvas, const LogoStyle& style, const std::string& name) {
    // Cut in the same way as in logo_width, so the text drawn is the text that was measured.
    const std::string caption = product_name(name);
    if (style.shape == S::WordMark) {
        draw_word_mark(canvas, style, caption);
        return;
    }
    // Badges are square, so the width serves for both directions.
    const double side = canvas.width();
    // A clear border of 6% on each side: a 256 canvas has a pad of 15.36 and an inner side of
    // 225.28.
    const double pad = side * 0.06;
    const double inner = side - 2 * pad;
    cairo_t* cr = canvas.cr();
    switch (style.shape) {
    case S::RoundedSquare:
        canvas.vertical_gradient_rounded(pad, pad, inner, inner, inner * 0.23, rgb(style.top), rgb(style.bottom));
        break;
    case S::Square:
        canvas.vertical_gradient_rounded(pad, pad, inner, inner, inner * 0.04, rgb(style.top), rgb(style.bottom));
        break;
    case S::Circle:
        // Starts the arc without a current point, so cairo adds no straight line leading into it.
        cairo_new_sub_path(cr);
        cairo_arc(cr, side / 2, side / 2, inner / 2, 0, 2 * kPi);
        fill_gradient_path(canvas, pad, side - pad, rgb(style.top), rgb(style.bottom));
        break;
    case S::Hexagon:
        // The radius reaches the corners, so the hexagon fills the inner height but only about 87%
        // of the inner width.
        hexagon_path(cr, side / 2, side / 2, inner / 2);
        fill_gradient_path(canvas, pad, side - pad, rgb(style.top), rgb(style.bottom));
        break;
    case S::Ring:
        // A white disc inside a thick coloured ring.
        cairo_new_sub_path(cr);
        // The full disc is painted first and the white one of radius 0.36 over it, which leaves a
        // band of 0.5 - 0.36 = 0.14 of the inner side.
        cairo_arc(cr, side / 2, side / 2, inner / 2, 0, 2 * kPi);
        fill_gradient_path(canvas, pad, side - pad, rgb(style.top), rgb(style.bottom));
        canvas.fill_circle(side / 2, side / 2, inner * 0.36, rgb(0xffffff));
        break;
    // Already handled by the early return; listed so that the switch names every shape.
    case S::WordMark: break;
    }
    // Has to follow the shape, because ATOP paints only where pixels exist, and precede the text,
    // so the ink is not lightened.
    if (style.shape != S::Ring) gloss(canvas, pad, pad, inner, inner);
    // The ring's white disc is 0.72 of the inner side across. Passing 0.66 limits the mark to 0.7
    // * 0.66 = 0.46 of it, well within the disc.
    draw_badge_text(canvas, style, caption, style.shape == S::Ring ? inner * 0.66 : inner);
}

// Every measure is a fraction of the width, so the icon keeps its proportions at other square
// sizes.
void draw_app_icon(Canvas& canvas) {
    const double side = canvas.width();
    const double pad = side * 0.05;
    const double inner = side - 2 * pad;
    canvas.vertical_gradient_rounded(pad, pad, inner, inner, inner * 0.24, rgb(0x5b4bff), rgb(0xff6f61));
    gloss(canvas, pad, pad, inner, inner);
    // A crest: an arc rising over the initial, with a spark at its top.
    cairo_t* cr = canvas.cr();
    // Drops any leftover path, which the arc would otherwise be joined to by a line.
    cairo_new_path(cr);
    // Angles grow clockwise on screen, so going from 1.08 to 1.92 pi passes through 1.5 pi, the
    // top. The arc peaks at 0.64 - 0.30 = 0.34 of the side.
    cairo_arc(cr, side / 2, side * 0.64, side * 0.30, kPi * 1.08, kPi * 1.92);
    canvas.set_colour(rgb(0xffffff), 0.85);
    cairo_set_line_width(cr, side * 0.045);
    cairo_stroke(cr);
    // The spark reaches from 0.195 to 0.345 of the side, so its lower tip lands on the arc's
    // stroke.
    const double sx = side / 2, sy = side * 0.27, r = side * 0.075;
    cairo_move_to(cr, sx, sy - r);
    // Both control points of each curve sit together near the centre, which pulls the four sides
    // inwards and leaves sharp points at the top, right, bottom and left.
    cairo_curve_to(cr, sx + r * 0.15, sy - r * 0.15, sx + r * 0.15, sy - r * 0.15, sx + r, sy);
    cairo_curve_to(cr, sx + r * 0.15, sy + r * 0.15, sx + r * 0.15, sy + r * 0.15, sx, sy + r);
    cairo_curve_to(cr, sx - r * 0.15, sy + r * 0.15, sx - r * 0.15, sy + r * 0.15, sx - r, sy);
    cairo_curve_to(cr, sx - r * 0.15, sy - r * 0.15, sx - r * 0.15, sy - r * 0.15, sx, sy - r);
    canvas.set_colour(rgb(0xfff3c4));
    cairo_fill(cr);
    // Drawn last so that the letter lies over the crest.
    canvas.text("L", side / 2, side * 0.80, Align::Centre,
                {.size = side * 0.46, .fill = rgb(0xffffff), .outline_width = side * 0.012, .outline = rgb(0xffffff)});
}

}  // namespace lumacrest::art
