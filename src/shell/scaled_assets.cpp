/*
 * Makes smaller image copies on worker threads and answers through a cache. A cached copy is
 * answered at once; otherwise a job is queued, a worker reads and scales the file, and the result
 * goes to the main thread, which stores it and answers. The cache has no lock, so requests must
 * come from that same thread.
 */
#include "shell/scaled_assets.h"

#include "delivery/scaled_image.h"

namespace lumacrest {

std::optional<ScaledAsset> make_scaled_asset(const ScaledAssetKey& key) {
    const auto bytes = read_file_bytes(key.path);
    if (!bytes) return std::nullopt;
    const std::string extension = key.path.extension().string();
    // The scaler gets the extension without its dot, "png" for ".png"; an empty one is passed as
    // it is, since substr(1) would throw.
    auto scaled = scale_image_down(*bytes, extension.empty() ? extension : extension.substr(1), key.long_side);
    // A failed scaling and one that yields no copy end alike: the file itself is served.
    if (!scaled || !*scaled) return ScaledAsset{.whole_file = true, .bytes = {}};
    return ScaledAsset{.whole_file = false, .bytes = std::move((*scaled)->webp)};
}

ScaledAssets::ScaledAssets(RunOnMain run_on_main, std::size_t cache_bytes, int workers)
    : m_run_on_main(std::move(run_on_main)), m_cache(std::make_shared<ScaledAssetCache>(cache_bytes)) {
    // Threads start in the constructor's body, when the members they use already exist.
    for (int i = 0; i < workers; ++i) m_workers.emplace_back([this](std::stop_token stop) { work(stop); });
}

ScaledAssets::~ScaledAssets() {
    // All workers are told to stop before the first is joined, so they wind down together.
    // Clearing joins them while the mutex and queue still exist.
    for (auto& worker : m_workers) worker.request_stop();
    m_workers.clear();
}

void ScaledAssets::request(const ScaledAssetKey& key, Answer answer) {
    if (const ScaledAsset* cached = m_cache->find(key)) {
        answer(*cached);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(Job{key, std::move(answer)});
    }
    m_queued.notify_one();
}

void ScaledAssets::work(std::stop_token stop) {
    for (;;) {
        std::optional<Job> job;
        {
            std::unique_lock lock(m_mutex);
            // After a stop request the wait still returns true while jobs remain, so the queue is
            // emptied before the threads end.
            if (!m_queued.wait(lock, stop, [this] { return !m_jobs.empty(); })) return;
            job.emplace(std::move(m_jobs.front()));
            m_jobs.pop_front();
        }
        // An exception must not end the thread, and with it the process; the request is still
        // answered (as not found), on the window's thread like every answer.
        auto made = std::make_shared<std::optional<ScaledAsset>>();
        try {
            *made = make_scaled_asset(job->key);
        } catch (...) {
            made->reset();
        }
        auto done = std::make_shared<Job>(std::move(*job));
        // The closure holds the cache and the job by shared pointer instead of this object, so it
        // can still run after the destructor has finished.
        m_run_on_main([cache = m_cache, made, done] {
            // The cache gets a copy, leaving the result whole for the answer. Two requests for one
            // key may both be made; the second insert replaces the first.
            if (*made) cache->insert(done->key, **made);
            done->answer(*made);
        });
    }
}

}  // namespace lumacrest
