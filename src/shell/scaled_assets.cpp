#include "shell/scaled_assets.h"

#include "delivery/scaled_image.h"

namespace lumacrest {

std::optional<ScaledAsset> make_scaled_asset(const ScaledAssetKey& key) {
    const auto bytes = read_file_bytes(key.path);
    if (!bytes) return std::nullopt;
    const std::string extension = key.path.extension().string();
    auto scaled = scale_image_down(*bytes, extension.empty() ? extension : extension.substr(1), key.long_side);
    if (!scaled || !*scaled) return ScaledAsset{.whole_file = true, .bytes = {}};
    return ScaledAsset{.whole_file = false, .bytes = std::move((*scaled)->webp)};
}

struct ScaledAssets::Job {
    ScaledAssetKey key;
    Answer answer;
};

ScaledAssets::ScaledAssets(RunOnMain run_on_main, std::size_t cache_bytes, int workers)
    : m_run_on_main(std::move(run_on_main)), m_cache(std::make_shared<ScaledAssetCache>(cache_bytes)) {
    m_workers = g_thread_pool_new_full(run_job, this, drop_job, workers, FALSE, nullptr);
}

ScaledAssets::~ScaledAssets() { g_thread_pool_free(m_workers, TRUE, TRUE); }

void ScaledAssets::request(const ScaledAssetKey& key, Answer answer) {
    if (const ScaledAsset* cached = m_cache->find(key)) {
        answer(*cached);
        return;
    }
    g_thread_pool_push(m_workers, new Job{key, std::move(answer)}, nullptr);
}

void ScaledAssets::run_job(gpointer job_data, gpointer self_data) {
    std::unique_ptr<Job> job(static_cast<Job*>(job_data));
    auto& self = *static_cast<ScaledAssets*>(self_data);
    // Nothing may unwind into the pool's C frames.
    try {
        auto made = std::make_shared<std::optional<ScaledAsset>>(make_scaled_asset(job->key));
        auto shared_job = std::shared_ptr<Job>(std::move(job));
        self.m_run_on_main([cache = self.m_cache, made, shared_job] {
            if (*made) cache->insert(shared_job->key, **made);
            shared_job->answer(*made);
        });
    } catch (...) {}
}

void ScaledAssets::drop_job(gpointer job) { delete static_cast<Job*>(job); }

}  // namespace lumacrest
