/*
 * Holds the SQL text that gives a workspace database its tables and indexes. Most canvas rows form
 * a tree: a project owns generator cards, batches, result cards and image cards, and cascades
 * remove them along with it. Jobs and history covers stand outside that tree; they carry copies of
 * the project's id and name, and no foreign key ties them to the project's life. The tables must
 * exist before either index text runs. Each statement is guarded against repetition, so a second
 * run on an up-to-date file changes nothing.
 */
#include "workspace/schema.h"

namespace lumacrest {

// IF NOT EXISTS goes by table name and never compares columns, so a column added here reaches new
// files alone; existing files need a migration step too. The settings INSERT names just `id`, so
// every other column there needs a default: OR IGNORE also skips a row that breaks NOT NULL, and
// the settings row would be missing without an error. Cascades work only while SQLite's foreign
// key enforcement is on for the connection. `template_items.group_id` has no cascade, so under
// enforcement a group that still holds items cannot be deleted.
const std::string_view kSchemaBatch = R"SQL(
CREATE TABLE IF NOT EXISTS app_settings (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    theme TEXT NOT NULL DEFAULT 'light',
    proxy_mode TEXT NOT NULL DEFAULT 'system',
    manual_proxy_url TEXT NOT NULL DEFAULT 'http://127.0.0.1:7890',
    auto_export_enabled INTEGER NOT NULL DEFAULT 0,
    auto_export_dir TEXT NOT NULL DEFAULT '',
    preferred_ratios_json TEXT NOT NULL DEFAULT '["3:4"]',
    has_customized_ratios INTEGER NOT NULL DEFAULT 0
);
INSERT OR IGNORE INTO app_settings (id) VALUES (1);
CREATE TABLE IF NOT EXISTS projects (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    seeded_initial_card INTEGER NOT NULL DEFAULT 0,
    viewport_json TEXT NOT NULL DEFAULT '{"x":60,"y":60,"zoom":0.9}',
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS generator_cards (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL,
    workflow_id TEXT NOT NULL,
    source_result_card_id TEXT,
    pos_x REAL NOT NULL,
    pos_y REAL NOT NULL,
    params_json TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    FOREIGN KEY (project_id) REFERENCES projects(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS generation_batches (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL,
    generator_card_id TEXT NOT NULL,
    workflow_id TEXT NOT NULL,
    requires_persona INTEGER NOT NULL DEFAULT 1,
    batch_index INTEGER NOT NULL,
    quality_tier TEXT NOT NULL,
    bound_model TEXT NOT NULL,
    resolution TEXT NOT NULL DEFAULT '2K',
    prompt_snapshot TEXT NOT NULL,
    params_snapshot_json TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    FOREIGN KEY (project_id) REFERENCES projects(id) ON DELETE CASCADE,
    FOREIGN KEY (generator_card_id) REFERENCES generator_cards(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS generation_jobs (
    id TEXT PRIMARY KEY,
    result_card_id TEXT NOT NULL,
    batch_id TEXT NOT NULL,
    project_id_snapshot TEXT NOT NULL,
    project_name_snapshot TEXT NOT NULL,
    workflow_id TEXT NOT NULL,
    requires_persona INTEGER NOT NULL,
    aspect_ratio TEXT NOT NULL,
    quality_tier TEXT NOT NULL,
    bound_model TEXT NOT NULL,
    resolution TEXT NOT NULL,
    title_snapshot TEXT NOT NULL,
    params_snapshot_json TEXT NOT NULL,
    attempt_seq INTEGER NOT NULL DEFAULT 1,
    status TEXT NOT NULL,
    task_id TEXT,
    history_cover_id TEXT,
    local_file_path TEXT,
    export_warning TEXT,
    error_code TEXT,
    error_message TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS result_cards (
    id TEXT PRIMARY KEY,
    job_id TEXT NOT NULL,
    project_id TEXT NOT NULL,
    batch_id TEXT NOT NULL,
    generator_card_id TEXT NOT NULL,
    aspect_ratio TEXT NOT NULL,
    title_snapshot TEXT NOT NULL DEFAULT '',
    pos_x REAL NOT NULL,
    pos_y REAL NOT NULL,
    attempt_seq INTEGER NOT NULL DEFAULT 1,
    revision INTEGER NOT NULL DEFAULT 1,
    status TEXT NOT NULL,
    task_id TEXT,
    history_cover_id TEXT,
    local_file_path TEXT,
    export_warning TEXT,
    error_code TEXT,
    error_message TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    FOREIGN KEY (project_id) REFERENCES projects(id) ON DELETE CASCADE,
    FOREIGN KEY (batch_id) REFERENCES generation_batches(id) ON DELETE CASCADE,
    FOREIGN KEY (generator_card_id) REFERENCES generator_cards(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS history_covers (
    id TEXT PRIMARY KEY,
    project_id_snapshot TEXT NOT NULL,
    project_name_snapshot TEXT NOT NULL,
    workflow_id TEXT NOT NULL,
    aspect_ratio TEXT NOT NULL,
    quality_tier TEXT NOT NULL,
    title_snapshot TEXT NOT NULL,
    local_file_path TEXT NOT NULL,
    export_warning TEXT,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS personas (
    id TEXT PRIMARY KEY,
    label TEXT NOT NULL,
    local_file_path TEXT NOT NULL,
    is_default INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS kie_upload_cache (
    cache_key TEXT PRIMARY KEY,
    download_url TEXT NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS template_groups (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    sort_order INTEGER NOT NULL DEFAULT 0,
    is_default INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS template_items (
    id TEXT PRIMARY KEY,
    group_id TEXT NOT NULL,
    title TEXT NOT NULL,
    local_asset_path TEXT NOT NULL,
    native_aspect_ratio TEXT NOT NULL DEFAULT '3:4',
    recommended_workflow_id TEXT NOT NULL DEFAULT 'viral_cover_recreate_v1',
    example_main_title TEXT NOT NULL DEFAULT '',
    example_sub_title TEXT NOT NULL DEFAULT '',
    default_pop_fx TEXT NOT NULL DEFAULT 'keep_original',
    is_builtin INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    FOREIGN KEY (group_id) REFERENCES template_groups(id)
);
CREATE TABLE IF NOT EXISTS deleted_builtin_templates (
    template_id TEXT PRIMARY KEY,
    deleted_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS product_logos (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    keywords_json TEXT NOT NULL DEFAULT '[]',
    local_asset_path TEXT NOT NULL,
    is_builtin INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS deleted_builtin_logos (
    logo_id TEXT PRIMARY KEY,
    deleted_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS canvas_image_cards (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL,
    title TEXT NOT NULL DEFAULT '',
    aspect_ratio TEXT NOT NULL DEFAULT '3:4',
    natural_width INTEGER NOT NULL DEFAULT 0,
    natural_height INTEGER NOT NULL DEFAULT 0,
    local_file_path TEXT NOT NULL,
    pos_x REAL NOT NULL,
    pos_y REAL NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    FOREIGN KEY (project_id) REFERENCES projects(id) ON DELETE CASCADE
);
)SQL";

// Not UNIQUE, so the schema lets several result cards name the same job, and `job_id` has no
// foreign key, so a card may also name a job row that does not exist. IF NOT EXISTS looks at the
// index name alone: pointing the same name at another column would leave existing files with the
// old index, so a changed definition needs a new name or a drop first.
const std::string_view kResultCardJobIndex =
    "CREATE INDEX IF NOT EXISTS idx_result_cards_job_id ON result_cards (job_id);";

// SQLite indexes a primary key by itself but not the child side of a foreign key, so without these
// a cascade scans the whole child table for every parent row it removes. Deleting one project
// searches four tables by `project_id`; each generator card that falls with it then searches
// batches and result cards by `generator_card_id`, and each batch searches result cards by
// `batch_id`. A new cascading foreign key in the tables above wants its index here. The text holds
// several statements, so it must be run as a batch: preparing it once would compile just the
// first.
const std::string_view kIndexBatch = R"SQL(
CREATE INDEX IF NOT EXISTS idx_generator_cards_project_id ON generator_cards (project_id);
CREATE INDEX IF NOT EXISTS idx_generation_batches_project_id ON generation_batches (project_id);
CREATE INDEX IF NOT EXISTS idx_generation_batches_generator_card_id ON generation_batches (generator_card_id);
CREATE INDEX IF NOT EXISTS idx_result_cards_project_id ON result_cards (project_id);
CREATE INDEX IF NOT EXISTS idx_result_cards_batch_id ON result_cards (batch_id);
CREATE INDEX IF NOT EXISTS idx_result_cards_generator_card_id ON result_cards (generator_card_id);
CREATE INDEX IF NOT EXISTS idx_canvas_image_cards_project_id ON canvas_image_cards (project_id);
)SQL";

}  // namespace lumacrest
