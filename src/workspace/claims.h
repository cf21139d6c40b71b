#pragma once

// Moving failed or interrupted jobs of the ledger into a new attempt, and marking the jobs an
// earlier run left unfinished. Every function expects the connection lock held by the caller and
// runs in a transaction of its own. A claim raises the attempt of job and card together, which
// shuts out every write still under way for the old attempt.

#include "error/result.h"
#include "workspace/database.h"
#include "workspace/records/ledger_records.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumacrest {

inline constexpr std::string_view kInterruptedMessage =
    "上次提交任务完成前软件已关闭（未扣积分），点击「重试此尺寸」即可继续";
inline constexpr std::string_view kNetworkRetryableAtStartMessage =
    "云端任务已创建，重启后等待恢复查询结果（不重复扣积分）";

// The user's retry of one failed result card. It polls the task again, which costs nothing, when
// the job holds one and the card failed on the studio's side; anything the service said about the
// task, or the image gate about its bytes, is tried anew.
Result<RetryClaim> claim_retry(const db::Connection& conn, std::string_view result_card_id);
// Every failed job whose task exists and stopped on the network, optionally only those whose card
// is gone; all of them or none.
Result<std::vector<ClaimedJob>> claim_network_retryable_jobs(const db::Connection& conn, bool only_orphans);
// Marks unfinished jobs and cards failed, by whether a task exists; attempts stay.
Result<void> mark_unfinished_jobs_failed(const db::Connection& conn);

}  // namespace lumacrest
