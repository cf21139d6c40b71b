/*
 * Holds the compiler of cover prompts to exact golden texts, then checks its two helpers, which
 * name an image and clean a typed text. A PromptCase gives the inputs and the list of sections it
 * expects; card() turns its texts into parameters, compile_cover_prompt builds the prompt, and
 * joined() strings the sections together for the comparison. Each expected prompt has five
 * sections in a fixed order: intro, background, presenter, icons or logos, and headline or text
 * removal. A change of wording in the compiler therefore has to be repeated in each constant that
 * spells it out.
 */
#include "kie/cover_prompt.h"

#include "support/case_names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace lumacrest::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The workflow decides whether the persona flag counts. kRecreate with the flag set leads to the
// persona sections below, while kRetitle with the same flag still gives the ordinary presenter
// section.
constexpr std::string_view kRetitle = "cover_retitle_rebg_v1";
constexpr std::string_view kRecreate = "viral_cover_recreate_v1";
// Stands for the models that take the common form "Image 1". The next two ids each have a form of
// their own, "@image_1" and "<Picture 1>".
constexpr std::string_view kGpt = "gpt-image-2-6/sunburst-image-to-image";
constexpr std::string_view kKling = "kling-4-0/image";
constexpr std::string_view kMinimax = "minimax-h3/image-edit";

// The three sample texts have no character in common, so a golden text shows at a glance which
// input filled a slot.
constexpr std::string_view kMain = "三分钟学会AI剪辑";
constexpr std::string_view kSub = "新手也能做爆款";
constexpr std::string_view kExtra = "赛博朋克城市夜景";

// The sections of the prompts below, each written out with its values in place.
constexpr std::string_view kIntroMain =
    "Create a high-CTR 3:4 short-video cover for the new topic «三分钟学会AI剪辑», using Image 1 ONLY as a "
    "spatial layout and typography template (do NOT copy Image 1's old subject matter, old presenter "
    "silhouette/outline, old background scene, old icons, or old UI screens).";

// Expected when both titles are filled: the topic is the main title, a spaced em dash and the
// subtitle, inside one pair of «» marks. The background, presenter and icons sections repeat this
// joined topic, while the headline section keeps the two titles apart.
constexpr std::string_view kIntroMainAndSub =
    "Create a high-CTR 3:4 short-video cover for the new topic «三分钟学会AI剪辑 — 新手也能做爆款», using Image 1 "
    "ONLY as a spatial layout and typography template (do NOT copy Image 1's old subject matter, old "
    "presenter silhouette/outline, old background scene, old icons, or old UI screens).";

// With a blank main title the subtitle alone is the topic, and no dash is left in front of it. The
// extra text of that case does not become the topic, because a subtitle comes before it.
constexpr std::string_view kIntroSub =
    "Create a high-CTR 3:4 short-video cover for the new topic «新手也能做爆款», using Image 1 ONLY as a "
    "spatial layout and typography template (do NOT copy Image 1's old subject matter, old presenter "
    "silhouette/outline, old background scene, old icons, or old UI screens).";

// Belongs to title mode "clean_base" without an extra text. The fixed words "the new cover topic"
// fill the slot without «» marks. Both titles of that case are filled, yet neither may appear in
// the prompt.
constexpr std::string_view kIntroNoTopic =
    "Create a high-CTR 3:4 short-video cover for the new topic the new cover topic, using Image 1 "
    "ONLY as a spatial layout and typography template (do NOT copy Image 1's old subject matter, old "
    "presenter silhouette/outline, old background scene, old icons, or old UI screens).";

// Shared by two cases that reach the same topic in different ways: "clean_base" with an extra
// text, where the main title is passed over, and a card whose titles are both empty. The 16:9 is
// the ratio argument, copied unchanged into the opening words.
constexpr std::string_view kIntroExtra16x9 =
    "Create a high-CTR 16:9 short-video cover for the new topic «赛博朋克城市夜景», using Image 1 ONLY as a "
    "spatial layout and typography template (do NOT copy Image 1's old subject matter, old presenter "
    "silhouette/outline, old background scene, old icons, or old UI screens).";

// The possessive follows the marker directly, so "@image_1" becomes "@image_1's". The ratio is
// 9:16 here, so a 3:4 fixed in the compiler would fail this case.
constexpr std::string_view kIntroKling =
    "Create a high-CTR 9:16 short-video cover for the new topic «三分钟学会AI剪辑», using @image_1 ONLY as "
    "a spatial layout and typography template (do NOT copy @image_1's old subject matter, old "
    "presenter silhouette/outline, old background scene, old icons, or old UI screens).";

// Adjacent literals are joined with nothing between them, so each piece has to carry the blank at
// its end. Where the pieces break makes no difference to the text, and here they break at other
// words than in the sections above.
constexpr std::string_view kIntroMinimax =
    "Create a high-CTR 4:3 short-video cover for the new topic «三分钟学会AI剪辑», using <Picture 1> ONLY "
    "as a spatial layout and typography template (do NOT copy <Picture 1>'s old subject matter, old "
    "presenter silhouette/outline, old background scene, old icons, or old UI screens).";

// The titles of this case are "{1}分钟{0}" and "{2}", and both must come out exactly as typed. A
// compiler that filled numbered slots one after another over the whole text would take the user's
// braces for slots of its own.
constexpr std::string_view kIntroPlaceholders =
    "Create a high-CTR 3:4 short-video cover for the new topic «{1}分钟{0} — {2}», using Image 1 ONLY "
    "as a spatial layout and typography template (do NOT copy Image 1's old subject matter, old "
    "presenter silhouette/outline, old background scene, old icons, or old UI screens).";

// Names the topic twice, as what to illustrate and as what the new scene depicts, and the template
// image three times. It has no sentence about an extra direction, which is right both for a blank
// extra text and for one that equals the main title after trimming.
constexpr std::string_view kBackgroundMain =
    "1. Background & Showcase Visuals (AUTO-REDESIGN FROM TOPIC): Proactively invent and redesign "
    "BOTH the entire background environment AND any showcase/prop area to concretely illustrate "
    "«三分钟学会AI剪辑»—even without extra scene prompts. Completely erase ALL old background scenes, "
    "software/editing-console UIs, timelines, device mockups, unrelated props, and old UI text/menus "
    "from Image 1. Replace the showcase visual area (e.g., lower-right/side graphic slot) and "
    "background depth with a fresh, vivid, topic-authentic scene directly depicting «三分钟学会AI剪辑», "
    "preserving Image 1's overall layout grid, non-subject decorative doodle accents, and clean "
    "high-contrast separation behind the presenter and text (while completely erasing Image 1's old "
    "presenter cutout silhouette and old dashed/sticker contour).";

// Differs from kBackgroundMain by one sentence, "Incorporate this extra user direction", set
// before the order to erase the old scenes. The extra text shows up in this section alone: the
// ExtraDirection case reuses the plain main-title constants for the other four.
constexpr std::string_view kBackgroundMainWithExtra =
    "1. Background & Showcase Visuals (AUTO-REDESIGN FROM TOPIC): Proactively invent and redesign "
    "BOTH the entire background environment AND any showcase/prop area to concretely illustrate "
    "«三分钟学会AI剪辑»—even without extra scene prompts. Incorporate this extra user direction: "
    "«赛博朋克城市夜景». Completely erase ALL old background scenes, software/editing-console UIs, "
    "timelines, device mockups, unrelated props, and old UI text/menus from Image 1. Replace the "
    "showcase visual area (e.g., lower-right/side graphic slot) and background depth with a fresh, "
    "vivid, topic-authentic scene directly depicting «三分钟学会AI剪辑», preserving Image 1's overall "
    "layout grid, non-subject decorative doodle accents, and clean high-contrast separation behind "
    "the presenter and text (while completely erasing Image 1's old presenter cutout silhouette and "
    "old dashed/sticker contour).";

