/*
 * Paints six fixed cover layouts, one function for each, chosen by template id in draw_template.
 * Coordinates are written for a cover 1080 wide and multiplied by `k`, the real width over 1080,
 * so one layout serves both canvas sizes. The catalog supplies three texts: the title goes into
 * the tag, the main title into the headline and the subtitle into the strip near the bottom; the
 * labels and charts are built in. Shapes are painted from back to front, so the order of calls
 * decides what covers what.
 */
#include "template_art.h"

#include <cmath>
#include <numbers>

namespace lumacrest::art {

namespace {

constexpr double kPi = std::numbers::pi;

// The one id with a smaller canvas, tested by both template_width and template_height. Its layout
// runs with k = 704 / 1080, about 0.65.
constexpr std::string_view kSmallTemplate = "tpl_cutout_004";

// The template's title in a pill at the top left.
void tag(Canvas& c, double k, const std::string& title, Rgb back, Rgb ink) {
    // The pill grows with its text: 24 units of padding on each side make the 48 added to the
    // width. Its radius of 29 is half the height of 58, so the ends are round.
    const double size = 30 * k;
    const double w = c.text_width(title, size) + 48 * k;
    c.fill_rounded(56 * k, 48 * k, w, 58 * k, 29 * k, back);
    c.text(title, 56 * k + 24 * k, 48 * k + 40 * k, Align::Left, {.size = size, .fill = ink});
}

// Gives the covers' headlines a common look, with only the colours differing. The size is a
// starting point, since text_block shrinks it when the title needs too many lines.
TextStyle headline(double k, Rgb fill, Rgb outline, Rgb shadow) {
    return {.size = 118 * k,
            .fill = fill,
            .outline_width = 16 * k,
            .outline = outline,
            .shadow_offset = 10 * k,
            .shadow = shadow,
            .line_gap = 1.16};
}

// Hand-drawn data story: four chart panels on squared paper.
void data_story(Canvas& c, double k, const TemplateArt& a) {
    const double W = c.width(), H = c.height();
    c.fill_rect(0, 0, W, H, rgb(0xfbf4e2));
    for (double x = 0; x < W; x += 40 * k) c.line(x, 0, x, H, rgb(0xeadfc4), 1.5 * k);
    for (double y = 0; y < H; y += 40 * k) c.line(0, y, W, y, rgb(0xeadfc4), 1.5 * k);
    tag(c, k, a.title, rgb(0x1d2b53), rgb(0xfbf4e2));

    c.fill_rounded(60 * k, 150 * k, W - 120 * k, 300 * k, 24 * k, rgb(0xffd93d), 0.9);
    c.text_block(a.main_title, 80 * k, 168 * k, W - 160 * k, 2, Align::Centre,
                 headline(k, rgb(0x1d2b53), rgb(0xffffff), rgb(0xe07a2e)));

    const Rgb panels[] = {rgb(0xff9f9f), rgb(0x9fd8ff), rgb(0xb8f0a8), rgb(0xd7b8ff)};
    // Two panels of 460 with a gap of 40 span 960 of the 1080 units, leaving 60 at each side.
    const double gw = (W - 160 * k) / 2, gh = 330 * k, gx = 60 * k, gy = 490 * k;
    for (int i = 0; i < 4; ++i) {
        // The remainder picks the column and the quotient the row: panel 3 is at x = 60 + 500 =
        // 560 and y = 490 + 366 = 856.
        const double x = gx + (i % 2) * (gw + 40 * k), y = gy + (i / 2) * (gh + 36 * k);
        c.fill_rounded(x, y, gw, gh, 18 * k, panels[i], 0.55);
        // Each panel passes its own constant seed, 1 to 4, and the box around the subtitle uses 9,
        // so nothing here varies between runs.
        c.sketch_box(x, y, gw, gh, rgb(0x1d2b53), 5 * k, static_cast<unsigned>(i + 1));
        // The charts' origin is near the lower left of the panel. Since y grows downwards, heights
        // are subtracted from `by`: a bar of 0.85 is 187 units tall and starts at by - 187.
        const double bx = x + 40 * k, by = y + gh - 50 * k;
        if (i == 0) {
            const double bars[] = {0.35, 0.6, 0.45, 0.85, 0.7};
            for (int b = 0; b < 5; ++b)
                c.fill_rect(bx + b * 64 * k, by - bars[b] * 220 * k, 40 * k, bars[b] * 220 * k, rgb(0x1d2b53));
        } else if (i == 1) {
            // The path runs through seven points, this start and six more at steps of 60, and is
            // then stroked once as a single line.
            cairo_move_to(c.cr(), bx, by - 40 * k);
            const double pts[] = {0.3, 0.5, 0.35, 0.75, 0.65, 0.95};
            for (int p = 0; p < 6; ++p) cairo_line_to(c.cr(), bx + (p + 1) * 60 * k, by - pts[p] * 230 * k);
            c.set_colour(rgb(0x1d2b53));
            cairo_set_line_width(c.cr(), 9 * k);
            cairo_stroke(c.cr());
        } else if (i == 2) {
            const double cx = x + gw / 2, cy = y + gh / 2 + 10 * k, r = 110 * k;
            // The shares must add up to 1 for the slices to close the circle, since each one
            // starts where the last ended.
            const double parts[] = {0.45, 0.3, 0.25};
            const Rgb slices[] = {rgb(0x1d2b53), rgb(0xff6b6b), rgb(0xffd93d)};
            // Minus a quarter turn is the top of the circle, and the slices follow clockwise from
            // there.
            double start = -kPi / 2;
            for (int p = 0; p < 3; ++p) {
                // Starting at the centre makes each slice a wedge; without it the arc's ends would
                // be joined by a chord.
                cairo_move_to(c.cr(), cx, cy);
                cairo_arc(c.cr(), cx, cy, r, start, start + parts[p] * 2 * kPi);
                cairo_close_path(c.cr());
                c.set_colour(slices[p]);
                cairo_fill(c.cr());
                start += parts[p] * 2 * kPi;
            }
        } else {
            // A grid of three by three whose radii grow from 14 to 38 units. With steps of 110
            // across and 85 down, even the largest dots do not touch.
            for (int d = 0; d < 9; ++d)
                c.fill_circle(bx + (d % 3) * 110 * k + 30 * k, y + 70 * k + (d / 3) * 85 * k, (14 + d * 3) * k,
                              rgb(0x1d2b53), 0.85);
        }
    }
    // Drawn after the panels because its box reaches over the lower right one. The subtitle box
    // ends at 620 units and the figure starts at 660, so these two stay apart.
    c.person(W - 420 * k, H - 430 * k, 380 * k, 430 * k, rgb(0xe07a2e), rgb(0xf4c9a8));
    c.fill_rounded(60 * k, H - 200 * k, 560 * k, 120 * k, 14 * k, rgb(0xffffff));
    c.sketch_box(60 * k, H - 200 * k, 560 * k, 120 * k, rgb(0x1d2b53), 4 * k, 9);
    c.text_block(a.sub_title, 80 * k, H - 182 * k, 520 * k, 1, Align::Centre, {.size = 52 * k, .fill = rgb(0x1d2b53)});
}

// Four steps in blue and yellow on a timeline, joined by arrows.
void four_step_flow(Canvas& c, double k, const TemplateArt& a) {
    const double W = c.width(), H = c.height();
    c.fill_rect(0, 0, W, H, rgb(0x2f6bff));
    c.fill_circle(W * 0.9, H * 0.08, 260 * k, rgb(0x5a8bff), 0.6);
    c.fill_circle(W * 0.95, H * 0.7, 220 * k, rgb(0x5a8bff), 0.45);
    tag(c, k, a.title, rgb(0xffd43b), rgb(0x102a7a));

    c.text_block(a.main_title, 60 * k, 150 * k, W - 120 * k, 2, Align::Centre,
                 headline(k, rgb(0xffd43b), rgb(0x0b1d5c), rgb(0x0b1d5c)));
    // `cx` is the centre of the column holding the number discs and arrows; the cards start to its
    // right at `bx`.
    const double cx = 130 * k, bx = 220 * k, bw = 520 * k, bh = 150 * k;
    const char* labels[] = {"准备", "上手", "实战", "复盘"};
    for (int i = 0; i < 4; ++i) {
        const double y = (480 + i * 200) * k;
        // Runs from 8 units below this disc to 22 above the next: the discs are 200 apart with
        // radius 56, so the arrow spans 64 to 122 from this centre. The last step has nothing to
        // point to.
        if (i < 3) c.arrow(cx, y + bh / 2 + 64 * k, cx, y + bh / 2 + 200 * k - 78 * k, rgb(0xffd43b), 10 * k);
        // The same card in dark blue, shifted right and down and painted first, becomes the shadow
        // of the white one.
        c.fill_rounded(bx + 10 * k, y + 12 * k, bw, bh, 28 * k, rgb(0x0b1d5c));
        c.fill_rounded(bx, y, bw, bh, 28 * k, rgb(0xffffff));
        c.text(labels[i], bx + 44 * k, y + bh / 2 + 24 * k, Align::Left, {.size = 66 * k, .fill = rgb(0x0b1d5c)});
        c.fill_rounded(bx + 260 * k, y + bh / 2 - 12 * k, 220 * k, 24 * k, 12 * k, rgb(0xc9d8ff));
        c.fill_circle(cx, y + bh / 2, 56 * k, rgb(0xffd43b));
        c.text(std::to_string(i + 1), cx, y + bh / 2 + 26 * k, Align::Centre, {.size = 74 * k, .fill = rgb(0x0b1d5c)});
    }
    // The figure's box ends at H - 150, exactly where the subtitle strip begins, so its cut-off
    // lower edge rests on the strip. Move one and the other must follow.
    c.person(W - 330 * k, H - 560 * k, 300 * k, 410 * k, rgb(0xffd43b), rgb(0xf4c9a8));
    c.fill_rounded(60 * k, H - 150 * k, W - 120 * k, 100 * k, 50 * k, rgb(0x0b1d5c), 0.92);
    c.text_block(a.sub_title, 90 * k, H - 140 * k, W - 180 * k, 1, Align::Centre,
                 {.size = 50 * k, .fill = rgb(0xffffff)});
}

// Two big icon tiles on yellow, red and black.
void two_icon_demo(Canvas& c, double k, const TemplateArt& a) {
    const double W = c.width(), H = c.height();
    c.fill_rect(0, 0, W, H, rgb(0xffd400));
    // The stripes lean right by 0.6 of the height on their way up, so some must start left of the
    // canvas to reach its upper left part.
    for (int i = -4; i < 12; ++i) c.line(i * 140 * k, H, i * 140 * k + H * 0.6, 0, rgb(0xffe14d), 36 * k);
    tag(c, k, a.title, rgb(0x111111), rgb(0xffd400));
    // The height the headline really took is kept, because the underline and both tiles are placed
    // below it. A longer title pushes them down.
    const double used = c.text_block(a.main_title, 60 * k, 150 * k, W - 120 * k, 3, Align::Centre,
                                     headline(k, rgb(0x111111), rgb(0xffffff), rgb(0xe3262e)));
    c.fill_rect(W * 0.2, 170 * k + used, W * 0.6, 14 * k, rgb(0xe3262e));

    const double tile = 360 * k, ty = 260 * k + used;
    // The tiles lie 70 units either side of the middle. On a 1080 canvas they cover 110 to 470 and
    // 610 to 970, leaving equal margins.
    const double lx = W / 2 - tile - 70 * k, rx = W / 2 + 70 * k;
    c.fill_rounded(lx + 14 * k, ty + 16 * k, tile, tile, 64 * k, rgb(0x111111));
    c.fill_rounded(lx, ty, tile, tile, 64 * k, rgb(0xe3262e));
    // A triangle pointing right. Its corners average (0.38 + 0.38 + 0.74) / 3 = 0.5 across, so it
    // looks centred although its box is not.
    cairo_move_to(c.cr(), lx + tile * 0.38, ty + tile * 0.28);
    cairo_line_to(c.cr(), lx + tile * 0.38, ty + tile * 0.72);
    cairo_line_to(c.cr(), lx + tile * 0.74, ty + tile * 0.5);
    cairo_close_path(c.cr());
    c.set_colour(rgb(0xffffff));
    cairo_fill(c.cr());
    c.fill_rounded(rx + 14 * k, ty + 16 * k, tile, tile, 64 * k, rgb(0xe3262e));
    c.fill_rounded(rx, ty, tile, tile, 64 * k, rgb(0x111111));
    const double sx = rx + tile / 2, sy = ty + tile / 2, sr = tile * 0.3;
    for (int i = 0; i < 10; ++i) {
        // Ten corners alternate between the outer and the inner radius, 36 degrees apart and
        // starting at the top, which gives a star with five points.
        const double r = i % 2 == 0 ? sr : sr * 0.42;
        const double ang = -kPi / 2 + i * kPi / 5;
        if (i == 0)
            cairo_move_to(c.cr(), sx + r * std::cos(ang), sy + r * std::sin(ang));
        else
            cairo_line_to(c.cr(), sx + r * std::cos(ang), sy + r * std::sin(ang));
    }
    cairo_close_path(c.cr());
    c.set_colour(rgb(0xffd400));
    cairo_fill(c.cr());
    c.text("+", W / 2, ty + tile / 2 + 40 * k, Align::Centre,
           {.size = 130 * k, .fill = rgb(0x111111), .outline_width = 8 * k, .outline = rgb(0xffd400)});

    c.person(W - 430 * k, H - 400 * k, 400 * k, 400 * k, rgb(0x111111), rgb(0xf4c9a8));
    // Painted after the person because the two overlap: the strip runs to 0.68 of the width, about
    // 734, and the figure starts at 650.
    c.fill_rect(0, H - 190 * k, W * 0.68, 110 * k, rgb(0xe3262e));
    c.text_block(a.sub_title, 50 * k, H - 180 * k, W * 0.6, 1, Align::Centre, {.size = 56 * k, .fill = rgb(0xffffff)});
}

// An open-source review in purple on black: an editor window with a star rating.
void open_source_review(Canvas& c, double k, const TemplateArt& a) {
    const double W = c.width(), H = c.height();
    c.fill_rect(0, 0, W, H, rgb(0x16121f));
    c.fill_circle(W * 0.85, H * 0.2, 320 * k, rgb(0x3b2470), 0.7);
    c.fill_circle(W * 0.1, H * 0.85, 260 * k, rgb(0x2a1a52), 0.8);
    tag(c, k, a.title, rgb(0x8b5cf6), rgb(0xffffff));
    c.text_block(a.main_title, 60 * k, 150 * k, W - 120 * k, 2, Align::Centre,
                 headline(k, rgb(0xffffff), rgb(0x8b5cf6), rgb(0x4c1d95)));

    // The window spans 500 to 970 units down the cover. The rating further below has its own fixed
    // height, so moving the window does not move the stars.
    const double wx = 80 * k, wy = 500 * k, ww = W - 160 * k, wh = 470 * k;
    c.fill_rounded(wx, wy, ww, wh, 26 * k, rgb(0x241c36));
    c.sketch_box(wx, wy, ww, wh, rgb(0xc4b5fd), 5 * k, 4);
    const Rgb dots[] = {rgb(0xff5f57), rgb(0xfebc2e), rgb(0x28c840)};
    for (int i = 0; i < 3; ++i) c.fill_circle(wx + 46 * k + i * 46 * k, wy + 44 * k, 14 * k, dots[i]);
    const double widths[] = {0.7, 0.45, 0.82, 0.38, 0.6, 0.5};
    const Rgb code[] = {rgb(0xc4b5fd), rgb(0x8b5cf6), rgb(0xf0abfc), rgb(0x8b5cf6), rgb(0xc4b5fd), rgb(0xf0abfc)};
    // Indents repeat every three bars, at 0, 30 and 60 units. The longest bar takes 0.82 of 760,
    // about 623, and with its indent still ends inside the 920-wide window.
    for (int i = 0; i < 6; ++i)
        c.fill_rounded(wx + 50 * k + (i % 3) * 30 * k, wy + 100 * k + i * 56 * k, (ww - 160 * k) * widths[i], 24 * k,
                       12 * k, code[i]);
    // Starts 40 units above the window's top edge and is 86 high, so it straddles the edge. It has
    // to be drawn after the window.
    c.fill_rounded(wx + ww - 230 * k, wy - 40 * k, 200 * k, 86 * k, 43 * k, rgb(0x22c55e));
    c.text("开源", wx + ww - 130 * k, wy + 20 * k, Align::Centre, {.size = 50 * k, .fill = rgb(0xffffff)});

    for (int i = 0; i < 5; ++i) {
        const double sx = 130 * k + i * 100 * k, sy = 1060 * k, sr = 40 * k;
        for (int p = 0; p < 10; ++p) {
            const double r = p % 2 == 0 ? sr : sr * 0.45;
            const double ang = -kPi / 2 + p * kPi / 5;
            if (p == 0)
                cairo_move_to(c.cr(), sx + r * std::cos(ang), sy + r * std::sin(ang));
            else
                cairo_line_to(c.cr(), sx + r * std::cos(ang), sy + r * std::sin(ang));
        }
        cairo_close_path(c.cr());
        // Four bright stars and a dull fifth make a fixed rating of four out of five; it does not
        // come from the catalog.
        c.set_colour(i < 4 ? rgb(0xfacc15) : rgb(0x4b3f66));
        cairo_fill(c.cr());
    }
    c.person(W - 440 * k, H - 460 * k, 400 * k, 460 * k, rgb(0x8b5cf6), rgb(0xf4c9a8));
    // Overlaps the person's box between 640 and 660 units, so it is painted over the figure.
    c.fill_rounded(60 * k, H - 200 * k, 600 * k, 110 * k, 20 * k, rgb(0x8b5cf6));
    c.text_block(a.sub_title, 80 * k, H - 190 * k, 560 * k, 1, Align::Centre, {.size = 54 * k, .fill = rgb(0xffffff)});
}

// Wrong way against right way, four rows side by side, the person beside the headline.
void pitfall_comparison(Canvas& c, double k, const TemplateArt& a) {
    const double W = c.width(), H = c.height();
    c.fill_rect(0, 0, W, H, rgb(0xf6f4f0));
    // A backdrop for the person, so it has to come first. The figure starts at 730 units and the
    // headline's box ends at 710, which keeps them side by side.
    c.fill_circle(W - 190 * k, 300 * k, 170 * k, rgb(0xffd6d6));
    c.person(W - 350 * k, 110 * k, 320 * k, 390 * k, rgb(0x2b2b2b), rgb(0xf4c9a8));
    tag(c, k, a.title, rgb(0xe5484d), rgb(0xffffff));
    c.text_block(a.main_title, 50 * k, 170 * k, 660 * k, 2, Align::Left,
                 headline(k, rgb(0xe5484d), rgb(0xffffff), rgb(0x2b2b2b)));
    // Two columns of 465 cover 60 to 525 and 555 to 1020. The gap of 30 is centred on the canvas,
    // where the row numbers go.
    const double top = 520 * k, cw = (W - 150 * k) / 2, rh = 150 * k;
    c.fill_rounded(60 * k, top, cw, 90 * k, 20 * k, rgb(0xe5484d));
    c.fill_rounded(90 * k + cw, top, cw, 90 * k, 20 * k, rgb(0x1f9d55));
    c.text("踩坑做法", 60 * k + cw / 2, top + 64 * k, Align::Centre, {.size = 52 * k, .fill = rgb(0xffffff)});
    c.text("正确做法", 90 * k + cw * 1.5, top + 64 * k, Align::Centre, {.size = 52 * k, .fill = rgb(0xffffff)});
    for (int i = 0; i < 4; ++i) {
        // Rows start 115 below the top of the headers, which are 90 high, and follow every 164.
        // The last ends at 1277 units, just above the footer at 1290, so there is no room for a
        // fifth.
        const double y = top + 115 * k + i * (rh + 14 * k);
        c.fill_rounded(60 * k, y, cw, rh, 20 * k, rgb(0xffe4e4));
        c.fill_rounded(90 * k + cw, y, cw, rh, 20 * k, rgb(0xdcf5e5));
        c.cross_mark(60 * k + 70 * k, y + rh / 2, 80 * k, rgb(0xe5484d), 14 * k);
        c.check_mark(90 * k + cw + 70 * k, y + rh / 2, 80 * k, rgb(0x1f9d55), 14 * k);
        c.fill_rounded(60 * k + 130 * k, y + rh / 2 - 14 * k, cw - 180 * k, 28 * k, 14 * k, rgb(0xf3a5a5));
        c.fill_rounded(90 * k + cw + 130 * k, y + rh / 2 - 14 * k, cw - 180 * k, 28 * k, 14 * k, rgb(0x8fd6a9));
        // The disc is wider than the gap and overlaps both cells, so it has to follow them.
        c.fill_circle(W / 2, y + rh / 2, 34 * k, rgb(0x2b2b2b));
        c.text(std::to_string(i + 1), W / 2, y + rh / 2 + 18 * k, Align::Centre,
               {.size = 50 * k, .fill = rgb(0xffffff)});
    }
    c.fill_rect(0, H - 150 * k, W, 150 * k, rgb(0x2b2b2b));
    c.text_block(a.sub_title, 60 * k, H - 128 * k, W - 120 * k, 1, Align::Centre,
                 {.size = 56 * k, .fill = rgb(0xffd43b)});
}

// A staircase rising from orange to green on black.
void staircase(Canvas& c, double k, const TemplateArt& a) {
    const double W = c.width(), H = c.height();
    c.fill_rect(0, 0, W, H, rgb(0x0d0d0d));
    tag(c, k, a.title, rgb(0xff7a1a), rgb(0x0d0d0d));
    c.text_block(a.main_title, 60 * k, 150 * k, W - 120 * k, 2, Align::Centre,
                 headline(k, rgb(0xff7a1a), rgb(0xffffff), rgb(0x22c55e)));
    const Rgb steps[] = {rgb(0xff7a1a), rgb(0xd9a21b), rgb(0x8fbf2a), rgb(0x22c55e)};
    const double sw = (W - 120 * k) / 4;
    for (int i = 0; i < 4; ++i) {
        // Heights of 260, 410, 560 and 710 are measured up from a common floor at H - 200, so only
        // the tops climb.
        const double h = (260 + i * 150) * k;
        const double x = 60 * k + i * sw, y = H - 200 * k - h;
        c.fill_rect(x, y, sw - 12 * k, h, steps[i]);
        c.text("0" + std::to_string(i + 1), x + (sw - 12 * k) / 2, y + 90 * k, Align::Centre,
               {.size = 72 * k, .fill = rgb(0x0d0d0d)});
    }
    // Starts 70 units above the second step and ends 90 above the fourth, following the climb.
    c.arrow(60 * k + sw * 1.2, H - 680 * k, W - 130 * k, H - 1000 * k, rgb(0xffffff), 12 * k);
    // The offsets are the floor, the first step's height and the figure's own height, so the
    // person's box ends on top of that step. The 260 must match the step height used in the loop.
    c.person(60 * k, H - 200 * k - 260 * k - 330 * k, sw - 12 * k, 330 * k, rgb(0xffffff), rgb(0xf4c9a8));
    c.fill_rounded(60 * k, H - 170 * k, W - 120 * k, 110 * k, 55 * k, rgb(0x22c55e));
    c.text_block(a.sub_title, 90 * k, H - 160 * k, W - 180 * k, 1, Align::Centre,
                 {.size = 56 * k, .fill = rgb(0x0d0d0d)});
}

}  // namespace

// Every id gets a size, even one that draw_template will turn down.
int template_width(const std::string& id) { return id == kSmallTemplate ? 704 : 1080; }
// Both sizes have nearly the same proportions: 1440 * 704 / 1080 is 938.7, so positions counted
// from the bottom still fit on the small canvas.
int template_height(const std::string& id) { return id == kSmallTemplate ? 938 : 1440; }

// Returns false for an id without a layout and leaves the canvas untouched. A new template needs a
// branch here, and an entry in the size functions if it is not 1080 by 1440.
bool draw_template(Canvas& canvas, const TemplateArt& art) {
    // Taken from the canvas instead of the id, so the layout follows the real width.
    const double k = canvas.width() / 1080.0;
    if (art.id == "tpl_cutout_001")
        data_story(canvas, k, art);
    else if (art.id == "tpl_cutout_002")
        four_step_flow(canvas, k, art);
    else if (art.id == "tpl_cutout_003")
        two_icon_demo(canvas, k, art);
    else if (art.id == "tpl_cutout_004")
        open_source_review(canvas, k, art);
    else if (art.id == "tpl_cutout_005")
        pitfall_comparison(canvas, k, art);
    else if (art.id == "tpl_cutout_006")
        staircase(canvas, k, art);
    else
        return false;
    return true;
}

}  // namespace lumacrest::art
