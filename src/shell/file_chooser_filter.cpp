/*
 * Turns a file-type filter into the toolkit's own filter object, with one glob pattern per
 * extension and each ASCII letter written as a two-case bracket.
 */
#include "shell/file_chooser_filter.h"

namespace lumacrest {

namespace {

// Plain ranges ignore the locale, and the bytes of a multi-byte UTF-8 character match neither, so
// they pass through unbroken.
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Digits and inner dots are copied, so "jp2" gives "*.[jJ][pP]2".
std::string case_insensitive_pattern(std::string_view extension) {
    std::string pattern = "*.";
    for (const char c : extension) {
        if (!is_ascii_letter(c)) {
            pattern += c;
            continue;
        }
        pattern += '[';
        pattern += ascii_lower(c);
        pattern += ascii_upper(c);
        pattern += ']';
    }
    return pattern;
}

GtkFileFilter* make_file_filter(const FileTypeFilter& filter) {
    GtkFileFilter* made = gtk_file_filter_new();
    gtk_file_filter_set_name(made, filter.name.c_str());
    for (const auto& extension : filter.extensions)
        gtk_file_filter_add_pattern(made, case_insensitive_pattern(extension).c_str());
    return made;
}

}  // namespace lumacrest