// Both topic slots carry the joined titles. The second one is split over two pieces of the literal
// right after the dash and its blank, so the next piece starts directly with the subtitle.
constexpr std::string_view kBackgroundMainAndSub =
    "1. Background & Showcase Visuals (AUTO-REDESIGN FROM TOPIC): Proactively invent and redesign "
    "BOTH the entire background environment AND any showcase/prop area to concretely illustrate "
    "«三分钟学会AI剪辑 — 新手也能做爆款»—even without extra scene prompts. Completely erase ALL old background "
    "scenes, software/editing-console UIs, timelines, device mockups, unrelated props, and old UI "
    "text/menus from Image 1. Replace the showcase visual area (e.g., lower-right/side graphic slot) "
    "and background depth with a fresh, vivid, topic-authentic scene directly depicting «三分钟学会AI剪辑 — "
    "新手也能做爆款», preserving Image 1's overall layout grid, non-subject decorative doodle accents, and "
    "clean high-contrast separation behind the presenter and text (while completely erasing Image "
    "1's old presenter cutout silhouette and old dashed/sticker contour).";

// The subtitle fills both topic slots and the extra text still gets its own sentence, since it is
// not the topic. Read with kBackgroundExtra, this gives the rule: an extra text is a direction
// while a title supplies the topic, and it is the topic itself when no title does.
constexpr std::string_view kBackgroundSubWithExtra =
    "1. Background & Showcase Visuals (AUTO-REDESIGN FROM TOPIC): Proactively invent and redesign "
    "BOTH the entire background environment AND any showcase/prop area to concretely illustrate "
    "«新手也能做爆款»—even without extra scene prompts. Incorporate this extra user direction: «赛博朋克城市夜景». "
    "Completely erase ALL old background scenes, software/editing-console UIs, timelines, device "
    "mockups, unrelated props, and old UI text/menus from Image 1. Replace the showcase visual area "
    "(e.g., lower-right/side graphic slot) and background depth with a fresh, vivid, topic-authentic "
    "scene directly depicting «新手也能做爆款», preserving Image 1's overall layout grid, non-subject "
    "decorative doodle accents, and clean high-contrast separation behind the presenter and text "
    "(while completely erasing Image 1's old presenter cutout silhouette and old dashed/sticker "
    "contour).";

// The fixed words take the place of the whole quoted slot, marks included, so the text reads
// "illustrate the new cover topic" and "depicting the new cover topic". With no extra text there
// is no direction to add either.
constexpr std::string_view kBackgroundNoTopic =
    "1. Background & Showcase Visuals (AUTO-REDESIGN FROM TOPIC): Proactively invent and redesign "
    "BOTH the entire background environment AND any showcase/prop area to concretely illustrate the "
    "new cover topic—even without extra scene prompts. Completely erase ALL old background scenes, "
    "software/editing-console UIs, timelines, device mockups, unrelated props, and old UI text/menus "
    "from Image 1. Replace the showcase visual area (e.g., lower-right/side graphic slot) and "
    "background depth with a fresh, vivid, topic-authentic scene directly depicting the new cover "
    "topic, preserving Image 1's overall layout grid, non-subject decorative doodle accents, and "
    "clean high-contrast separation behind the presenter and text (while completely erasing Image "
    "1's old presenter cutout silhouette and old dashed/sticker contour).";

// The extra text has become the topic, so the sentence about an extra direction is absent; the
// same words would otherwise be given twice in one section.
constexpr std::string_view kBackgroundExtra =
    "1. Background & Showcase Visuals (AUTO-REDESIGN FROM TOPIC): Proactively invent and redesign "
    "BOTH the entire background environment AND any showcase/prop area to concretely illustrate "
    "«赛博朋克城市夜景»—even without extra scene prompts. Completely erase ALL old background scenes, "
    "software/editing-console UIs, timelines, device mockups, unrelated props, and old UI text/menus "
    "from Image 1. Replace the showcase visual area (e.g., lower-right/side graphic slot) and "
    "background depth with a fresh, vivid, topic-authentic scene directly depicting «赛博朋克城市夜景», "
    "preserving Image 1's overall layout grid, non-subject decorative doodle accents, and clean "
    "high-contrast separation behind the presenter and text (while completely erasing Image 1's old "
    "presenter cutout silhouette and old dashed/sticker contour).";

// Equal to kBackgroundMain except for the three mentions of the template image. One mention left
// as "Image 1" would make the comparison fail, so this also shows that the section has no marker
// fixed in its wording.
constexpr std::string_view kBackgroundKling =
    "1. Background & Showcase Visuals (AUTO-REDESIGN FROM TOPIC): Proactively invent and redesign "
    "BOTH the entire background environment AND any showcase/prop area to concretely illustrate "
    "«三分钟学会AI剪辑»—even without extra scene prompts. Completely erase ALL old background scenes, "
    "software/editing-console UIs, timelines, device mockups, unrelated props, and old UI text/menus "
    "from @image_1. Replace the showcase visual area (e.g., lower-right/side graphic slot) and "
    "background depth with a fresh, vivid, topic-authentic scene directly depicting «三分钟学会AI剪辑», "
    "preserving @image_1's overall layout grid, non-subject decorative doodle accents, and clean "
    "high-contrast separation behind the presenter and text (while completely erasing @image_1's old "
    "presenter cutout silhouette and old dashed/sticker contour).";

// The same three places in the third marker form. The closing bracket belongs to the marker, so
// the possessive comes after it: "<Picture 1>'s".
constexpr std::string_view kBackgroundMinimax =
    "1. Background & Showcase Visuals (AUTO-REDESIGN FROM TOPIC): Proactively invent and redesign "
    "BOTH the entire background environment AND any showcase/prop area to concretely illustrate "
    "«三分钟学会AI剪辑»—even without extra scene prompts. Completely erase ALL old background scenes, "
    "software/editing-console UIs, timelines, device mockups, unrelated props, and old UI text/menus "
    "from <Picture 1>. Replace the showcase visual area (e.g., lower-right/side graphic slot) and "
    "background depth with a fresh, vivid, topic-authentic scene directly depicting «三分钟学会AI剪辑», "
    "preserving <Picture 1>'s overall layout grid, non-subject decorative doodle accents, and clean "
    "high-contrast separation behind the presenter and text (while completely erasing <Picture 1>'s "
    "old presenter cutout silhouette and old dashed/sticker contour).";

