#pragma once

#include "error/result.h"
#include "workspace/data_root_layout.h"
#include "workspace/data_root_lock.h"
#include "workspace/database.h"
#include "workspace/generator_cards.h"
#include "workspace/ledger.h"
#include "workspace/portraits.h"
#include "workspace/records/app_settings.h"
#include "workspace/records/canvas_records.h"
#include "workspace/records/generator_card_params.h"
#include "workspace/records/ledger_records.h"
#include "workspace/records/library_records.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lumacrest {

// The one persistence object: the data root, its managed folders and the single SQLite
// connection behind one lock. Each public method takes the lock once and hands the connection to
// the functions of its domain (projects.h, generator_cards.h, …); no public method calls another,
// so the lock is never taken twice on one thread. Files are written and removed outside the lock.
class WorkspaceStore {
public:
    static Result<std::shared_ptr<WorkspaceStore>> open(const std::filesystem::path& data_root);

    WorkspaceStore(const WorkspaceStore&) = delete;
    WorkspaceStore& operator=(const WorkspaceStore&) = delete;

    // Holds the connection lock. An exception that unwinds through a guard poisons the store.
    class ConnGuard {
    public:
        ConnGuard(ConnGuard&& other) noexcept = default;
        ~ConnGuard();
        const db::Connection& conn() const { return m_store->m_conn; }

    private:
        friend class WorkspaceStore;
        explicit ConnGuard(WorkspaceStore& store);
        std::unique_lock<std::mutex> m_lock;
        WorkspaceStore* m_store;
        int m_uncaught;
    };

    // Builds with lock checks (debug builds) stop at once when the thread that holds the lock asks
    // for it again, which would otherwise deadlock.
    Result<ConnGuard> lock_conn();

    const std::filesystem::path& data_root() const { return m_data_root; }
    std::filesystem::path managed_dir(std::string_view folder) const { return m_data_root / folder; }

    // Settings.
    Result<AppSettings> get_settings();
    Result<AppSettings> save_settings(const AppSettings& settings);

    // Canvas projects.
    Result<std::vector<CanvasProjectSummary>> list_projects();
    Result<CanvasProjectSnapshot> create_project(std::string_view name);
    Result<CanvasProjectSummary> rename_project(std::string_view project_id, std::string_view name);
    Result<std::vector<CanvasProjectSummary>> delete_project(std::string_view project_id);
    Result<CanvasProjectSnapshot> load_project(std::string_view project_id);
    Result<void> ensure_default_project();

    // Canvas layout.
    Result<void> save_canvas_layout(std::string_view project_id, const std::optional<CanvasViewport>& viewport,
                                    std::span<const NodePositionPatch> patches);
    Result<CanvasProjectSnapshot> auto_arrange_project(std::string_view project_id);

    // Generator cards.
    Result<GeneratorCard> create_generator_card(NewGeneratorCard card);
    Result<GeneratorCard> update_generator_card(std::string_view card_id, std::string_view workflow_id,
                                                const GeneratorCardParams& params, bool remember_ratios);
    Result<GeneratorCard> get_generator_card(std::string_view card_id);
    Result<void> delete_generator_card(std::string_view card_id);
    Result<std::optional<PersonaPhoto>> get_default_persona();
    Result<std::optional<GeneratorCard>> seed_starter_card_once(std::string_view project_id,
                                                                std::string_view workflow_id,
                                                                const GeneratorCardParams& params);

    // Saved portraits.
    Result<std::vector<PersonaPhoto>> list_personas();
    Result<PersonaPhoto> add_persona_from_path(const std::filesystem::path& path, std::optional<std::string> label,
                                               bool make_default);
    Result<PersonaPhoto> add_persona_from_bytes(std::string_view label, std::span<const std::uint8_t> bytes,
                                                bool make_default);
    Result<std::vector<PersonaPhoto>> delete_persona(std::string_view persona_id);
    Result<std::vector<PersonaPhoto>> set_default_persona(std::string_view persona_id);

    // Generation ledger: batches, jobs, result cards.
    Result<AppendedBatch> append_generation_batch(const NewGenerationBatch& batch);
    Result<std::optional<GenerationJobRecord>> get_job_record(std::string_view job_id);
    // The three outcome writes name the attempt they belong to; for an attempt that is no longer
    // the job's they change nothing and answer none.
    Result<std::optional<ResultCard>> record_job_progress(std::string_view job_id, std::int64_t attempt_seq,
                                                          std::string_view status,
                                                          const std::optional<std::string>& task_id);
    Result<std::optional<RecordedSuccess>> record_job_succeeded(std::string_view job_id, std::int64_t attempt_seq,
                                                                std::string_view local_file_path,
                                                                const std::optional<std::string>& export_warning);
    Result<std::optional<ResultCard>> record_job_failed(std::string_view job_id, std::int64_t attempt_seq,
                                                        std::string_view error_code, std::string_view error_message);
    Result<ResultCard> get_result_card(std::string_view result_card_id);
    Result<void> delete_result_card(std::string_view result_card_id);

    // Retry and resume claims, start-up reconciliation.
    Result<RetryClaim> claim_retry_attempt(std::string_view result_card_id);
    Result<std::vector<ClaimedJob>> claim_recoverable_network_jobs(bool only_orphans);
    Result<void> reconcile_startup_jobs();

