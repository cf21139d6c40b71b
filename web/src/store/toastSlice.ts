import type { StoreContext } from "./storeContext";
import type { ToastKind } from "./studioState";

export const TOAST_LIFETIME_MS = 4500;
export const MAX_VISIBLE_TOASTS = 4;

export interface ToastActions {
  pushToast(kind: ToastKind, text: string): void;
  dismissToast(id: string): void;
}

const ID_ALPHABET = "0123456789abcdefghijklmnopqrstuvwxyz";

function newToastId(): string {
  let suffix = "";
  for (let i = 0; i < 4; i++) suffix += ID_ALPHABET[Math.floor(Math.random() * ID_ALPHABET.length)];
  return `${Date.now()}_${suffix}`;
}

export function createToastSlice({ set, get }: StoreContext): ToastActions {
  return {
    pushToast(kind, text) {
      const toast = { id: newToastId(), kind, text };
      set((state) => ({ toasts: [...state.toasts.slice(-(MAX_VISIBLE_TOASTS - 1)), toast] }));
      setTimeout(() => get().dismissToast(toast.id), TOAST_LIFETIME_MS);
    },
    dismissToast(id) {
      set((state) => {
        if (!state.toasts.some((toast) => toast.id === id)) return state;
        return { toasts: state.toasts.filter((toast) => toast.id !== id) };
      });
    },
  };
}