// The only section that receives all three user texts with braces. The titles go into the topic
// slots and "{0}{3}" into the extra direction, so a text already put in must not be searched for
// slots again when the next one follows.
constexpr std::string_view kBackgroundPlaceholders =
    "1. Background & Showcase Visuals (AUTO-REDESIGN FROM TOPIC): Proactively invent and redesign "
    "BOTH the entire background environment AND any showcase/prop area to concretely illustrate "
    "«{1}分钟{0} — {2}»—even without extra scene prompts. Incorporate this extra user direction: "
    "«{0}{3}». Completely erase ALL old background scenes, software/editing-console UIs, timelines, "
    "device mockups, unrelated props, and old UI text/menus from Image 1. Replace the showcase "
    "visual area (e.g., lower-right/side graphic slot) and background depth with a fresh, vivid, "
    "topic-authentic scene directly depicting «{1}分钟{0} — {2}», preserving Image 1's overall layout "
    "grid, non-subject decorative doodle accents, and clean high-contrast separation behind the "
    "presenter and text (while completely erasing Image 1's old presenter cutout silhouette and old "
    "dashed/sticker contour).";

// The presenter section for prompts without a persona image. Its last sentence depends on the pop
// effect. The "Lighting" sentence here is what "keep_original" gives, and also what a value
// outside the known ones gives, such as "neon_glow", or "Dual_Rim_Light", which differs from a
// known value in case alone.
constexpr std::string_view kPresenterMain =
    "2. Presenter Identity, Outfit & Fitted Outline: Strictly preserve the presenter's exact facial "
    "identity and real photographic medium from Image 1 (never cartoonize or turn a real human photo "
    "into anime/2D illustration), while proactively updating BOTH their outfit/attire (removing any "
    "old clothing logos) and their facial expression, eye emotion, and gesture to fit «三分钟学会AI剪辑». "
    "Completely erase Image 1's old presenter silhouette and old dashed/sticker contour line, and "
    "redraw any cutout border tightly around the presenter's NEW head, hair, shoulders, and hands "
    "with zero ghost outlines or empty gaps. Lighting: crisp, cohesive commercial thumbnail "
    "photographic lighting harmonized with the redesigned background scene.";

// Identical to kPresenterMain up to "empty gaps."; the closing sentence is the one for
// "dual_rim_light". The effect touches no other section, so its case takes the other four from the
// plain main-title prompt.
constexpr std::string_view kPresenterMainRimLight =
    "2. Presenter Identity, Outfit & Fitted Outline: Strictly preserve the presenter's exact facial "
    "identity and real photographic medium from Image 1 (never cartoonize or turn a real human photo "
    "into anime/2D illustration), while proactively updating BOTH their outfit/attire (removing any "
    "old clothing logos) and their facial expression, eye emotion, and gesture to fit «三分钟学会AI剪辑». "
    "Completely erase Image 1's old presenter silhouette and old dashed/sticker contour line, and "
    "redraw any cutout border tightly around the presenter's NEW head, hair, shoulders, and hands "
    "with zero ghost outlines or empty gaps. Subject pop: add dramatic dual-tone cinematic rim "
    "highlights (warm golden-orange and cool cyan-blue) on the presenter's hair and shoulders while "
    "subtly darkening and blurring the redesigned background for high thumbnail contrast.";

// The closing sentence for "white_sticker_outline" names the template image once more, inside its
// brackets. This effect therefore needs the model's own marker too, which kPersonaKling shows with
// "@image_1".
constexpr std::string_view kPresenterMainStickerOutline =
    "2. Presenter Identity, Outfit & Fitted Outline: Strictly preserve the presenter's exact facial "
    "identity and real photographic medium from Image 1 (never cartoonize or turn a real human photo "
    "into anime/2D illustration), while proactively updating BOTH their outfit/attire (removing any "
    "old clothing logos) and their facial expression, eye emotion, and gesture to fit «三分钟学会AI剪辑». "
    "Completely erase Image 1's old presenter silhouette and old dashed/sticker contour line, and "
    "redraw any cutout border tightly around the presenter's NEW head, hair, shoulders, and hands "
    "with zero ghost outlines or empty gaps. Subject pop: add a crisp viral white die-cut sticker "
    "outline tightly fitted to the NEW presenter's actual silhouette (completely replacing any old "
    "outline from Image 1) with creamy background depth-of-field blur.";

// The topic occurs once in this section, and it is the joined one: the presenter's outfit and
// expression are to fit both titles, not just the headline.
constexpr std::string_view kPresenterMainAndSub =
    "2. Presenter Identity, Outfit & Fitted Outline: Strictly preserve the presenter's exact facial "
    "identity and real photographic medium from Image 1 (never cartoonize or turn a real human photo "
    "into anime/2D illustration), while proactively updating BOTH their outfit/attire (removing any "
    "old clothing logos) and their facial expression, eye emotion, and gesture to fit «三分钟学会AI剪辑 — "
    "新手也能做爆款». Completely erase Image 1's old presenter silhouette and old dashed/sticker contour "
    "line, and redraw any cutout border tightly around the presenter's NEW head, hair, shoulders, "
    "and hands with zero ghost outlines or empty gaps. Lighting: crisp, cohesive commercial "
    "thumbnail photographic lighting harmonized with the redesigned background scene.";

// Its case has a main title of two blanks, so whether a title is empty is judged after trimming.
// Taken as typed, the blanks would have ended up in the topic.
constexpr std::string_view kPresenterSub =
    "2. Presenter Identity, Outfit & Fitted Outline: Strictly preserve the presenter's exact facial "
    "identity and real photographic medium from Image 1 (never cartoonize or turn a real human photo "
    "into anime/2D illustration), while proactively updating BOTH their outfit/attire (removing any "
    "old clothing logos) and their facial expression, eye emotion, and gesture to fit «新手也能做爆款». "
    "Completely erase Image 1's old presenter silhouette and old dashed/sticker contour line, and "
    "redraw any cutout border tightly around the presenter's NEW head, hair, shoulders, and hands "
    "with zero ghost outlines or empty gaps. Lighting: crisp, cohesive commercial thumbnail "
    "photographic lighting harmonized with the redesigned background scene.";

// The full stop after "topic" belongs to the section's wording and not to the slot, so it stays
// whether the slot holds a quoted text or the fixed words.
constexpr std::string_view kPresenterNoTopic =
    "2. Presenter Identity, Outfit & Fitted Outline: Strictly preserve the presenter's exact facial "
    "identity and real photographic medium from Image 1 (never cartoonize or turn a real human photo "
    "into anime/2D illustration), while proactively updating BOTH their outfit/attire (removing any "
    "old clothing logos) and their facial expression, eye emotion, and gesture to fit the new cover "
    "topic. Completely erase Image 1's old presenter silhouette and old dashed/sticker contour line, "
    "and redraw any cutout border tightly around the presenter's NEW head, hair, shoulders, and "
    "hands with zero ghost outlines or empty gaps. Lighting: crisp, cohesive commercial thumbnail "
    "photographic lighting harmonized with the redesigned background scene.";

// Used by both cases whose topic is the extra text. One of them has a filled main title in
// "clean_base" mode, so this also shows that the title does not slip into the presenter's part.
constexpr std::string_view kPresenterExtra =
    "2. Presenter Identity, Outfit & Fitted Outline: Strictly preserve the presenter's exact facial "
    "identity and real photographic medium from Image 1 (never cartoonize or turn a real human photo "
    "into anime/2D illustration), while proactively updating BOTH their outfit/attire (removing any "
    "old clothing logos) and their facial expression, eye emotion, and gesture to fit «赛博朋克城市夜景». "
    "Completely erase Image 1's old presenter silhouette and old dashed/sticker contour line, and "
    "redraw any cutout border tightly around the presenter's NEW head, hair, shoulders, and hands "
    "with zero ghost outlines or empty gaps. Lighting: crisp, cohesive commercial thumbnail "
    "photographic lighting harmonized with the redesigned background scene.";

