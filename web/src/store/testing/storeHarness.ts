import type { CanvasProjectSnapshot } from "../../api/types";
import { createStudioStore, type StudioStore } from "../createStudioStore";
import { createFakeStudioClient, type FakeStudioClient } from "./fakeStudioClient";

export interface StoreUnderTest {
  client: FakeStudioClient;
  store: StudioStore;
}

// A fresh store on a fake client, with `snapshot` open (and listed) when given.
export function setUpStore(snapshot?: CanvasProjectSnapshot): StoreUnderTest {
  const client = createFakeStudioClient();
  const store = createStudioStore(client);
  if (snapshot) store.setState({ activeProject: snapshot, projects: [snapshot.project] });
  return { client, store };
}

// The visible toasts as "kind:text", oldest first.
export function toastLines(store: StudioStore): string[] {
  return store.getState().toasts.map((toast) => `${toast.kind}:${toast.text}`);
}
