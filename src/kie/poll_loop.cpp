/*
 * Polls a remote image task until it succeeds, fails or uses up its polls, then downloads the
 * picture, writes it to the covers folder and records the outcome on the job. The orchestrator's
 * entry point registers the poll and hands over to a PollRoutine, whose run passes a finished task
 * to download_and_save and from there through auto_export to record_success. Failures end in
 * PollRoutine::fail, while a sleep that returns false ends the routine with nothing recorded. The
 * attempt number travels with the job's store writes, which ties them to this run rather than to a
 * later claim.
 */
#include "delivery/export_naming.h"
#include "delivery/image_gate.h"
#include "kie/auto_export.h"
#include "kie/generation_orchestrator.h"
#include "util/clock.h"
#include "util/ids.h"
#include "util/text.h"
#include "workspace/data_root_layout.h"

#include <variant>

namespace lumacrest {

namespace {

constexpr std::string_view kRetryableCode = "NETWORK_RETRYABLE";
// Four failed queries in a row are tolerated and the fifth ends the polling.
constexpr std::size_t kRetryableQueriesAllowed = 4;
// Total tries, the first one included.
constexpr int kDownloadAttempts = 3;
constexpr std::string_view kDefaultExportTitle = "Lumacrest封面";
constexpr std::string_view kDefaultExportRatio = "cover";

std::string polling_interrupted(std::string_view message) {
    return "网络波动导致轮询中断（" + std::string(message) + "）；点击「重试此尺寸」将继续查询原任务，不会重复扣积分";
}
constexpr std::string_view kPollingTimedOut = "生图等待超时；点击「重试此尺寸」可继续查询该任务结果（不重复扣积分）";
std::string download_timed_out(std::string_view message) {
    return "图片已在云端生成完毕，但下载至本机超时（" + std::string(message) +
           "）；点击「重试此尺寸」将直接免费重新下载，不扣积分";
}
std::string cover_not_written(std::string_view system_text) {
    return "写入本地封面文件失败：" + std::string(system_text);
}
std::string export_failed(std::string_view system_text) {
    return "原图已存入软件历史库，但同步至自动导出目录失败：" + std::string(system_text);
}

// One poll routine of one job attempt: from the first query to the stored outcome.
class PollRoutine {
public:
    PollRoutine(GenerationOrchestrator& engine, std::string job_id, std::string task_id, std::string api_key,
                std::int64_t attempt, bool task_id_stored)
        : m_engine(engine),
          m_job_id(std::move(job_id)),
          m_task_id(std::move(task_id)),
          m_api_key(std::move(api_key)),
          m_attempt(attempt),
          m_task_id_stored(task_id_stored) {}

    void run();

private:
    // Whether the routine goes on: false when the engine is shutting down.
    bool sleep(std::size_t intervals) { return m_engine.runtime().sleep_for(m_engine.poll_interval() * intervals); }
    void download_and_save(const std::string& result_url, const AppSettings& settings, const NetworkSettings& network);
    std::optional<std::string> auto_export(const AppSettings& settings, std::string_view extension,
                                           const ImageBytes& bytes);
    void record_success(const std::string& local_path, const std::optional<std::string>& export_warning);

    // Only records the failure and does not stop the routine, so callers return right after it.
    void fail(std::string_view code, std::string_view message) {
        record_task_id();
        m_engine.fail_job(m_job_id, m_attempt, code, message);
    }
    void fail(const StudioError& error) { fail(error.wire_code(), error.to_string()); }
    // A task id that could not be stored when the task was created goes in with the outcome, so
    // the job is never taken for one without a paid task.
    void record_task_id() {
        if (m_task_id_stored) return;
        // The flag turns true only when the store accepted the write, so a failed write is tried
        // again if record_success later falls back to fail.
        m_task_id_stored =
            m_engine.store().record_job_progress(m_job_id, m_attempt, "generating", m_task_id).has_value();
    }

