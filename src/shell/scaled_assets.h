#pragma once

// The smaller copies of local images the asset scheme answers with: made by a few worker threads,
// so that decoding a large cover never holds up the window, and kept in a bounded cache. Answers
// always come on the window's thread.

#include "shell/scaled_asset_cache.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace lumacrest {

// Hands a task to the window's thread from any thread.
using RunOnMain = std::function<void(std::function<void()>)>;

// The copy of one file at one size, made on the calling thread: none when the file cannot be
// read; the file itself when it is no larger than asked or cannot be decoded here (the web view
// then makes of it what it did before there were copies).
std::optional<ScaledAsset> make_scaled_asset(const ScaledAssetKey& key);

class ScaledAssets {
public:
    using Answer = std::function<void(const std::optional<ScaledAsset>&)>;

    ScaledAssets(RunOnMain run_on_main, std::size_t cache_bytes, int workers);
    ScaledAssets(const ScaledAssets&) = delete;
    ScaledAssets& operator=(const ScaledAssets&) = delete;
    // Waits for the copies being made; the queued ones are dropped unanswered.
    ~ScaledAssets();

    // Called on the window's thread. A cached copy is answered before this returns; otherwise a
    // worker makes it and the answer follows through `run_on_main`.
    void request(const ScaledAssetKey& key, Answer answer);

private:
    struct Job {
        ScaledAssetKey key;
        Answer answer;
    };
    void work(std::stop_token stop);

    RunOnMain m_run_on_main;
    // Shared with answers still on their way to the window's thread.
    std::shared_ptr<ScaledAssetCache> m_cache;
    // Jobs pass to the workers behind a lock of our own, so the hand-over is one the sanitizers see.
    std::mutex m_mutex;
    std::condition_variable_any m_queued;
    std::deque<Job> m_jobs;
    // Last, so the workers are stopped and joined before the queue they take from goes.
    std::vector<std::jthread> m_workers;
};

}  // namespace lumacrest