// Holds the two titles with their braces and nothing of the extra text "{0}{3}", which belongs to
// the background section.
constexpr std::string_view kPresenterPlaceholders =
    "2. Presenter Identity, Outfit & Fitted Outline: Strictly preserve the presenter's exact facial "
    "identity and real photographic medium from Image 1 (never cartoonize or turn a real human photo "
    "into anime/2D illustration), while proactively updating BOTH their outfit/attire (removing any "
    "old clothing logos) and their facial expression, eye emotion, and gesture to fit «{1}分钟{0} — "
    "{2}». Completely erase Image 1's old presenter silhouette and old dashed/sticker contour line, "
    "and redraw any cutout border tightly around the presenter's NEW head, hair, shoulders, and "
    "hands with zero ghost outlines or empty gaps. Lighting: crisp, cohesive commercial thumbnail "
    "photographic lighting harmonized with the redesigned background scene.";

// Takes the place of the presenter section when the recreate workflow runs with a persona. Image 1
// stays the layout template and image 2 is the person, which is why the logos of this case start
// at 3. The closing sentence is the sticker outline of kPresenterMainStickerOutline with the other
// marker, so the pop effect works the same with and without a persona.
constexpr std::string_view kPersonaKling =
    "2. Presenter Identity, Photorealistic Photo Cutout & Fitted Outline: Replace the presenter or "
    "blank person placeholder in @image_1 with a PHOTOREALISTIC real-life camera photograph cutout "
    "of the real human from @image_2, strictly locking @image_2's real facial identity, bone "
    "structure, likeness, natural skin texture, real hair strands, and real eyeglasses/eyes. "
    "MIXED-MEDIA REALISM LOCK: NEVER convert, stylize, or redraw the presenter into an anime, "
    "cartoon, comic, 2D illustration, cel-shaded art, or black-ink-outlined character—even when "
    "@image_1's background, doodles, or typography are hand-drawn or illustrated (always keep a "
    "genuine live-action photographic person cutout layered over the graphic poster). Do NOT keep "
    "@image_1's old clothing (or any chest logos/icons) and do NOT copy @image_2's casual photo "
    "clothing—proactively choose a fresh outfit, facial expression, eye emotion, and hand gesture "
    "(with realistic photographic clothing fabric) that naturally fit the mood and energy of "
    "«三分钟学会AI剪辑» while keeping @image_1's presenter placement and scale. CUTOUT OUTLINE REDRAW (NO "
    "GHOST SILHOUETTE): Completely erase @image_1's old presenter body, blank white cutout "
    "placeholder, and EVERY pixel of @image_1's old dashed border, sticker stroke, or silhouette "
    "outline—cleanly filling vacated space with background texture so zero leftover empty outlines, "
    "old hair arches, or ghost thumbs/hands from @image_1 remain. If @image_1 uses a dashed line or "
    "cutout border around the presenter, redraw it from scratch so it tightly and smoothly hugs ONLY "
    "the NEW presenter's actual head, hair, shoulders, and hands with uniform close spacing. Subject "
    "pop: add a crisp viral white die-cut sticker outline tightly fitted to the NEW presenter's "
    "actual silhouette (completely replacing any old outline from @image_1) with creamy background "
    "depth-of-field blur.";

// The persona section in the third marker form, ending with the default lighting sentence because
// its case leaves the pop effect alone. Two image numbers alternate in one text: 1 is the layout
// and 2 the person, so mixing them up would keep the wrong face.
constexpr std::string_view kPersonaMinimax =
    "2. Presenter Identity, Photorealistic Photo Cutout & Fitted Outline: Replace the presenter or "
    "blank person placeholder in <Picture 1> with a PHOTOREALISTIC real-life camera photograph "
    "cutout of the real human from <Picture 2>, strictly locking <Picture 2>'s real facial identity, "
    "bone structure, likeness, natural skin texture, real hair strands, and real eyeglasses/eyes. "
    "MIXED-MEDIA REALISM LOCK: NEVER convert, stylize, or redraw the presenter into an anime, "
    "cartoon, comic, 2D illustration, cel-shaded art, or black-ink-outlined character—even when "
    "<Picture 1>'s background, doodles, or typography are hand-drawn or illustrated (always keep a "
    "genuine live-action photographic person cutout layered over the graphic poster). Do NOT keep "
    "<Picture 1>'s old clothing (or any chest logos/icons) and do NOT copy <Picture 2>'s casual "
    "photo clothing—proactively choose a fresh outfit, facial expression, eye emotion, and hand "
    "gesture (with realistic photographic clothing fabric) that naturally fit the mood and energy of "
    "«三分钟学会AI剪辑» while keeping <Picture 1>'s presenter placement and scale. CUTOUT OUTLINE REDRAW "
    "(NO GHOST SILHOUETTE): Completely erase <Picture 1>'s old presenter body, blank white cutout "
    "placeholder, and EVERY pixel of <Picture 1>'s old dashed border, sticker stroke, or silhouette "
    "outline—cleanly filling vacated space with background texture so zero leftover empty outlines, "
    "old hair arches, or ghost thumbs/hands from <Picture 1> remain. If <Picture 1> uses a dashed "
    "line or cutout border around the presenter, redraw it from scratch so it tightly and smoothly "
    "hugs ONLY the NEW presenter's actual head, hair, shoulders, and hands with uniform close "
    "spacing. Lighting: crisp, cohesive commercial thumbnail photographic lighting harmonized with "
    "the redesigned background scene.";

// The third section for an empty logo list. The topic stands in it twice, first as what the new
// icons illustrate and then in the condition on brands named in the topic.
constexpr std::string_view kIconsMain =
    "3. Icons & Visual Elements (FULL REPLACEMENT): Completely erase EVERY old app icon, AI model "
    "icon, brand logo, badge, and sticker ANYWHERE in Image 1 (right side, below subtitle, bottom "
    "bar, corners, or floating cards)—zero old logos or icons from Image 1 may remain. In those "
    "vacated icon slots, proactively generate fresh, clean thematic icons directly illustrating "
    "«三分钟学会AI剪辑» (and if specific software, AI tools, or brands are named in «三分钟学会AI剪辑», render "
    "their crisp official logos in those slots).";

// Both topic slots take the joined titles, so a brand named in the subtitle alone also falls under
// the condition at the end.
constexpr std::string_view kIconsMainAndSub =
    "3. Icons & Visual Elements (FULL REPLACEMENT): Completely erase EVERY old app icon, AI model "
    "icon, brand logo, badge, and sticker ANYWHERE in Image 1 (right side, below subtitle, bottom "
    "bar, corners, or floating cards)—zero old logos or icons from Image 1 may remain. In those "
    "vacated icon slots, proactively generate fresh, clean thematic icons directly illustrating "
    "«三分钟学会AI剪辑 — 新手也能做爆款» (and if specific software, AI tools, or brands are named in «三分钟学会AI剪辑 — "
    "新手也能做爆款», render their crisp official logos in those slots).";

