// The studio store and command client that component suites put in place of the page's own
// instances, with vi.mock in each suite:
//
//   vi.mock("../store/useStudioStore", async () => (await import("./testing/mockedStudio")).storeModule());
//   vi.mock("../api/commandClient", async () => (await import("./testing/mockedStudio")).clientModule());
//
// One store lives for the whole suite on one fake client; resetStudio() gives every case fresh
// fields and fresh client mocks, each failing with "unexpected call" until the case answers it.

import { createStudioStore } from "../../store/createStudioStore";
import { initialStudioFields, type StudioFields } from "../../store/studioState";
import { createFakeStudioClient, type FakeStudioClient } from "../../store/testing/fakeStudioClient";

export const fakeClient: FakeStudioClient = createFakeStudioClient();

export const testStore = createStudioStore(fakeClient, {
  loadBuiltinCatalog: () => Promise.reject(new Error("unexpected load of the built-in catalog")),
});

export function storeModule() {
  return { useStudioStore: testStore };
}

export function clientModule() {
  return { commandClient: fakeClient };
}

export function resetStudio(fields: Partial<StudioFields> = {}): void {
  Object.assign(fakeClient, createFakeStudioClient());
  testStore.setState({ ...initialStudioFields(), ...fields });
}

// The visible toasts as "kind:text", oldest first.
export function toastTexts(): string[] {
  return testStore.getState().toasts.map((toast) => `${toast.kind}:${toast.text}`);
}

// A file as a drag carries it.
export function imageFile(name: string, type = "image/png"): File {
  return new File([new Uint8Array([137, 80, 78, 71])], name, { type });
}

// The drag data of a page drag event, as fireEvent takes it.
export function dragData(files: File[] = [], types: string[] = files.length > 0 ? ["Files"] : []) {
  const data: Record<string, string> = {};
  return {
    dataTransfer: {
      types,
      files,
      dropEffect: "none",
      effectAllowed: "all",
      setData: (type: string, value: string) => {
        data[type] = value;
      },
      getData: (type: string) => data[type] ?? "",
      stored: data,
    },
  };
}
