import type { ErrorPayload } from "./types";

export const kUnknownErrorCode = "UNKNOWN_ERROR";
export const kUnknownErrorMessage = "操作发生未知异常";

const kUnknownError: ErrorPayload = { code: kUnknownErrorCode, message: kUnknownErrorMessage };

// Turns whatever a call failed with into {code, message}: the backend's ErrorPayload and the
// preview backend's refusals keep their pair, the shell's plain-text refusals and thrown errors
// become UNKNOWN_ERROR with their text. It never throws, whatever it is handed (throwing getters,
// proxies, revoked proxies, symbols).
export function normalizeError(value: unknown): ErrorPayload {
  try {
    return normalized(value);
  } catch {
    return { ...kUnknownError };
  }
}

function normalized(value: unknown): ErrorPayload {
  const pair = codeAndMessage(value);
  if (pair) return pair;
  if (typeof value === "string") return fromText(value);
  if (value instanceof Error) {
    const message: unknown = value.message;
    if (typeof message === "string") return { code: kUnknownErrorCode, message };
  }
  return { ...kUnknownError };
}

// A throwing member counts as no pair, so an error object behind it still gives its message.
function codeAndMessage(value: unknown): ErrorPayload | null {
  if (typeof value !== "object" || value === null) return null;
  try {
    const { code, message } = value as { code?: unknown; message?: unknown };
    return typeof code === "string" && typeof message === "string" ? { code, message } : null;
  } catch {
    return null;
  }
}

function fromText(text: string): ErrorPayload {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { code: kUnknownErrorCode, message: text };
  }
  if (parsed === null) return { code: kUnknownErrorCode, message: text };
  return codeAndMessage(parsed) ?? { ...kUnknownError };
}