// The subtitle fills both slots. The extra text of the same case is left out, so a brand named
// there is not covered by the condition.
constexpr std::string_view kIconsSub =
    "3. Icons & Visual Elements (FULL REPLACEMENT): Completely erase EVERY old app icon, AI model "
    "icon, brand logo, badge, and sticker ANYWHERE in Image 1 (right side, below subtitle, bottom "
    "bar, corners, or floating cards)—zero old logos or icons from Image 1 may remain. In those "
    "vacated icon slots, proactively generate fresh, clean thematic icons directly illustrating "
    "«新手也能做爆款» (and if specific software, AI tools, or brands are named in «新手也能做爆款», render their "
    "crisp official logos in those slots).";

// The fixed words appear in both slots without marks, in "illustrating the new cover topic" as
// well as in the bracketed condition.
constexpr std::string_view kIconsNoTopic =
    "3. Icons & Visual Elements (FULL REPLACEMENT): Completely erase EVERY old app icon, AI model "
    "icon, brand logo, badge, and sticker ANYWHERE in Image 1 (right side, below subtitle, bottom "
    "bar, corners, or floating cards)—zero old logos or icons from Image 1 may remain. In those "
    "vacated icon slots, proactively generate fresh, clean thematic icons directly illustrating the "
    "new cover topic (and if specific software, AI tools, or brands are named in the new cover "
    "topic, render their crisp official logos in those slots).";

// With the extra text as the topic, brands named in it do fall under the condition, in contrast to
// kIconsSub, where it is just a direction.
constexpr std::string_view kIconsExtra =
    "3. Icons & Visual Elements (FULL REPLACEMENT): Completely erase EVERY old app icon, AI model "
    "icon, brand logo, badge, and sticker ANYWHERE in Image 1 (right side, below subtitle, bottom "
    "bar, corners, or floating cards)—zero old logos or icons from Image 1 may remain. In those "
    "vacated icon slots, proactively generate fresh, clean thematic icons directly illustrating "
    "«赛博朋克城市夜景» (and if specific software, AI tools, or brands are named in «赛博朋克城市夜景», render their "
    "crisp official logos in those slots).";

// The brace texts of the titles occur twice here. Each copy has to be intact, so filling one slot
// must not alter what was put into the other.
constexpr std::string_view kIconsPlaceholders =
    "3. Icons & Visual Elements (FULL REPLACEMENT): Completely erase EVERY old app icon, AI model "
    "icon, brand logo, badge, and sticker ANYWHERE in Image 1 (right side, below subtitle, bottom "
    "bar, corners, or floating cards)—zero old logos or icons from Image 1 may remain. In those "
    "vacated icon slots, proactively generate fresh, clean thematic icons directly illustrating "
    "«{1}分钟{0} — {2}» (and if specific software, AI tools, or brands are named in «{1}分钟{0} — {2}», "
    "render their crisp official logos in those slots).";

// Expected for this model when its case has no logos; with one, the section is kLogosMinimax. So
// the logo list picks the wording and the model picks the marker, independently of each other.
constexpr std::string_view kIconsMinimax =
    "3. Icons & Visual Elements (FULL REPLACEMENT): Completely erase EVERY old app icon, AI model "
    "icon, brand logo, badge, and sticker ANYWHERE in <Picture 1> (right side, below subtitle, "
    "bottom bar, corners, or floating cards)—zero old logos or icons from <Picture 1> may remain. In "
    "those vacated icon slots, proactively generate fresh, clean thematic icons directly "
    "illustrating «三分钟学会AI剪辑» (and if specific software, AI tools, or brands are named in "
    "«三分钟学会AI剪辑», render their crisp official logos in those slots).";

// Replaces the icons section as soon as the case has logos. One with a name is listed as official,
// one without as user-provided: {"X", 3} and {nullopt, 4} become "@image_3 (official «X» product
// logo), @image_4 (user-provided product logo)", in list order with a comma and a blank between
// them.
constexpr std::string_view kLogosKling =
    "3. Icons & Product Logos (IN-PLACE REPLACEMENT): Completely erase EVERY old app icon, AI model "
    "icon, brand logo, badge, and sticker ANYWHERE in @image_1 (right side, below subtitle, bottom "
    "bar, corners, or floating cards)—zero old icons from @image_1 may remain. Directly INTO those "
    "exact vacated icon slots from @image_1, place ONLY @image_3 (official «X» product logo), "
    "@image_4 (user-provided product logo), faithfully preserving each logo's exact mark, colors, "
    "and proportions inside @image_1's clean sticker/badge card style. Do NOT leave old icons "
    "intact, do NOT push the new logos to a random extra corner, and do NOT invent unrelated "
    "third-party logos unless explicitly named in «三分钟学会AI剪辑».";

// Without a persona image the logos of this case are numbered from 2. The third name holds a
// straight quote and "{0}", and both come out unchanged: a logo's name does not get the quote
// replacement that sanitize_prompt_text applies, and its braces are not taken for a slot.
constexpr std::string_view kLogosMain =
    "3. Icons & Product Logos (IN-PLACE REPLACEMENT): Completely erase EVERY old app icon, AI model "
    "icon, brand logo, badge, and sticker ANYWHERE in Image 1 (right side, below subtitle, bottom "
    "bar, corners, or floating cards)—zero old icons from Image 1 may remain. Directly INTO those "
    "exact vacated icon slots from Image 1, place ONLY Image 2 (official «剪映» product logo), Image 3 "
    "(user-provided product logo), Image 4 (official «Mid\"journey {0}» product logo), faithfully "
    "preserving each logo's exact mark, colors, and proportions inside Image 1's clean sticker/badge "
    "card style. Do NOT leave old icons intact, do NOT push the new logos to a random extra corner, "
    "and do NOT invent unrelated third-party logos unless explicitly named in «三分钟学会AI剪辑».";

// A single logo, so no comma follows its bracket before the "faithfully" clause other than the one
// that belongs to the sentence. It is image 3, the number its case gives it, although it is first
// in the list.
constexpr std::string_view kLogosMinimax =
    "3. Icons & Product Logos (IN-PLACE REPLACEMENT): Completely erase EVERY old app icon, AI model "
    "icon, brand logo, badge, and sticker ANYWHERE in <Picture 1> (right side, below subtitle, "
    "bottom bar, corners, or floating cards)—zero old icons from <Picture 1> may remain. Directly "
    "INTO those exact vacated icon slots from <Picture 1>, place ONLY <Picture 3> (official «可灵» "
    "product logo), faithfully preserving each logo's exact mark, colors, and proportions inside "
    "<Picture 1>'s clean sticker/badge card style. Do NOT leave old icons intact, do NOT push the "
    "new logos to a random extra corner, and do NOT invent unrelated third-party logos unless "
    "explicitly named in «三分钟学会AI剪辑».";

// The one-slot headline form, used when the subtitle is empty after trimming; the "\t " of
// TitlesAreTrimmed leads here too. It has to order the old subtitle erased, because the template's
// subtitle area gets no new text.
constexpr std::string_view kTitleMain =
    "4. Headline Typography (STRICT TEMPLATE STYLE): Keep ONLY Image 1's exact primary headline "
    "typography design—same font style/weight, same text color palette (do NOT randomly change or "
    "invent headline colors), same highlight box/plaque/ribbon, same strokes/shadows/3D effects, and "
    "same primary headline spatial placement. Render the exact Chinese primary headline «三分钟学会AI剪辑» "
    "without covering the presenter's face. Because no subtitle is provided, completely erase all "
    "old secondary subtitles, caption strips, and their backing bars from Image 1, and remove all "
    "unrelated old UI text or labels from Image 1.";

