/*
 * Pairs a plain aggregate with the table of names its members go by outside C++.
 */
#pragma once

// Everything the page needs to draw the studio, in one reply of its first command.

#include "kie/generation_orchestrator.h"
#include "util/record_fields.h"
#include "workspace/records/app_settings.h"
#include "workspace/records/canvas_records.h"
#include "workspace/records/library_records.h"

#include <vector>

namespace lumacrest {

struct BootstrapPayload {
    ApiKeyStatus api_key;
    AppSettings settings;
    std::vector<CanvasProjectSummary> projects;
    CanvasProjectSnapshot active_project;
    std::vector<PersonaPhoto> personas;
    TemplateLibrarySnapshot template_library;
    std::vector<ProductLogoRecord> product_logos;
    // Compares member by member, so each member's type needs its own equality.
    bool operator==(const BootstrapPayload&) const = default;
};

template <>
struct RecordFields<BootstrapPayload> {
    using R = BootstrapPayload;
    static constexpr std::string_view name = "BootstrapPayload";
    // Ties each outside key to a member, as "apiKey" to api_key. A member added to the struct
    // takes part in the defaulted equality by itself, but it appears in this table only once a row
    // is added.
    static constexpr std::tuple fields{
        field("apiKey", &R::api_key),
        field("settings", &R::settings),
        field("projects", &R::projects),
        field("activeProject", &R::active_project),
        field("personas", &R::personas),
        field("templateLibrary", &R::template_library),
        field("productLogos", &R::product_logos),
    };
};

}  // namespace lumacrest
