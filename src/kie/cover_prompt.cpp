/*
 * Builds the text prompt for a cover image from the card's settings. The user's texts are cleaned
 * and cut first, and a topic is chosen from them. The topic and the image references then fill a
 * series of templates, appended in a fixed order: intro, background, presenter, icons, titles.
 * Image 1 is referred to throughout, image 2 is the persona when one is used, and logos carry
 * their own numbers.
 */
#include "kie/cover_prompt.h"

#include "kie/cover_prompt_templates.h"
#include "kie/prompt_template.h"
#include "util/text.h"
#include "workspace/vocabulary.h"

#include <array>
#include <initializer_list>

namespace lumacrest {

namespace {

namespace text = cover_prompt_text;

constexpr std::string_view kKlingModelId = "kling-4-0/image";
constexpr std::string_view kMinimaxModelId = "minimax-h3/image-edit";
constexpr std::string_view kDualRimLightPopFx = "dual_rim_light";
constexpr std::string_view kWhiteStickerOutlinePopFx = "white_sticker_outline";
constexpr std::string_view kTopicJoiner = " \u2014 ";
constexpr std::string_view kOpenGuillemet = "\u00AB";
constexpr std::string_view kCloseGuillemet = "\u00BB";
constexpr std::string_view kLeftDoubleQuote = "\u201C";

// The values are views into strings that may be temporaries. They live until the end of the
// calling statement, long enough for the template to be filled.
void append(std::string& out, std::string_view pattern, std::initializer_list<std::string_view> values) {
    append_filled_template(out, pattern, std::span(values.begin(), values.size()));
}

std::string filled(std::string_view pattern, std::initializer_list<std::string_view> values) {
    return fill_template(pattern, std::span(values.begin(), values.size()));
}

// The user's texts as they enter the prompt.
struct CleanTexts {
    std::string main;
    std::string sub;
    std::string extra;
    // Decides both where the topic comes from and which title section is written.
    bool text_free;
};

CleanTexts clean_texts(const GeneratorCardParams& params) {
    return {sanitize_prompt_text(params.main_title, kPromptTitleMaxChars),
            sanitize_prompt_text(params.sub_title, kPromptTitleMaxChars),
            sanitize_prompt_text(params.extra_prompt, kPromptExtraMaxChars), params.is_clean_base()};
}

// What the cover is about: the extra direction for a text-free base, otherwise the titles.
std::string topic_source(const CleanTexts& texts) {
    if (texts.text_free) return texts.extra;
    // Without a main title the subtitle serves as the topic, and without either the extra
    // direction does. The result is empty only when all three are.
    if (texts.main.empty()) return texts.sub.empty() ? texts.extra : texts.sub;
    if (texts.sub.empty()) return texts.main;
    std::string joined = texts.main;
    // The titles "A" and "B" give "A — B".
    joined.append(kTopicJoiner).append(texts.sub);
    return joined;
}

std::string quoted_topic(std::string_view source) {
    // An empty source gets the fixed wording instead of an empty pair of guillemets.
    if (source.empty()) return std::string(text::kEmptyTopic);
    std::string topic(kOpenGuillemet);
    topic.append(source).append(kCloseGuillemet);
    return topic;
}

// An extra direction that already serves as the topic is not repeated.
std::string extra_direction(const CleanTexts& texts, std::string_view source) {
    // The two are equal when the base is text-free or both titles are empty, since topic_source
    // then returned the extra text itself. The empty result simply fills its slot in the
    // background template.
    if (texts.extra.empty() || texts.extra == source) return {};
    return filled(text::kExtraDirectionTemplate, {texts.extra});
}

// Any value other than the two known effects, the empty one included, gets the general lighting
// sentence.
std::string pop_sentence(std::string_view pop_fx, std::string_view ref1) {
    if (pop_fx == kDualRimLightPopFx) return std::string(text::kRimLightSentence);
    if (pop_fx == kWhiteStickerOutlinePopFx) return filled(text::kStickerOutlineTemplate, {ref1});
    return std::string(text::kLightingSentence);
}

std::string logo_list(std::string_view model_id, std::span<const LogoImageRef> logo_refs) {
    std::string list;
    for (const auto& logo : logo_refs) {
        if (!list.empty()) list.append(", ");
        // The index is used as given, so the caller must number the logos to follow image 1, and
        // image 2 as well when the persona section is used.
        const std::string ref = format_image_ref(model_id, logo.index);
        if (logo.name)
            append(list, text::kNamedLogoItemTemplate, {ref, *logo.name});
        else
            append(list, text::kUserLogoItemTemplate, {ref});
    }
    return list;
}

// A text-free base wins even when titles are filled in; they are then left out of the prompt.
void append_title_section(std::string& out, const CleanTexts& texts, std::string_view ref1) {
    if (texts.text_free)
        append(out, text::kTextFreeSectionTemplate, {ref1});
    else if (!texts.sub.empty())
        append(out, text::kTitleAndSubtitleSectionTemplate, {ref1, texts.main, texts.sub});
    else
        append(out, text::kMainTitleSectionTemplate, {ref1, texts.main});
}

}  // namespace

// Each model is addressed in its own notation, chosen by exact id. Image 2 is "@image_2" for the
// first, "<Picture 2>" for the second and "Image 2" for the rest.
std::string format_image_ref(std::string_view model_id, std::uint64_t n) {
    const std::string number = std::to_string(n);
    if (model_id == kKlingModelId) return "@image_" + number;
    if (model_id == kMinimaxModelId) return "<Picture " + number + ">";
    return "Image " + number;
}

// The limit counts code points of the trimmed text, not bytes, so outer white space uses none of
// it and no character is cut in half. Each line break or tab becomes one space: with a limit of 5,
// "ab", CR, LF, "cd" gives "ab", two spaces and "c".
std::string sanitize_prompt_text(std::string_view text, std::size_t max_chars) {
    const std::string_view trimmed = trim_unicode_whitespace(text);
    std::string out;
    // Only a first guess, as a straight quote grows from one byte to three.
    out.reserve(trimmed.size());
    std::size_t pos = 0;
    for (std::size_t taken = 0; taken < max_chars && pos < trimmed.size(); ++taken) {
        const std::size_t start = pos;
        // Decoding moves pos past the character, so start and pos enclose exactly its bytes.
        switch (decode_utf8(trimmed, pos)) {
        case U'\n':
        case U'\r':
        case U'\t': out.push_back(' '); break;
        case U'"': out.append(kLeftDoubleQuote); break;
        // Copied byte for byte, so the cut never changes what it keeps.
        default: out.append(trimmed.substr(start, pos - start));
        }
    }
    return out;
}

std::string compile_cover_prompt(std::string_view workflow_id, std::string_view model_id,
                                 const GeneratorCardParams& params, std::string_view aspect_ratio,
                                 bool persona_included, std::span<const LogoImageRef> logo_refs) {
    const std::string ref1 = format_image_ref(model_id, 1);
    // Both conditions are needed: a persona supplied with another workflow does not change the
    // prompt.
    const bool with_persona = workflow_id == kRecreateWorkflowId && persona_included;
    const CleanTexts texts = clean_texts(params);
    // Kept apart from the quoted topic because extra_direction compares the extra text with this
    // bare form.
    const std::string source = topic_source(texts);
    const std::string topic = quoted_topic(source);
    const std::string pop = pop_sentence(params.subject_pop_fx, ref1);

    std::string out;
    out.reserve(8192);
    append(out, text::kIntroTemplate, {aspect_ratio, topic, ref1});
    // The single spaces between sections are added here, one after each section but the last.
    out.push_back(' ');
    append(out, text::kBackgroundSectionTemplate, {topic, extra_direction(texts, source), ref1});
    out.push_back(' ');
    if (with_persona)
        append(out, text::kPersonaPresenterSectionTemplate, {ref1, format_image_ref(model_id, 2), topic, pop});
    else
        append(out, text::kPresenterSectionTemplate, {ref1, topic, pop});
    out.push_back(' ');
    if (logo_refs.empty())
        append(out, text::kIconsSectionTemplate, {ref1, topic});
    else
        append(out, text::kLogoIconsSectionTemplate, {ref1, logo_list(model_id, logo_refs), topic});
    out.push_back(' ');
    append_title_section(out, texts, ref1);
    return out;
}

}  // namespace lumacrest