// The two-slot form for a filled subtitle. Each title has its own pair of marks here, unlike the
// joined topic of the sections before, because the two are to be drawn in different places.
constexpr std::string_view kTitleMainAndSub =
    "4. Headline Typography (STRICT TEMPLATE STYLE): Keep ONLY Image 1's exact headline & subtitle "
    "typography design—same font styles/weights, same text color palettes (do NOT randomly change or "
    "invent headline colors), same highlight boxes/plaques/ribbons, same strokes/shadows/3D effects, "
    "and same spatial text layout positions and hierarchy. Render the exact Chinese main headline "
    "«三分钟学会AI剪辑» in Image 1's primary headline slot and the exact Chinese subtitle «新手也能做爆款» in "
    "Image 1's secondary subtitle slot without covering the presenter's face. Remove all other old "
    "text, UI tabs, or menu labels from Image 1.";

// The subtitle alone decides between the one-slot and the two-slot wording. It is filled in this
// case, so the two-slot form is used although the main title is blank.
constexpr std::string_view kTitleSubOnly =
    "4. Headline Typography (STRICT TEMPLATE STYLE): Keep ONLY Image 1's exact headline & subtitle "
    "typography design—same font styles/weights, same text color palettes (do NOT randomly change or "
    "invent headline colors), same highlight boxes/plaques/ribbons, same strokes/shadows/3D effects, "
    "and same spatial text layout positions and hierarchy. Render the exact Chinese main headline «» "
    "in Image 1's primary headline slot and the exact Chinese subtitle «新手也能做爆款» in Image 1's "
    "secondary subtitle slot without covering the presenter's face. Remove all other old text, UI "
    "tabs, or menu labels from Image 1.";

// The one-slot form with its three mentions of the template image in this model's marker. The case
// has both a persona and logos, and neither changes the headline section.
constexpr std::string_view kTitleKling =
    "4. Headline Typography (STRICT TEMPLATE STYLE): Keep ONLY @image_1's exact primary headline "
    "typography design—same font style/weight, same text color palette (do NOT randomly change or "
    "invent headline colors), same highlight box/plaque/ribbon, same strokes/shadows/3D effects, and "
    "same primary headline spatial placement. Render the exact Chinese primary headline «三分钟学会AI剪辑» "
    "without covering the presenter's face. Because no subtitle is provided, completely erase all "
    "old secondary subtitles, caption strips, and their backing bars from @image_1, and remove all "
    "unrelated old UI text or labels from @image_1.";

// Shared by the two cases for this model, one with a persona and a logo and one with neither, so
// the headline section depends on the titles and the marker alone.
constexpr std::string_view kTitleMinimax =
    "4. Headline Typography (STRICT TEMPLATE STYLE): Keep ONLY <Picture 1>'s exact primary headline "
    "typography design—same font style/weight, same text color palette (do NOT randomly change or "
    "invent headline colors), same highlight box/plaque/ribbon, same strokes/shadows/3D effects, and "
    "same primary headline spatial placement. Render the exact Chinese primary headline «三分钟学会AI剪辑» "
    "without covering the presenter's face. Because no subtitle is provided, completely erase all "
    "old secondary subtitles, caption strips, and their backing bars from <Picture 1>, and remove "
    "all unrelated old UI text or labels from <Picture 1>.";

// Here the two titles with braces stand apart, "{1}分钟{0}" in the headline slot and "{2}" in the
// subtitle slot. If the first were filled in and then searched again, its braces could pull the
// other title into the headline.
constexpr std::string_view kTitlePlaceholders =
    "4. Headline Typography (STRICT TEMPLATE STYLE): Keep ONLY Image 1's exact headline & subtitle "
    "typography design—same font styles/weights, same text color palettes (do NOT randomly change or "
    "invent headline colors), same highlight boxes/plaques/ribbons, same strokes/shadows/3D effects, "
    "and same spatial text layout positions and hierarchy. Render the exact Chinese main headline "
    "«{1}分钟{0}» in Image 1's primary headline slot and the exact Chinese subtitle «{2}» in Image 1's "
    "secondary subtitle slot without covering the presenter's face. Remove all other old text, UI "
    "tabs, or menu labels from Image 1.";

// Replaces the headline section in "clean_base" mode. It holds neither a title nor a topic, so the
// case with an extra text and the one without share it.
constexpr std::string_view kTextFree =
    "4. Headline & Text Removal: Completely erase ALL existing text, headlines, subtitles, UI "
    "labels, and watermarks from Image 1, seamlessly reconstructing clean surfaces. Render NO text "
    "anywhere in the image.";

// The texts of a card that the compiler reads.
struct CardTexts {
    // With nothing but this set, a case gets the plain main-title prompt, as the defaults below
    // ask for nothing special. The cases name the members in the order declared here, which C++
    // requires of designated initialisers.
    std::string_view main;
    std::string_view sub = {};
    std::string_view extra = {};
    // The other mode used in the cases is "clean_base", which exchanges the headline section for
    // kTextFree and takes both titles out of the topic.
    std::string_view title_mode = "ai_headline";
    std::string_view pop_fx = "keep_original";
};

// Sets five fields and leaves the rest of the parameters as default construction made them, so a
// case varies nothing but what its row shows. The texts go in untrimmed, since cleaning them is
// part of what is tested.
GeneratorCardParams card(const CardTexts& texts) {
    GeneratorCardParams params;
    params.main_title = texts.main;
    params.sub_title = texts.sub;
    params.extra_prompt = texts.extra;
    params.title_mode = texts.title_mode;
    params.subject_pop_fx = texts.pop_fx;
    return params;
}

struct PromptCase {
    const char* name;
    std::string_view workflow;
    std::string_view model;
    CardTexts texts;
    std::string_view ratio;
    bool persona;
    // Each entry pairs an optional name with the number of its image in the request. An empty list
    // selects the icons section instead of the logos section.
    std::vector<LogoImageRef> logos;
    // The expected sections in prompt order. These are views, so an entry has to refer to a
    // constant or a literal that lives as long as the tests run.
    std::vector<std::string_view> sections;
};

// GoogleTest finds this through argument-dependent lookup and shows the name when a case fails;
// without it the parameter would be printed as a dump of bytes.
void PrintTo(const PromptCase& c, std::ostream* out) { *out << c.name; }

std::string joined(const std::vector<std::string_view>& sections) {
    std::string out;
    for (const auto section : sections) {
        // Puts one blank between sections and none at either end: two sections "a" and "b" give "a
        // b". A doubled or missing blank in the compiler thus fails the comparison.
        if (!out.empty()) out.push_back(' ');
        out.append(section);
    }
    return out;
}

class CoverPrompt : public ::testing::TestWithParam<PromptCase> {};

// One comparison covers wording, order and separators, so the test fails on a single changed
// character.
TEST_P(CoverPrompt, IsTheGoldenText) {
    const PromptCase& c = GetParam();
    const std::string prompt = compile_cover_prompt(c.workflow, c.model, card(c.texts), c.ratio, c.persona, c.logos);
    EXPECT_EQ(prompt, joined(c.sections));
    // Also guards the constants: a line feed that got into a golden text and into the compiler
    // alike would pass the comparison above, but not this check.
    EXPECT_EQ(prompt.find('\n'), std::string::npos);
}

