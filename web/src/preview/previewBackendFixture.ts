// A preview backend on Vitest's fake timers and clock, for the preview suites.

import { vi } from "vitest";
import builtinTemplateRows from "../../../resources/builtin/templates.json";
import type { ErrorPayload } from "../api/types";
import { createPreviewBackend } from "./previewBackend";
import type { PreviewBackendApi } from "./previewBackendApi";

// The fake clock's start, in milliseconds, and the record time stamp it gives.
export const START_MILLIS = 1_765_432_100_987;
export const START_SECONDS = 1_765_432_100;
// The random source always answers 0.5, which picks "i" of 0-9a-z.
export const RANDOM_CHAR = "i";

export const BUILTIN_TEMPLATE_ROWS = builtinTemplateRows;

// Installs the fake timers; the suite restores real ones with vi.useRealTimers().
export function startPreview(options: { seedTemplates?: boolean } = {}): PreviewBackendApi {
  vi.useFakeTimers({ now: START_MILLIS });
  const backend = createPreviewBackend({ random: () => 0.5 });
  if (options.seedTemplates ?? true) backend.seedBuiltinTemplatesIfEmpty(structuredClone(BUILTIN_TEMPLATE_ROWS));
  return backend;
}

export async function startPreviewWithKey(): Promise<PreviewBackendApi> {
  const backend = startPreview();
  await backend.saveKieKey("sk-preview-key");
  return backend;
}

// The refusal a call rejects with; fails the test when the call succeeds.
export async function refusalOf(call: Promise<unknown>): Promise<ErrorPayload> {
  try {
    await call;
  } catch (refusal) {
    return refusal as ErrorPayload;
  }
  throw new Error("the call was expected to be refused");
}