    // Reference-upload cache.
    Result<std::optional<std::string>> get_cached_upload_url(std::string_view cache_key, std::int64_t now);
    Result<void> put_cached_upload_url(std::string_view cache_key, std::string_view download_url,
                                       std::int64_t expires_at);
    Result<void> invalidate_cached_upload_url_if_matches(std::string_view cache_key, std::string_view download_url);

    // Card derivation.
    // A new generator card beside its source, with the source's id as `source_result_card_id`.
    Result<GeneratorCard> promote_result_to_generator(std::string_view result_card_id);
    Result<GeneratorCard> promote_image_card_to_generator(std::string_view image_card_id);

    // Template library.
    // Every change answers the whole library. Deletions remove the freed custom image files after
    // the commit, outside the lock, and keep any file a generator card or an open job still names.
    // The `_conn` reads run under a hold the caller already has.
    static Result<TemplateLibrarySnapshot> query_template_library_conn(const ConnGuard& guard);
    Result<TemplateLibrarySnapshot> load_template_library();
    Result<TemplateLibrarySnapshot> create_template_group(std::string_view name);
    Result<TemplateLibrarySnapshot> rename_template_group(std::string_view group_id, std::string_view name);
    Result<TemplateLibrarySnapshot> delete_template_group(std::string_view group_id, bool delete_templates);
    Result<TemplateLibrarySnapshot> move_template_item(std::string_view template_id, std::string_view target_group_id);
    Result<TemplateLibrarySnapshot> rename_template_item(std::string_view template_id, std::string_view title);
    Result<TemplateLibrarySnapshot> delete_template_item(std::string_view template_id);
    // Into the given group, or the default group when no group has that id.
    Result<CoverTemplateRecord> add_custom_template_from_bytes(std::string_view group_id, std::string_view title,
                                                               std::span<const std::uint8_t> bytes);
    // Whether a generator card names the file as its reference, background or logo, or a job that
    // may still upload its inputs (queued, uploading, or failed with its result card still there
    // to retry from) names it as any of those or as its portrait. Under the caller's hold.
    static Result<bool> is_asset_referenced_by_any_card(const ConnGuard& guard, std::string_view path);

    // Product logos.
    // Every change answers all logos. A replaced or deleted image is removed after the commit,
    // outside the lock, unless it is a built-in one or something still names it.
    static Result<std::vector<ProductLogoRecord>> query_product_logos_conn(const ConnGuard& guard);
    Result<std::vector<ProductLogoRecord>> list_product_logos();
    Result<std::vector<ProductLogoRecord>> add_product_logo_from_bytes(std::string_view name,
                                                                       const std::vector<std::string>& keywords,
                                                                       std::span<const std::uint8_t> bytes);
    // With `image`, the logo's picture is replaced by those bytes.
    Result<std::vector<ProductLogoRecord>> update_product_logo(
        std::string_view logo_id, std::string_view name, const std::vector<std::string>& keywords,
        std::optional<std::span<const std::uint8_t>> image = std::nullopt);
    Result<std::vector<ProductLogoRecord>> delete_product_logo(std::string_view logo_id);
    static std::vector<std::string> normalize_logo_keywords(std::string_view name,
                                                            const std::vector<std::string>& keywords);

    // Built-in library seeding.
    // Both run while the store opens, templates first. A forced run (after an upgrade from an
    // older schema) also removes the retired built-in templates and refreshes the built-in logos.
    Result<void> seed_default_templates_if_needed(bool force);
    Result<void> seed_default_logos_if_needed(bool force);

    // Canvas image cards and ad-hoc imports.
    Result<CanvasImageCard> create_canvas_image_card_from_bytes(std::string_view project_id, std::string_view title,
                                                                std::optional<double> pos_x,
                                                                std::optional<double> pos_y,
                                                                std::span<const std::uint8_t> bytes);
    Result<CanvasImageCard> get_canvas_image_card(std::string_view image_card_id);
    Result<void> delete_canvas_image_card(std::string_view image_card_id);
    // Stores a copy in the uploads folder without any card; answers its absolute path.
    Result<std::string> import_ad_hoc_image(std::span<const std::uint8_t> bytes);

    // History gallery.
    Result<std::vector<HistoryCover>> list_history_covers(std::optional<std::string_view> aspect_ratio,
                                                          std::optional<std::string_view> project_id,
                                                          std::optional<std::string_view> search_query);
    // Removes the cover's file, then the cover; answers the ids of the result cards that lost it.
    Result<std::vector<std::string>> delete_history_cover(std::string_view history_id);

    // The guard in front of every file read on the page's behalf: answers the canonical path of a
    // built-in file or of a file inside a managed folder.
    Result<std::filesystem::path> verify_managed_asset_path(std::string_view path_text,
                                                            const std::filesystem::path& builtin_root) const;

private:
    WorkspaceStore(std::filesystem::path data_root, DataRootLock lock, db::Connection conn);
    Result<PersonaPhoto> add_persona_image(std::string_view label, std::span<const std::uint8_t> bytes,
                                           bool make_default);

    std::filesystem::path m_data_root;
    DataRootLock m_root_lock;
    std::mutex m_mutex;
    std::atomic<bool> m_poisoned{false};
    // The thread that holds the lock, for the lock checks.
    std::atomic<std::thread::id> m_owner{};
    db::Connection m_conn;
};

}  // namespace lumacrest
