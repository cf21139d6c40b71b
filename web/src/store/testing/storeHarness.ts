import type { CanvasProjectSnapshot } from "../../api/types";
import { createStudioStore, type StudioStore } from "../createStudioStore";
import type { StudioStoreDeps } from "../storeContext";
import { createFakeStudioClient, type FakeStudioClient } from "./fakeStudioClient";

export interface StoreUnderTest {
  client: FakeStudioClient;
  store: StudioStore;
}

// A fresh store on a fake client, with `snapshot` open (and listed) when given. The built-in
// catalog is never fetched from a test: without a loader of the test's own, loading it fails.
export function setUpStore(snapshot?: CanvasProjectSnapshot, deps: Partial<StudioStoreDeps> = {}): StoreUnderTest {
  const client = createFakeStudioClient();
  const store = createStudioStore(client, {
    loadBuiltinCatalog: () => Promise.reject(new Error("unexpected load of the built-in catalog")),
    ...deps,
  });
  if (snapshot) store.setState({ activeProject: snapshot, projects: [snapshot.project] });
  return { client, store };
}

// The visible toasts as "kind:text", oldest first.
export function toastLines(store: StudioStore): string[] {
  return store.getState().toasts.map((toast) => `${toast.kind}:${toast.text}`);
}