// Has to stand before kPromptCases, whose rows copy this vector. Both are set up at run time in
// the order they are written, so a later definition would still be empty when it is copied.
const std::vector<std::string_view> kMainOnly{kIntroMain, kBackgroundMain, kPresenterMain, kIconsMain, kTitleMain};

const PromptCase kPromptCases[] = {
    {"MainTitleOnly", kRetitle, kGpt, {.main = kMain}, "3:4", false, {}, kMainOnly},
    {"TitlesAreTrimmed",
     kRetitle,
     kGpt,
     {.main = " \u3000三分钟学会AI剪辑\n", .sub = "\t "},
     "3:4",
     false,
     {},
     kMainOnly},
    {"ExtraEqualToTheMainTitleIsNotRepeated",
     kRetitle,
     kGpt,
     {.main = kMain, .extra = " 三分钟学会AI剪辑"},
     "3:4",
     false,
     {},
     kMainOnly},
    {"RecreateWithoutPersonaKeepsThePresenter", kRecreate, kGpt, {.main = kMain}, "3:4", false, {}, kMainOnly},
    {"PersonaCountsOnlyInTheRecreateWorkflow", kRetitle, kGpt, {.main = kMain}, "3:4", true, {}, kMainOnly},
    {"PopFxDifferingInCaseIsTheLightingSentence",
     kRetitle,
     kGpt,
     {.main = kMain, .pop_fx = "Dual_Rim_Light"},
     "3:4",
     false,
     {},
     kMainOnly},
    {"UnknownPopFxIsTheLightingSentence",
     kRetitle,
     kGpt,
     {.main = kMain, .pop_fx = "neon_glow"},
     "3:4",
     false,
     {},
     kMainOnly},
    {"ModelIdDifferingInCaseTakesTheCommonForm",
     kRetitle,
     "Kling-4-0/image",
     {.main = kMain},
     "3:4",
     false,
     {},
     kMainOnly},
    {"RimLight",
     kRetitle,
     kGpt,
     {.main = kMain, .pop_fx = "dual_rim_light"},
     "3:4",
     false,
     {},
     {kIntroMain, kBackgroundMain, kPresenterMainRimLight, kIconsMain, kTitleMain}},
    {"StickerOutline",
     kRetitle,
     kGpt,
     {.main = kMain, .pop_fx = "white_sticker_outline"},
     "3:4",
     false,
     {},
     {kIntroMain, kBackgroundMain, kPresenterMainStickerOutline, kIconsMain, kTitleMain}},
    {"ExtraDirection",
     kRetitle,
     kGpt,
     {.main = kMain, .extra = kExtra},
     "3:4",
     false,
     {},
     {kIntroMain, kBackgroundMainWithExtra, kPresenterMain, kIconsMain, kTitleMain}},
    {"MainAndSubTitle",
     kRetitle,
     kGpt,
     {.main = kMain, .sub = kSub},
     "3:4",
     false,
     {},
     {kIntroMainAndSub, kBackgroundMainAndSub, kPresenterMainAndSub, kIconsMainAndSub, kTitleMainAndSub}},
    {"EmptyMainTitleTakesTheSubtitleAsTopic",
     kRetitle,
     kGpt,
     {.main = "  ", .sub = kSub, .extra = kExtra},
     "3:4",
     false,
     {},
     {kIntroSub, kBackgroundSubWithExtra, kPresenterSub, kIconsSub, kTitleSubOnly}},
    {"CleanBaseWithoutExtraHasTheFixedTopic",
     kRetitle,
     kGpt,
     {.main = kMain, .sub = kSub, .title_mode = "clean_base"},
     "3:4",
     false,
     {},
     {kIntroNoTopic, kBackgroundNoTopic, kPresenterNoTopic, kIconsNoTopic, kTextFree}},
    {"CleanBaseTakesItsTopicFromTheExtra",
     kRetitle,
     kGpt,
     {.main = kMain, .extra = kExtra, .title_mode = "clean_base"},
     "16:9",
     false,
     {},
     {kIntroExtra16x9, kBackgroundExtra, kPresenterExtra, kIconsExtra, kTextFree}},
    {"EmptyMainAndSubTakeTheExtraAsTopic",
     kRetitle,
     kGpt,
     {.main = "", .extra = kExtra},
     "16:9",
     false,
     {},
     {kIntroExtra16x9, kBackgroundExtra, kPresenterExtra, kIconsExtra,
      "4. Headline Typography (STRICT TEMPLATE STYLE): Keep ONLY Image 1's exact primary headline typography "
      "design\u2014same font style/weight, same text color palette (do NOT randomly change or invent headline "
      "colors), same highlight box/plaque/ribbon, same strokes/shadows/3D effects, and same primary headline "
      "spatial placement. Render the exact Chinese primary headline \u00AB\u00BB without covering the presenter's "
      "face. Because no subtitle is provided, completely erase all old secondary subtitles, caption strips, and "
      "their backing bars from Image 1, and remove all unrelated old UI text or labels from Image 1."}},
    {"LogosWithoutPersona",
     kRetitle,
     kGpt,
     {.main = kMain},
     "3:4",
     false,
     {{"剪映", 2}, {std::nullopt, 3}, {"Mid\"journey {0}", 4}},
     {kIntroMain, kBackgroundMain, kPresenterMain, kLogosMain, kTitleMain}},
    {"KlingWithPersonaAndLogos",
     kRecreate,
     kKling,
     {.main = kMain, .pop_fx = "white_sticker_outline"},
     "9:16",
     true,
     {{"X", 3}, {std::nullopt, 4}},
     {kIntroKling, kBackgroundKling, kPersonaKling, kLogosKling, kTitleKling}},
    {"MinimaxWithPersonaAndALogo",
     kRecreate,
     kMinimax,
     {.main = kMain},
     "4:3",
     true,
     {{"可灵", 3}},
     {kIntroMinimax, kBackgroundMinimax, kPersonaMinimax, kLogosMinimax, kTitleMinimax}},
    {"MinimaxWithoutLogos",
     kRetitle,
     kMinimax,
     {.main = kMain},
     "4:3",
     false,
     {},
     {kIntroMinimax, kBackgroundMinimax,
      "2. Presenter Identity, Outfit & Fitted Outline: Strictly preserve the presenter's exact facial identity and "
      "real photographic medium from <Picture 1> (never cartoonize or turn a real human photo into anime/2D "
      "illustration), while proactively updating BOTH their outfit/attire (removing any old clothing logos) and "
      "their facial expression, eye emotion, and gesture to fit \u00AB三分钟学会AI剪辑\u00BB. Completely erase "
      "<Picture 1>'s old presenter silhouette and old dashed/sticker contour line, and redraw any cutout border "
      "tightly around the presenter's NEW head, hair, shoulders, and hands with zero ghost outlines or empty gaps. "
      "Lighting: crisp, cohesive commercial thumbnail photographic lighting harmonized with the redesigned "
      "background scene.",
      kIconsMinimax, kTitleMinimax}},
    {"PlaceholdersInUserTextsAreSentAsTyped",
     kRetitle,
     kGpt,
     {.main = "{1}分钟{0}", .sub = "{2}", .extra = "{0}{3}"},
     "3:4",
     false,
     {},
     {kIntroPlaceholders, kBackgroundPlaceholders, kPresenterPlaceholders, kIconsPlaceholders, kTitlePlaceholders}},
};
// case_name supplies the last part of each test's name. GoogleTest needs these parts to be unique
// and free of blanks, which is why the rows are named in one word.
INSTANTIATE_TEST_SUITE_P(Cases, CoverPrompt, ::testing::ValuesIn(kPromptCases), case_name);

