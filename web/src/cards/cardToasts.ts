// A card's own client calls (pick, paste, copy, save, drag out) end their failures as error toasts
// with the normalised message, as the store's actions do: never silently.

import { normalizeError } from "../api/errors";
import type { StudioStore } from "../store/createStudioStore";

export function toastFailure(store: StudioStore, error: unknown): void {
  store.getState().pushToast("error", normalizeError(error).message);
}
