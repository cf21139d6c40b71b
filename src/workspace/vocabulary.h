#pragma once

#include <string_view>

namespace lumacrest {

// Texts of the studio's own vocabulary that more than one place depends on. Each has one name,
// so a change cannot leave a second spelling behind.

inline constexpr std::string_view kDefaultAspectRatio = "3:4";

// The two built-in workflows: re-creating a reference cover, and re-titling with a new background.
inline constexpr std::string_view kRecreateWorkflowId = "viral_cover_recreate_v1";
inline constexpr std::string_view kRetitleWorkflowId = "cover_retitle_rebg_v1";

inline constexpr std::string_view kDefaultModelId = "gpt-image-2-6/sunburst-image-to-image";
inline constexpr std::string_view kDefaultQualityTier = "2K";

// The project every store keeps when it would otherwise have none, and the name of one made blank.
inline constexpr std::string_view kDefaultProjectName = "默认爆款封面画布";
inline constexpr std::string_view kUnnamedProjectName = "未命名封面画布";

// The template group that always exists: built-in templates are seeded into it, and templates
// whose group goes or is unknown land in it.
inline constexpr std::string_view kDefaultTemplateGroupId = "grp_default";
inline constexpr std::string_view kDefaultTemplateGroupName = "默认分组";

// The subject effect of a template or card that names none.
inline constexpr std::string_view kKeepOriginalPopFx = "keep_original";

// Node kinds of the canvas.
inline constexpr std::string_view kGeneratorNodeKind = "generator";
inline constexpr std::string_view kResultNodeKind = "result";
inline constexpr std::string_view kImageNodeKind = "image";

// States of a generation job and of the result card that shows it.
inline constexpr std::string_view kStatusQueued = "queued";
inline constexpr std::string_view kStatusUploading = "uploading";
inline constexpr std::string_view kStatusGenerating = "generating";
inline constexpr std::string_view kStatusSucceeded = "succeeded";
inline constexpr std::string_view kStatusFailed = "failed";

// Failure codes of a job that stopped on the studio's side: before its task existed, and after
// (continuing that task costs nothing).
inline constexpr std::string_view kInterruptedCode = "INTERRUPTED";
inline constexpr std::string_view kNetworkRetryableCode = "NETWORK_RETRYABLE";

}  // namespace lumacrest
