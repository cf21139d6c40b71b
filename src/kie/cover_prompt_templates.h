#pragma once

// The fixed texts of the cover prompt. {k} marks the k-th value that the compiler fills in; a value
// may stand in several places. The dashes are U+2014 em dashes and the guillemets U+00AB and U+00BB.

#include <string_view>

namespace lumacrest::cover_prompt_text {

// Intro: {0} aspect ratio, {1} topic, {2} the reference cover.
inline constexpr std::string_view kIntroTemplate =
    "Create a high-CTR {0} short-video cover for the new topic {1}, using {2} ONLY as a spatial "
    "layout and typography template (do NOT copy {2}'s old subject matter, old presenter "
    "silhouette/outline, old background scene, old icons, or old UI screens).";

// Section 1, the background: {0} topic, {1} the extra-direction clause (empty or with its own leading
// space), {2} the reference cover.
inline constexpr std::string_view kBackgroundSectionTemplate =
    "1. Background & Showcase Visuals (AUTO-REDESIGN FROM TOPIC): Proactively invent and redesign "
    "BOTH the entire background environment AND any showcase/prop area to concretely illustrate "
    "{0}—even without extra scene prompts.{1} Completely erase ALL old background scenes, "
    "software/editing-console UIs, timelines, device mockups, unrelated props, and old UI text/menus "
    "from {2}. Replace the showcase visual area (e.g., lower-right/side graphic slot) and background "
    "depth with a fresh, vivid, topic-authentic scene directly depicting {0}, preserving {2}'s "
    "overall layout grid, non-subject decorative doodle accents, and clean high-contrast separation "
    "behind the presenter and text (while completely erasing {2}'s old presenter cutout silhouette "
    "and old dashed/sticker contour).";

// Section 2 when the template's own presenter stays: {0} the reference cover, {1} topic, {2} the pop
// sentence.
inline constexpr std::string_view kPresenterSectionTemplate =
    "2. Presenter Identity, Outfit & Fitted Outline: Strictly preserve the presenter's exact facial "
    "identity and real photographic medium from {0} (never cartoonize or turn a real human photo "
    "into anime/2D illustration), while proactively updating BOTH their outfit/attire (removing any "
    "old clothing logos) and their facial expression, eye emotion, and gesture to fit {1}. "
    "Completely erase {0}'s old presenter silhouette and old dashed/sticker contour line, and redraw "
    "any cutout border tightly around the presenter's NEW head, hair, shoulders, and hands with zero "
    "ghost outlines or empty gaps. {2}";

// Section 2 when the persona photo replaces the presenter: {0} the reference cover, {1} the persona
// photo, {2} topic, {3} the pop sentence.
inline constexpr std::string_view kPersonaPresenterSectionTemplate =
    "2. Presenter Identity, Photorealistic Photo Cutout & Fitted Outline: Replace the presenter or "
    "blank person placeholder in {0} with a PHOTOREALISTIC real-life camera photograph cutout of the "
    "real human from {1}, strictly locking {1}'s real facial identity, bone structure, likeness, "
    "natural skin texture, real hair strands, and real eyeglasses/eyes. MIXED-MEDIA REALISM LOCK: "
    "NEVER convert, stylize, or redraw the presenter into an anime, cartoon, comic, 2D illustration, "
    "cel-shaded art, or black-ink-outlined character—even when {0}'s background, doodles, or "
    "typography are hand-drawn or illustrated (always keep a genuine live-action photographic person "
    "cutout layered over the graphic poster). Do NOT keep {0}'s old clothing (or any chest "
    "logos/icons) and do NOT copy {1}'s casual photo clothing—proactively choose a fresh outfit, "
    "facial expression, eye emotion, and hand gesture (with realistic photographic clothing fabric) "
    "that naturally fit the mood and energy of {2} while keeping {0}'s presenter placement and "
    "scale. CUTOUT OUTLINE REDRAW (NO GHOST SILHOUETTE): Completely erase {0}'s old presenter body, "
    "blank white cutout placeholder, and EVERY pixel of {0}'s old dashed border, sticker stroke, or "
    "silhouette outline—cleanly filling vacated space with background texture so zero leftover empty "
    "outlines, old hair arches, or ghost thumbs/hands from {0} remain. If {0} uses a dashed line or "
    "cutout border around the presenter, redraw it from scratch so it tightly and smoothly hugs ONLY "
    "the NEW presenter's actual head, hair, shoulders, and hands with uniform close spacing. {3}";

// Section 3 without product logos: {0} the reference cover, {1} topic.
inline constexpr std::string_view kIconsSectionTemplate =
    "3. Icons & Visual Elements (FULL REPLACEMENT): Completely erase EVERY old app icon, AI model "
    "icon, brand logo, badge, and sticker ANYWHERE in {0} (right side, below subtitle, bottom bar, "
    "corners, or floating cards)—zero old logos or icons from {0} may remain. In those vacated icon "
    "slots, proactively generate fresh, clean thematic icons directly illustrating {1} (and if "
    "specific software, AI tools, or brands are named in {1}, render their crisp official logos in "
    "those slots).";

// Section 3 with product logos: {0} the reference cover, {1} the logo list, {2} topic.
inline constexpr std::string_view kLogoIconsSectionTemplate =
    "3. Icons & Product Logos (IN-PLACE REPLACEMENT): Completely erase EVERY old app icon, AI model "
    "icon, brand logo, badge, and sticker ANYWHERE in {0} (right side, below subtitle, bottom bar, "
    "corners, or floating cards)—zero old icons from {0} may remain. Directly INTO those exact "
    "vacated icon slots from {0}, place ONLY {1}, faithfully preserving each logo's exact mark, "
    "colors, and proportions inside {0}'s clean sticker/badge card style. Do NOT leave old icons "
    "intact, do NOT push the new logos to a random extra corner, and do NOT invent unrelated "
    "third-party logos unless explicitly named in {2}.";

// Section 4 with a subtitle: {0} the reference cover, {1} main title, {2} subtitle.
inline constexpr std::string_view kTitleAndSubtitleSectionTemplate =
    "4. Headline Typography (STRICT TEMPLATE STYLE): Keep ONLY {0}'s exact headline & subtitle "
    "typography design—same font styles/weights, same text color palettes (do NOT randomly change or "
    "invent headline colors), same highlight boxes/plaques/ribbons, same strokes/shadows/3D effects, "
    "and same spatial text layout positions and hierarchy. Render the exact Chinese main headline "
    "«{1}» in {0}'s primary headline slot and the exact Chinese subtitle «{2}» in {0}'s secondary "
    "subtitle slot without covering the presenter's face. Remove all other old text, UI tabs, or "
    "menu labels from {0}.";

// Section 4 with the main title alone: {0} the reference cover, {1} main title.
inline constexpr std::string_view kMainTitleSectionTemplate =
    "4. Headline Typography (STRICT TEMPLATE STYLE): Keep ONLY {0}'s exact primary headline "
    "typography design—same font style/weight, same text color palette (do NOT randomly change or "
    "invent headline colors), same highlight box/plaque/ribbon, same strokes/shadows/3D effects, and "
    "same primary headline spatial placement. Render the exact Chinese primary headline «{1}» "
    "without covering the presenter's face. Because no subtitle is provided, completely erase all "
    "old secondary subtitles, caption strips, and their backing bars from {0}, and remove all "
    "unrelated old UI text or labels from {0}.";

// Section 4 of a text-free base image: {0} the reference cover.
inline constexpr std::string_view kTextFreeSectionTemplate =
    "4. Headline & Text Removal: Completely erase ALL existing text, headlines, subtitles, UI "
    "labels, and watermarks from {0}, seamlessly reconstructing clean surfaces. Render NO text "
    "anywhere in the image.";

// The end of section 1 when the extra direction is not already the topic: {0} the extra direction.
inline constexpr std::string_view kExtraDirectionTemplate = " Incorporate this extra user direction: «{0}».";

// Pop sentences, the last sentence of section 2, chosen by the card's subject effect.
inline constexpr std::string_view kRimLightSentence =
    "Subject pop: add dramatic dual-tone cinematic rim highlights (warm golden-orange and cool "
    "cyan-blue) on the presenter's hair and shoulders while subtly darkening and blurring the "
    "redesigned background for high thumbnail contrast.";

// {0} the reference cover.
inline constexpr std::string_view kStickerOutlineTemplate =
    "Subject pop: add a crisp viral white die-cut sticker outline tightly fitted to the NEW "
    "presenter's actual silhouette (completely replacing any old outline from {0}) with creamy "
    "background depth-of-field blur.";

// Every other effect, the original look included.
inline constexpr std::string_view kLightingSentence =
    "Lighting: crisp, cohesive commercial thumbnail photographic lighting harmonized with the "
    "redesigned background scene.";

// Items of the logo list: {0} the logo's image, {1} its product name.
inline constexpr std::string_view kNamedLogoItemTemplate = "{0} (official «{1}» product logo)";

// {0} the image of a logo attached by path.
inline constexpr std::string_view kUserLogoItemTemplate = "{0} (user-provided product logo)";

// The topic when neither the titles nor the extra direction give one.
inline constexpr std::string_view kEmptyTopic = "the new cover topic";

}  // namespace lumacrest::cover_prompt_text
