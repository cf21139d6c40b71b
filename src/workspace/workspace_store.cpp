#include "workspace/workspace_store.h"

#include "delivery/image_gate.h"
#include "delivery/picked_image_file.h"
#include "util/clock.h"
#include "util/files.h"
#include "util/ids.h"
#include "util/text.h"
#include "workspace/auto_arrange.h"
#include "workspace/canvas_layout.h"
#include "workspace/projects.h"
#include "workspace/settings.h"

#include <cassert>

namespace lumacrest {

namespace fs = std::filesystem;

namespace {

// The given label, else the file's stem when it is UTF-8; a blank result is numbered later.
std::string label_for_picked(const fs::path& path, const std::optional<std::string>& label) {
    if (label) return *label;
    const std::string stem = path.stem().native();
    if (stem.empty() || !is_valid_utf8(stem)) return "本人人像";
    return stem;
}

void remove_file_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

template <typename T>
Result<T> found_or(Result<std::optional<T>> row, std::string_view not_found) {
    if (!row) return fail(std::move(row).error());
    if (!*row) return fail(StudioError::not_found(std::string(not_found)));
    return std::move(**row);
}

}  // namespace

WorkspaceStore::WorkspaceStore(fs::path data_root, DataRootLock lock, db::Connection conn)
    : m_data_root(std::move(data_root)), m_root_lock(std::move(lock)), m_conn(std::move(conn)) {}

WorkspaceStore::ConnGuard::ConnGuard(WorkspaceStore& store)
    : m_lock(store.m_mutex), m_store(&store), m_uncaught(std::uncaught_exceptions()) {
    store.m_owner = std::this_thread::get_id();
}

WorkspaceStore::ConnGuard::~ConnGuard() {
    if (!m_lock.owns_lock()) return;
    m_store->m_owner = std::thread::id{};
    // An operation that aborts by an exception while holding the lock may have left the
    // connection half-way through its work: nothing may use it after that.
    if (std::uncaught_exceptions() > m_uncaught) m_store->m_poisoned = true;
}

Result<WorkspaceStore::ConnGuard> WorkspaceStore::lock_conn() {
    assert(m_owner.load() != std::this_thread::get_id() && "the store lock is already held by this thread");
    ConnGuard guard(*this);
    if (m_poisoned) return fail(StudioError::storage(std::string(kPoisonedMessage)));
    return guard;
}

// ---- Settings ----

Result<AppSettings> WorkspaceStore::get_settings() {
    auto guard = TRY(lock_conn());
    return select_settings(guard.conn());
}

Result<AppSettings> WorkspaceStore::save_settings(const AppSettings& settings) {
    const std::string folder = trim_copy(settings.auto_export_dir);
    if (settings.auto_export_enabled) TRY(prepare_export_folder(folder));
    auto guard = TRY(lock_conn());
    TRY(update_settings_row(guard.conn(), settings, folder));
    return select_settings(guard.conn());
}

// ---- Canvas projects ----

Result<std::vector<CanvasProjectSummary>> WorkspaceStore::list_projects() {
    auto guard = TRY(lock_conn());
    return select_project_summaries(guard.conn());
}

Result<CanvasProjectSnapshot> WorkspaceStore::create_project(std::string_view name) {
    auto guard = TRY(lock_conn());
    auto tx = TRY(db::Transaction::begin(guard.conn(), db::TxMode::Deferred));
    const std::string id = TRY(insert_project(guard.conn(), name));
    auto snapshot = TRY(select_project_snapshot(guard.conn(), id));
    TRY(tx.commit());
    return snapshot;
}

Result<CanvasProjectSummary> WorkspaceStore::rename_project(std::string_view project_id, std::string_view name) {
    auto guard = TRY(lock_conn());
    auto tx = TRY(db::Transaction::begin(guard.conn(), db::TxMode::Deferred));
    auto summary = TRY(rename_project_row(guard.conn(), project_id, name));
    TRY(tx.commit());
    return summary;
}

Result<std::vector<CanvasProjectSummary>> WorkspaceStore::delete_project(std::string_view project_id) {
    auto guard = TRY(lock_conn());
    auto tx = TRY(db::Transaction::begin(guard.conn(), db::TxMode::Deferred));
    TRY(delete_project_row(guard.conn(), project_id));
    // The store always keeps one project.
    TRY(ensure_default_project_row(guard.conn()));
    auto projects = TRY(select_project_summaries(guard.conn()));
    TRY(tx.commit());
    return projects;
}

Result<CanvasProjectSnapshot> WorkspaceStore::load_project(std::string_view project_id) {
    auto guard = TRY(lock_conn());
    return select_project_snapshot(guard.conn(), project_id);
}

Result<void> WorkspaceStore::ensure_default_project() {
    auto guard = TRY(lock_conn());
    return ensure_default_project_row(guard.conn());
}

// ---- Canvas layout ----

Result<void> WorkspaceStore::save_canvas_layout(std::string_view project_id,
                                                const std::optional<CanvasViewport>& viewport,
                                                std::span<const NodePositionPatch> patches) {
    TRY(check_layout_is_finite(viewport, patches));
    auto guard = TRY(lock_conn());
    auto tx = TRY(db::Transaction::begin(guard.conn(), db::TxMode::Deferred));
    TRY(write_canvas_layout(guard.conn(), project_id, viewport, patches));
    return tx.commit();
}

Result<CanvasProjectSnapshot> WorkspaceStore::auto_arrange_project(std::string_view project_id) {
    auto guard = TRY(lock_conn());
    auto tx = TRY(db::Transaction::begin(guard.conn(), db::TxMode::Deferred));
    const auto patches = arrange_canvas(TRY(select_project_snapshot(guard.conn(), project_id)));
    TRY(write_canvas_layout(guard.conn(), project_id, std::nullopt, patches));
    auto arranged = TRY(select_project_snapshot(guard.conn(), project_id));
    TRY(tx.commit());
    return arranged;
}

// ---- Generator cards ----

Result<GeneratorCard> WorkspaceStore::create_generator_card(NewGeneratorCard card) {
    auto guard = TRY(lock_conn());
    return insert_generator_card(guard.conn(), std::move(card));
}

Result<GeneratorCard> WorkspaceStore::update_generator_card(std::string_view card_id, std::string_view workflow_id,
                                                            const GeneratorCardParams& params,
                                                            bool remember_ratios) {
    auto guard = TRY(lock_conn());
    TRY(update_generator_card_row(guard.conn(), card_id, workflow_id, params, remember_ratios));
    return found_or(select_generator_card(guard.conn(), card_id), "生成器卡不存在");
}

Result<GeneratorCard> WorkspaceStore::get_generator_card(std::string_view card_id) {
    auto guard = TRY(lock_conn());
    return found_or(select_generator_card(guard.conn(), card_id), "生成器卡不存在");
}

Result<void> WorkspaceStore::delete_generator_card(std::string_view card_id) {
    auto guard = TRY(lock_conn());
    return delete_generator_card_row(guard.conn(), card_id);
}

Result<std::optional<PersonaPhoto>> WorkspaceStore::get_default_persona() {
    auto guard = TRY(lock_conn());
    return select_default_persona(guard.conn());
}

Result<std::optional<GeneratorCard>> WorkspaceStore::seed_starter_card_once(std::string_view project_id,
                                                                            std::string_view workflow_id,
                                                                            const GeneratorCardParams& params) {
    auto guard = TRY(lock_conn());
    return seed_starter_card(guard.conn(), project_id, workflow_id, params);
}

// ---- Saved portraits ----

Result<std::vector<PersonaPhoto>> WorkspaceStore::list_personas() {
    auto guard = TRY(lock_conn());
    return select_personas(guard.conn());
}

Result<PersonaPhoto> WorkspaceStore::add_persona_from_path(const fs::path& path, std::optional<std::string> label,
                                                           bool make_default) {
    const Bytes bytes = TRY(read_picked_image_file(path));
    return add_persona_image(label_for_picked(path, label), bytes, make_default);
}

Result<PersonaPhoto> WorkspaceStore::add_persona_from_bytes(std::string_view label,
                                                            std::span<const std::uint8_t> bytes,
                                                            bool make_default) {
    return add_persona_image(label, bytes, make_default);
}

// Three steps, so the image is examined and written without the lock: a first look whether the
// library has room, the file, then the row (which counts again).
Result<PersonaPhoto> WorkspaceStore::add_persona_image(std::string_view label, std::span<const std::uint8_t> bytes,
                                                       bool make_default) {
    {
        auto guard = TRY(lock_conn());
        TRY(check_persona_room(guard.conn()));
    }
    const ImageInspection image = TRY(validate_and_inspect_image_bytes(bytes));
    PersonaPhoto photo;
    photo.id = new_id("per_");
    const fs::path file = managed_dir(kPersonasFolder) / (photo.id + "." + image.extension);
    photo.local_file_path = path_to_text(file);
    TRY(write_file_bytes(file, bytes));
    photo.created_at = now_epoch_sec();

    auto inserted = [&]() -> Result<PersonaPhoto> {
        auto guard = TRY(lock_conn());
        return insert_persona_row(guard.conn(), std::move(photo), label, make_default);
    }();
    // A file without a row is never shown nor cleaned up later, so it goes now.
    if (!inserted) remove_file_quietly(file);
    return inserted;
}

Result<std::vector<PersonaPhoto>> WorkspaceStore::delete_persona(std::string_view persona_id) {
    std::optional<DeletedPersona> deleted;
    std::vector<PersonaPhoto> remaining;
    {
        auto guard = TRY(lock_conn());
        deleted = TRY(delete_persona_row(guard.conn(), persona_id));
        remaining = TRY(select_personas(guard.conn()));
    }
    // Removed after the commit and outside the lock; a card that still names the file keeps it.
    if (deleted && !deleted->file_in_use) {
        if (const auto file = path_from_text(deleted->file_path)) remove_file_quietly(*file);
    }
    return remaining;
}

Result<std::vector<PersonaPhoto>> WorkspaceStore::set_default_persona(std::string_view persona_id) {
    auto guard = TRY(lock_conn());
    TRY(make_default_persona(guard.conn(), persona_id));
    return select_personas(guard.conn());
}

}  // namespace lumacrest
