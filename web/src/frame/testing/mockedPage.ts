// The page's store and command client for component suites, put in place of the page's own
// instances with vi.mock in each suite:
//
//   vi.mock("../store/useStudioStore", async () => (await import("../frame/testing/mockedPage")).storeModule());
//   vi.mock("../api/commandClient", async () => (await import("../frame/testing/mockedPage")).clientModule());
//
// freshPage() gives a case a new store on a new fake client (every method failing with
// "unexpected call" until the case answers it), so nothing a store keeps outside its state (the
// start-up run, its subscriptions) leaks from one case into the next.

import type { StudioClient } from "../../api/studioClient";
import type { CanvasProjectSnapshot } from "../../api/types";
import type { StudioStore } from "../../store/createStudioStore";
import type { StudioStoreDeps } from "../../store/storeContext";
import type { StudioFields } from "../../store/studioState";
import { setUpStore, type StoreUnderTest } from "../../store/testing/storeHarness";

let current: StoreUnderTest = setUpStore();

export function freshPage(
  fields: Partial<StudioFields> = {},
  snapshot?: CanvasProjectSnapshot,
  deps: Partial<StudioStoreDeps> = {},
): StoreUnderTest {
  current = setUpStore(snapshot, deps);
  if (Object.keys(fields).length > 0) current.store.setState(fields);
  return current;
}

const pageStore = Object.assign(
  ((selector: Parameters<StudioStore>[0]) => current.store(selector)) as StudioStore,
  {
    getState: () => current.store.getState(),
    getInitialState: () => current.store.getInitialState(),
    setState: ((...args: Parameters<StudioStore["setState"]>) => current.store.setState(...args)) as StudioStore["setState"],
    subscribe: (listener: Parameters<StudioStore["subscribe"]>[0]) => current.store.subscribe(listener),
  },
);

const pageClient = new Proxy({} as StudioClient, {
  get: (_target, key) => current.client[key as keyof StudioClient],
});

export function storeModule() {
  return { useStudioStore: pageStore };
}

export function clientModule() {
  return { commandClient: pageClient };
}

// The visible toasts as "kind:text", oldest first.
export function toastTexts(): string[] {
  return current.store.getState().toasts.map((toast) => `${toast.kind}:${toast.text}`);
}
