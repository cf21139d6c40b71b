// What a key press means to the canvas. Shortcuts stand aside while a dialog is open, while an
// input method is composing and while the user types in a field; Space held for panning never
// reaches a focused button, which would otherwise be pressed by it.

export interface CanvasKeyEvent {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  isComposing?: boolean;
  // A held key's repeats route like its first press.
  repeat?: boolean;
  target: EventTarget | null;
}

export interface CanvasKeyState {
  dialogOpen: boolean;
  selectedCount: number;
  maximized: boolean;
}

export type CanvasKeyActionType =
  | "none"
  | "spaceDown"
  | "spaceUp"
  | "selectAll"
  | "requestDelete"
  | "clearSelection"
  | "restoreCanvas";

export interface CanvasKeyAction {
  type: CanvasKeyActionType;
  // Whether the handler must prevent the event's default action.
  preventDefault: boolean;
}

const NONE: CanvasKeyAction = { type: "none", preventDefault: false };
const act = (type: CanvasKeyActionType): CanvasKeyAction => ({ type, preventDefault: true });

const TYPING_CONTAINERS = 'input, textarea, select, [contenteditable="true"]';
const EDITABLE_VALUES: ReadonlySet<string> = new Set(["", "true", "plaintext-only"]);

function isElement(target: EventTarget | null): target is Element {
  return target !== null && typeof (target as Element).closest === "function";
}

export function isTypingTarget(target: EventTarget | null): boolean {
  if (!isElement(target)) return false;
  if ((target as HTMLElement).isContentEditable === true) return true;
  const ownEditable = target.getAttribute("contenteditable");
  if (ownEditable !== null && EDITABLE_VALUES.has(ownEditable.toLowerCase())) return true;
  return target.closest(TYPING_CONTAINERS) !== null;
}

const isSpace = (event: Pick<CanvasKeyEvent, "code">) => event.code === "Space";

export function routeCanvasKeyDown(event: CanvasKeyEvent, state: CanvasKeyState): CanvasKeyAction {
  if (event.isComposing || state.dialogOpen || isTypingTarget(event.target)) return NONE;
  if (isSpace(event)) return act("spaceDown");
  if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "a") return act("selectAll");
  if (event.key === "Delete" || event.key === "Backspace") {
    return state.selectedCount > 0 ? act("requestDelete") : NONE;
  }
  if (event.key === "Escape") {
    if (state.selectedCount > 0 && !state.maximized) return act("clearSelection");
    if (state.maximized) return act("restoreCanvas");
  }
  return NONE;
}

// Letting go of Space always ends panning, wherever the focus is; so does the window losing focus.
export function routeCanvasKeyUp(event: Pick<CanvasKeyEvent, "code">): CanvasKeyAction {
  return isSpace(event) ? { type: "spaceUp", preventDefault: false } : NONE;
}