    GenerationOrchestrator& m_engine;
    const std::string m_job_id;
    const std::string m_task_id;
    const std::string m_api_key;
    // Handed to the store with each write; auto_export also compares it with the job's attempt_seq
    // to notice a newer claim.
    const std::int64_t m_attempt;
    bool m_task_id_stored;
};

// Failed queries use up rounds just as Running answers do, so max_poll_attempts bounds the number
// of queries, while the time taken also depends on the extra waits after failures.
void PollRoutine::run() {
    std::size_t consecutive_errors = 0;
    for (std::size_t polls = 0; polls < m_engine.max_poll_attempts(); ++polls) {
        if (!sleep(1)) return;
        // Read anew each round, so changed network settings apply from the next query on. The
        // snapshot of the round that finds the task finished also governs the download and the
        // export.
        const auto settings = m_engine.store().get_settings();
        if (!settings) return fail(settings.error());
        const NetworkSettings network = network_settings_of(*settings);

        auto polled = m_engine.gateway().query_task(m_api_key, m_task_id, network);
        if (polled) {
            if (std::holds_alternative<TaskPoll::Running>(polled->state)) {
                // Only failures in a row count: three failures, one Running answer and three more
                // failures do not end the polling.
                consecutive_errors = 0;
                continue;
            }
            if (const auto* failed = std::get_if<TaskPoll::Failed>(&polled->state))
                return fail(failed->code, failed->message);
            return download_and_save(std::get<TaskPoll::Succeeded>(polled->state).result_url, *settings, network);
        }
        // A fatal query error ends the job at once, whatever the failure count.
        if (const auto* fatal = std::get_if<QueryTaskError::Fatal>(&polled.error().failure)) return fail(fatal->error);
        const auto& retryable = std::get<QueryTaskError::Retryable>(polled.error().failure);
        // The first failure waits one interval below plus the one at the top of the loop, two in
        // all; the fourth waits 4 + 1 = 5. The fifth makes the count 5 > 4 and fails without a
        // further wait.
        if (++consecutive_errors > kRetryableQueriesAllowed)
            return fail(kRetryableCode, polling_interrupted(retryable.message));
        // A struggling network is asked less often, one interval more per failure in a row.
        if (!sleep(consecutive_errors)) return;
    }
    // Reached when the polls are used up without a final answer; it carries the same code as an
    // interrupted polling, and only the message differs.
    fail(kRetryableCode, kPollingTimedOut);
}

// Runs in a fixed order: download, inspect, write the cover, export, record. A failure in any step
// but the export fails the job.
void PollRoutine::download_and_save(const std::string& result_url, const AppSettings& settings,
                                    const NetworkSettings& network) {
    std::string last_error;
    std::optional<ImageBytes> bytes;
    for (int n = 1; n <= kDownloadAttempts; ++n) {
        auto downloaded = m_engine.gateway().download_result_bytes(result_url, network);
        if (downloaded) {
            bytes = std::move(*downloaded);
            break;
        }
        if (const auto* fatal = std::get_if<QueryTaskError::Fatal>(&downloaded.error().failure))
            return fail(fatal->error);
        last_error = std::get<QueryTaskError::Retryable>(downloaded.error().failure).message;
        // The wait grows with the try number: one interval after the first failure, two after the
        // second.
        if (!sleep(static_cast<std::size_t>(n))) return;
    }
    if (!bytes) return fail(kRetryableCode, download_timed_out(last_error));

    // Inspected before anything is written, so bytes that do not pass never reach the covers
    // folder. The file extension comes from this inspection, not from the URL.
    const auto inspected = validate_and_inspect_image_bytes(*bytes);
    if (!inspected) return fail("VALIDATION_ERROR", inspected.error().to_string());

    const auto cover =
        m_engine.store().managed_dir(kCoversFolder) / ("cover_" + new_id("") + "." + inspected->extension);
    if (auto written = write_file_bytes(cover, *bytes); !written)
        return fail("STORAGE_ERROR", cover_not_written(written.error().message()));
    // Runs before the success is recorded, because the warning is stored with it. A failed export
    // leaves the job a success, as the cover is already on disk.
    const auto warning = auto_export(settings, inspected->extension, *bytes);
    record_success(to_valid_utf8(cover.native()), warning);
}

// An empty result means either that the copy was written or that none was due; a text is the
// warning to show.
std::optional<std::string> PollRoutine::auto_export(const AppSettings& settings, std::string_view extension,
                                                    const ImageBytes& bytes) {
    const std::string_view folder = trim_unicode_whitespace(settings.auto_export_dir);
    if (!settings.auto_export_enabled || folder.empty()) return std::nullopt;
    const std::int64_t number = now_epoch_sec();

    std::string title(kDefaultExportTitle);
    std::string ratio(kDefaultExportRatio);
    // If the record is missing or cannot be read, the export still goes ahead under the default
    // title and ratio.
    if (const auto job = m_engine.store().get_job_record(m_job_id); job && *job) {
        // A claim took the job over meanwhile: its copy is not this routine's to write.
        if ((*job)->attempt_seq != m_attempt) return std::nullopt;
        title = (*job)->title_snapshot;
        ratio = (*job)->aspect_ratio;
    }
    const auto folder_path = path_from_text(folder);
    if (!folder_path) return export_failed(folder_path.error().message());
    const std::string file_name = format_export_filename_with_ext(title, ratio, number, extension);
    const auto written = write_unique_auto_export_file(*folder_path, file_name, extension, bytes);
    if (!written) return export_failed(written.error().message());
    return std::nullopt;
}

void PollRoutine::record_success(const std::string& local_path, const std::optional<std::string>& export_warning) {
    record_task_id();
    const auto recorded = m_engine.store().record_job_succeeded(m_job_id, m_attempt, local_path, export_warning);
    // Two layers: an error means the store failed and the job is marked failed, while an empty
    // value inside a good result means the store recorded nothing for this attempt.
    if (!recorded) return fail(recorded.error());
    // No longer this attempt's job: the cover stays on disk without a history entry.
    if (!*recorded) return;
    const RecordedSuccess& success = **recorded;
    // Events go out only after the store has the success. The card is optional, and the history
    // event says whether there was one.
    if (success.card) m_engine.event_sink().on_result_card_updated(*success.card);
    m_engine.event_sink().on_history_cover_added({success.cover, export_warning, success.card.has_value()});
}

// Leaves the in-flight poll set however the routine ends.
class InFlightPoll {
public:
    // Construct only after enter_poll has returned true, since the destructor calls leave_poll
    // unconditionally.
    InFlightPoll(GenerationOrchestrator& engine, std::string_view job_id, std::int64_t attempt)
        : m_engine(engine), m_job_id(job_id), m_attempt(attempt) {}
    ~InFlightPoll() { m_engine.leave_poll(m_job_id, m_attempt); }
    InFlightPoll(const InFlightPoll&) = delete;
    InFlightPoll& operator=(const InFlightPoll&) = delete;

private:
    GenerationOrchestrator& m_engine;
    // An own copy, because the caller's string is moved into the PollRoutine while this object is
    // still alive.
    std::string m_job_id;
    std::int64_t m_attempt;
};

}  // namespace

void GenerationOrchestrator::poll_until_settled(std::string job_id, std::string task_id, std::string api_key,
                                                std::int64_t attempt, bool task_id_stored) {
    // Returns before the guard exists, so a refused entry does not remove a registration it never
    // made.
    if (!enter_poll(job_id, attempt)) return;
    // Must be built before the next line moves job_id away.
    const InFlightPoll in_flight(*this, job_id, attempt);
    PollRoutine(*this, std::move(job_id), std::move(task_id), std::move(api_key), attempt, task_id_stored).run();
}

}  // namespace lumacrest