// A text of `count` different CJK characters, so a cut one character off shows.
std::string cjk_text(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        // Starts at U+4E00 and takes the next code point each time. The longest text used here,
        // 600 characters, ends at U+5057, so the three-byte form of UTF-8 fits throughout.
        const char32_t cp = U'\u4E00' + static_cast<char32_t>(i);
        // Three-byte UTF-8: the top four bits go after 0xE0, then two groups of six bits after
        // 0x80. For the first character, U+4E00, this gives E4 B8 80, and for the second E4 B8 81.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

// Each input is longer than its limit: 200 and 170 characters against 160 for the titles, 600
// against 500 for the extra text. A character takes three bytes here, so a limit counted in bytes
// would stop after 53 characters instead of 160.
TEST(CoverPromptLimits, TitlesAndExtraAreCutToTheirMaximaInCodePoints) {
    GeneratorCardParams params;
    params.main_title = cjk_text(200);
    params.sub_title = cjk_text(170);
    params.extra_prompt = cjk_text(600);
    const std::string prompt = compile_cover_prompt(kRetitle, kGpt, params, "3:4", false, {});
    // Serves for both titles, because cjk_text starts at the same character each time and the two
    // inputs share their first 160.
    const std::string title = cjk_text(160);
    // The closing mark and the words after it are part of the search, so a title that is one
    // character too long fails just as one too short does. The words "primary" and "secondary"
    // tell the two slots apart.
    EXPECT_THAT(prompt, HasSubstr("main headline \u00AB" + title + "\u00BB in Image 1's primary"));
    EXPECT_THAT(prompt, HasSubstr("subtitle \u00AB" + title + "\u00BB in Image 1's secondary"));
    // The limit applies to each title and not to the topic made from them: joined, it has 160 + 3
    // + 160 = 323 characters and is not cut again.
    EXPECT_THAT(prompt, HasSubstr("new topic \u00AB" + title + " \u2014 " + title + "\u00BB, using"));
    // The extra text differs from the topic, so it gets its own sentence, cut to its own larger
    // limit.
    EXPECT_THAT(prompt, HasSubstr("extra user direction: \u00AB" + cjk_text(500) + "\u00BB."));
}

struct RefCase {
    const char* name;
    std::string_view model;
    // Unsigned and 64 bits wide, which the LargeIndex row needs.
    std::uint64_t n;
    std::string_view expected;
};

void PrintTo(const RefCase& c, std::ostream* out) { *out << c.name; }

class ImageRef : public ::testing::TestWithParam<RefCase> {};

// Checks the marker by itself; the golden texts above use the same three forms inside whole
// prompts.
TEST_P(ImageRef, NamesTheImageInTheModelsForm) {
    EXPECT_EQ(format_image_ref(GetParam().model, GetParam().n), GetParam().expected);
}

// The model id has to match exactly. Other letter case or a blank at the end leads to the common
// form, as "KLING-4-0/image" with 3 gives "Image 3". The largest index is 2^64 - 1, which would
// come out as a negative number if it passed through a signed type.
const RefCase kRefCases[] = {
    {"Kling", "kling-4-0/image", 2, "@image_2"},
    {"Minimax", "minimax-h3/image-edit", 10, "<Picture 10>"},
    {"Common", "gpt-image-2-6/sunburst-image-to-image", 1, "Image 1"},
    {"NanoBanana", "nano-banana-pro", 12, "Image 12"},
    {"KlingInOtherCase", "KLING-4-0/image", 3, "Image 3"},
    {"MinimaxWithBlank", "minimax-h3/image-edit ", 3, "Image 3"},
    {"LargeIndex", "kling-4-0/image", 18446744073709551615u, "@image_18446744073709551615"},
};
INSTANTIATE_TEST_SUITE_P(Cases, ImageRef, ::testing::ValuesIn(kRefCases), case_name);

struct SanitizeCase {
    const char* name;
    std::string input;
    // Counted in code points, neither in bytes nor in UTF-16 units.
    std::size_t max_chars;
    std::string expected;
};

void PrintTo(const SanitizeCase& c, std::ostream* out) { *out << c.name; }

class SanitizePromptText : public ::testing::TestWithParam<SanitizeCase> {};

// Trimming, replacing and cutting are done in one call, so a row can show how they act on each
// other, not just what each does alone.
TEST_P(SanitizePromptText, CleansAndCuts) {
    EXPECT_EQ(sanitize_prompt_text(GetParam().input, GetParam().max_chars), GetParam().expected);
}

// Replacement is one character for one: "\r\n" becomes two blanks, and an opening and a closing
// quote both become U+201C. The cut comes last and nothing is trimmed after it, so "一二三\t四五" cut
// to 4 keeps the blank that the tab turned into. In "ab\"cd" cut to 3 the new quote counts as one
// although it takes three bytes, and an emoji of four bytes counts as one as well. Ideographic and
// no-break spaces are trimmed at the ends, while an ideographic space inside stays as it is.
const SanitizeCase kSanitizeCases[] = {
    {"QuotesBecomeLeftDoubleQuotes", "他说\"爆款\"来了", 160, "他说\u201C爆款\u201C来了"},
    {"ApostrophesStay", "it's Tom's", 160, "it's Tom's"},
    {"CarriageReturnLineFeedIsTwoSpaces", "第一行\r\n第二行", 160, "第一行  第二行"},
    {"LineFeedAndTabAreOneSpaceEach", "A\nB\tC\rD", 160, "A B C D"},
    {"RunsOfSpacesStay", "A   B", 160, "A   B"},
    {"IdeographicSpaceInsideStays", "三分钟\u3000学会", 160, "三分钟\u3000学会"},
    {"TrimsUnicodeWhiteSpaceFirst", "\u3000\n\t A B\u00A0\r\n", 160, "A B"},
    {"BlankIsEmpty", " \u3000\u2003\n", 160, ""},
    {"CutsTitlesAt160CodePoints", cjk_text(200), 160, cjk_text(160)},
    {"CutsExtraAt500CodePoints", cjk_text(600), 500, cjk_text(500)},
    {"KeepsShortTextWhole", cjk_text(160), 160, cjk_text(160)},
    {"CutMayLeaveATrailingSpace", "一二三\t四五", 4, "一二三 "},
    {"ReplacedQuoteCountsAsOneCharacter", "ab\"cd", 3, "ab\u201C"},
    {"FourByteCharactersCountAsOne", "\U0001F525\U0001F525\U0001F525", 2, "\U0001F525\U0001F525"},
    {"ZeroKeepsNothing", "A", 0, ""},
};
INSTANTIATE_TEST_SUITE_P(Cases, SanitizePromptText, ::testing::ValuesIn(kSanitizeCases), case_name);

}  // namespace
}  // namespace lumacrest::test
