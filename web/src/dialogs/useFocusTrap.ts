// Keeps the keyboard inside one modal layer. The layer's element is rendered only while the layer
// is open: mounting it moves the focus in, unmounting it gives the focus back to where it was.
// While the layer is the topmost one (`holding`), Tab and Shift+Tab cycle through its controls and
// a focus that lands outside it is brought back; a layer covered by another leaves the keyboard to
// that one.

import { useEffect, useRef, type RefObject } from "react";

const TABBABLE_SELECTOR = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type='hidden'])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[tabindex]",
].join(", ");

// The controls Tab reaches inside `container`, in document order.
export function tabbableElements(container: HTMLElement): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(TABBABLE_SELECTOR)).filter(
    (element) => element.tabIndex >= 0 && element.closest("[inert]") === null,
  );
}

export interface FocusTrapOptions {
  // Takes the focus when the layer opens or comes back on top; the container itself otherwise.
  initialFocus?: RefObject<HTMLElement | null>;
}

function moveFocus(element: HTMLElement | null | undefined): void {
  element?.focus({ preventScroll: true });
}

export function useFocusTrap(
  containerRef: RefObject<HTMLElement | null>,
  holding: boolean,
  options: FocusTrapOptions = {},
): void {
  const { initialFocus } = options;
  const focusBefore = useRef<HTMLElement | null>(null);

  useEffect(() => {
    const active = document.activeElement;
    focusBefore.current = active instanceof HTMLElement && active !== document.body ? active : null;
    const container = containerRef.current;
    return () => {
      const previous = focusBefore.current;
      // Only a focus that is still the layer's own goes back; one the user moved on stays.
      const focusIsOurs = container?.contains(document.activeElement) || document.activeElement === document.body;
      if (previous?.isConnected && focusIsOurs) moveFocus(previous);
    };
  }, [containerRef]);

  useEffect(() => {
    const container = containerRef.current;
    if (!holding || !container) return;
    const focusStart = () => moveFocus(initialFocus?.current ?? container);
    if (!container.contains(document.activeElement)) focusStart();

    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Tab" || event.defaultPrevented) return;
      const items = tabbableElements(container);
      const active = document.activeElement;
      if (items.length === 0) {
        event.preventDefault();
        moveFocus(container);
        return;
      }
      const first = items[0];
      const last = items[items.length - 1];
      if (!container.contains(active)) {
        event.preventDefault();
        moveFocus(event.shiftKey ? last : first);
      } else if (event.shiftKey && (active === first || active === container)) {
        event.preventDefault();
        moveFocus(last);
      } else if (!event.shiftKey && active === last) {
        event.preventDefault();
        moveFocus(first);
      }
    };
    const onFocusIn = (event: FocusEvent) => {
      if (event.target instanceof Node && !container.contains(event.target)) focusStart();
    };
    document.addEventListener("keydown", onKeyDown);
    document.addEventListener("focusin", onFocusIn);
    return () => {
      document.removeEventListener("keydown", onKeyDown);
      document.removeEventListener("focusin", onFocusIn);
    };
  }, [containerRef, holding, initialFocus]);
}
