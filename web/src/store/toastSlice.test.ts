import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setUpStore, toastLines } from "./testing/storeHarness";

describe("toasts", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("keeps at most four, dropping the oldest when a fifth arrives", () => {
    const { store } = setUpStore();
    for (const text of ["一", "二", "三", "四", "五"]) store.getState().pushToast("info", text);
    expect(toastLines(store)).toEqual(["info:二", "info:三", "info:四", "info:五"]);
  });

  it("removes each toast 4500 ms after its own push, whatever came after it", () => {
    const { store } = setUpStore();
    store.getState().pushToast("success", "first");
    vi.advanceTimersByTime(3000);
    store.getState().pushToast("error", "second");
    vi.advanceTimersByTime(1499);
    expect(toastLines(store)).toEqual(["success:first", "error:second"]);
    vi.advanceTimersByTime(1);
    expect(toastLines(store)).toEqual(["error:second"]);
    vi.advanceTimersByTime(2999);
    expect(toastLines(store)).toEqual(["error:second"]);
    vi.advanceTimersByTime(1);
    expect(toastLines(store)).toEqual([]);
  });

  it("gives each toast an id of the time, an underscore and four characters of 0-9a-z", () => {
    vi.setSystemTime(1_764_000_123_456);
    const { store } = setUpStore();
    store.getState().pushToast("info", "a");
    store.getState().pushToast("info", "b");
    const ids = store.getState().toasts.map((toast) => toast.id);
    for (const id of ids) expect(id).toMatch(/^1764000123456_[0-9a-z]{4}$/);
  });

  it("dismisses by id early, and an unknown id changes nothing", () => {
    const { store } = setUpStore();
    store.getState().pushToast("info", "a");
    store.getState().pushToast("info", "b");
    const before = store.getState().toasts;
    store.getState().dismissToast("nope");
    expect(store.getState().toasts).toBe(before);
    store.getState().dismissToast(before[0].id);
    expect(toastLines(store)).toEqual(["info:b"]);
    vi.advanceTimersByTime(4500);
    expect(toastLines(store)).toEqual([]);
  });
});
