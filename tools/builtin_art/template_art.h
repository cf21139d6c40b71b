#pragma once

// Placeholder covers for the built-in templates: each a 3:4 layout of coloured blocks around
// an outlined headline, a subtitle and a stand-in person, with the template's title as its tag.

#include "art_canvas.h"

#include <string>

namespace lumacrest::art {

struct TemplateArt {
    std::string id;
    std::string title;
    std::string main_title;
    std::string sub_title;
};

// The picture's size: 1080 x 1440, except one smaller upload of 704 x 938.
int template_width(const std::string& id);
int template_height(const std::string& id);

// False when no layout is known for the id.
bool draw_template(Canvas& canvas, const TemplateArt& art);

}  // namespace lumacrest::art
