// A refusal leaves the preview backend as the backend's own error value {code, message}.

import type { ErrorPayload } from "../api/types";

export function refuse(code: "NOT_FOUND" | "VALIDATION_ERROR" | "API_KEY_MISSING", message: string): never {
  const refusal: ErrorPayload = { code, message };
  throw refusal;
}
