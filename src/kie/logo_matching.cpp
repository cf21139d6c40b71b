#include "kie/logo_matching.h"

#include "util/text.h"
#include "util/unicode_case.h"

#include <string.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace lumacrest {

namespace {

// One occurrence of one keyword in the lower-cased haystack; `logo` indexes the given list.
struct CandidateSpan {
    std::size_t logo;
    std::size_t start;
    std::size_t end;
    std::size_t keyword_chars;
};

// The texts searched, lower-cased as a whole so that context-sensitive mappings (a final sigma)
// see the same neighbours the page sees.
std::string lowered_haystack(const GeneratorCardParams& params) {
    if (params.is_clean_base()) return lowercase_unicode(params.extra_prompt);
    std::string joined;
    joined.reserve(params.main_title.size() + params.sub_title.size() + params.extra_prompt.size() + 2);
    joined.append(params.main_title).append(" ").append(params.sub_title).append(" ").append(params.extra_prompt);
    return lowercase_unicode(joined);
}

bool is_ascii_text(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_ascii_alphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// An ASCII keyword counts only as a word of its own: no ASCII letter or digit right before or after.
bool stands_alone(std::string_view haystack, std::size_t start, std::size_t end) {
    if (start > 0 && is_ascii_alphanumeric(haystack[start - 1])) return false;
    return end == haystack.size() || !is_ascii_alphanumeric(haystack[end]);
}

std::size_t first_char_bytes(std::string_view keyword) {
    std::size_t pos = 0;
    decode_utf8(keyword, pos);
    return pos;
}

// glibc's memmem hashes pairs of bytes, which skips the many false starts that a scan for the
// first byte meets in Chinese text, where most characters share a handful of lead bytes.
std::size_t find_from(std::string_view haystack, std::string_view keyword, std::size_t from) {
    if (from > haystack.size()) return std::string_view::npos;
    const void* found = ::memmem(haystack.data() + from, haystack.size() - from, keyword.data(), keyword.size());
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - haystack.data()) : std::string_view::npos;
}

// Every occurrence, overlapping ones included: the next search starts one character after the
// last occurrence, not after its end.
void add_occurrences(std::vector<CandidateSpan>& out, std::string_view haystack, std::string_view keyword,
                     std::size_t logo) {
    const bool needs_boundaries = is_ascii_text(keyword);
    const std::size_t step = first_char_bytes(keyword);
    const std::size_t chars = count_code_points(keyword);
    for (std::size_t s = find_from(haystack, keyword, 0); s != std::string_view::npos;
         s = find_from(haystack, keyword, s + step)) {
        const std::size_t end = s + keyword.size();
        if (needs_boundaries && !stands_alone(haystack, s, end)) continue;
        out.push_back({logo, s, end, chars});
    }
}

std::vector<CandidateSpan> find_candidates(std::string_view haystack, const std::vector<ProductLogoRecord>& logos) {
    std::vector<CandidateSpan> candidates;
    std::string keyword;
    for (std::size_t logo = 0; logo < logos.size(); ++logo) {
        for (const auto& stored : logos[logo].keywords) {
            keyword.clear();
            append_lowercase_unicode(keyword, trim_unicode_whitespace(stored));
            if (keyword.empty() || keyword.size() > haystack.size()) continue;
            add_occurrences(candidates, haystack, keyword, logo);
        }
    }
    // Longer keywords first, then earlier occurrences; ties keep the order they were found in, so
    // the logo listed first (custom logos come before built-in ones) wins a shared keyword.
    std::ranges::stable_sort(candidates, [](const CandidateSpan& a, const CandidateSpan& b) {
        if (a.keyword_chars != b.keyword_chars) return a.keyword_chars > b.keyword_chars;
        return a.start < b.start;
    });
    return candidates;
}

// Disjoint spans keyed by start, so the overlap test looks at one neighbour only.
class TakenSpans {
public:
    bool overlaps(const CandidateSpan& c) const {
        const auto after = m_ends_by_start.lower_bound(c.end);
        return after != m_ends_by_start.begin() && std::prev(after)->second > c.start;
    }
    void take(const CandidateSpan& c) { m_ends_by_start.emplace(c.start, c.end); }

private:
    std::map<std::size_t, std::size_t> m_ends_by_start;
};

}  // namespace

std::vector<ProductLogoRecord> match_product_logos_for_params(const GeneratorCardParams& params,
                                                              const std::vector<ProductLogoRecord>& logos) {
    const std::string haystack = lowered_haystack(params);
    if (is_blank(haystack)) return {};

    const std::unordered_set<std::string_view> excluded(params.excluded_auto_logo_ids.begin(),
                                                        params.excluded_auto_logo_ids.end());
    std::unordered_set<std::string_view> chosen_ids;
    // Start of the chosen occurrence -> logo; starts of disjoint spans are distinct.
    std::map<std::size_t, std::size_t> chosen_by_start;
    TakenSpans taken;
    for (const auto& candidate : find_candidates(haystack, logos)) {
        if (taken.overlaps(candidate)) continue;
        // Taken before the tests below: an excluded logo, or a logo seen before, still keeps
        // shorter keywords out of its span.
        taken.take(candidate);
        const std::string_view id = logos[candidate.logo].id;
        if (excluded.contains(id) || !chosen_ids.insert(id).second) continue;
        chosen_by_start.emplace(candidate.start, candidate.logo);
    }

    std::vector<ProductLogoRecord> matched;
    matched.reserve(chosen_by_start.size());
    for (const auto& [start, logo] : chosen_by_start) matched.push_back(logos[logo]);
    return matched;
}

namespace {

std::uint64_t max_ref_images(const EngineCatalogs& catalogs, std::string_view model_id) {
    const auto model = catalogs.models.find(std::string(model_id));
    return model == catalogs.models.end() ? kUnknownModelMaxRefImages : model->second.max_ref_images;
}

// The inputs collected so far: each path text once, never more than the budget.
class LogoInputList {
public:
    explicit LogoInputList(std::uint64_t budget) : m_budget(budget) {}

    bool full() const { return m_inputs.size() >= m_budget; }
    void add(std::string path, std::optional<std::string> name) {
        if (!m_taken.insert(path).second) return;
        m_inputs.push_back({std::move(path), std::move(name)});
    }
    std::vector<LogoInput> take() && { return std::move(m_inputs); }

private:
    std::uint64_t m_budget;
    std::set<std::string, std::less<>> m_taken;
    std::vector<LogoInput> m_inputs;
};

// A library logo goes under its stored path text, and only when the guard admits its file.
struct LibraryLogoAdder {
    const WorkspaceStore& store;
    const std::filesystem::path& builtin_root;
    LogoInputList& inputs;

    void operator()(const ProductLogoRecord& logo) const {
        if (!store.verify_managed_asset_path(logo.local_asset_path, builtin_root)) return;
        inputs.add(logo.local_asset_path, logo.name);
    }
};

void add_hand_picked(const std::vector<ProductLogoRecord>& library, const std::vector<std::string>& selected_ids,
                     LogoInputList& inputs, const LibraryLogoAdder& add) {
    if (selected_ids.empty() || library.empty()) return;
    std::unordered_map<std::string_view, const ProductLogoRecord*> by_id;
    for (const auto& logo : library) by_id.emplace(logo.id, &logo);
    for (const auto& id : selected_ids) {
        if (inputs.full()) return;
        if (const auto found = by_id.find(id); found != by_id.end()) add(*found->second);
    }
}

// Attached images are checked by input validation and by the job's read of the file, not here.
void add_attached(const std::vector<std::string>& paths, LogoInputList& inputs) {
    for (const auto& path : paths) {
        if (inputs.full()) return;
        const std::string_view trimmed = trim_unicode_whitespace(path);
        if (!trimmed.empty()) inputs.add(std::string(trimmed), std::nullopt);
    }
}

}  // namespace

Result<std::vector<LogoInput>> collect_logo_inputs(const EngineCatalogs& catalogs, WorkspaceStore& store,
                                                   const std::filesystem::path& builtin_root,
                                                   const GeneratorCardParams& params, std::string_view model_id,
                                                   std::size_t images_before_logos) {
    const std::uint64_t cap = max_ref_images(catalogs, model_id);
    if (cap <= images_before_logos) return std::vector<LogoInput>{};

    auto library = store.list_product_logos();
    if (!library) return fail(StudioError::storage(library.error().message()));

    LogoInputList inputs(cap - images_before_logos);
    const LibraryLogoAdder add_library_logo{store, builtin_root, inputs};
    for (const auto& logo : match_product_logos_for_params(params, *library)) {
        if (inputs.full()) break;
        add_library_logo(logo);
    }
    add_hand_picked(*library, params.selected_logo_ids, inputs, add_library_logo);
    add_attached(params.custom_logo_paths, inputs);
    return std::move(inputs).take();
}

}  // namespace lumacrest
