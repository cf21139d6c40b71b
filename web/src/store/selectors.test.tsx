import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { useShallow } from "zustand/react/shallow";
import type { StudioStore } from "./createStudioStore";
import { selectAnyDialogOpen, selectRailState, selectResultCardsOf } from "./selectors";
import { setUpStore } from "./testing/storeHarness";
import { makeResultCard, makeSnapshot } from "./testing/studioFixtures";

afterEach(cleanup);

function renderCounted(store: StudioStore) {
  const renders = { rail: 0, cards: 0 };
  function RailProbe() {
    const rail = store(useShallow(selectRailState));
    renders.rail += 1;
    return <p data-testid="rail">{`${rail.activeRailTab}:${rail.drawerOpen}:${rail.sidebarCollapsed}`}</p>;
  }
  function ResultsProbe() {
    const cards = store(useShallow(selectResultCardsOf("gen_1")));
    renders.cards += 1;
    return <p data-testid="cards">{cards.map((card) => `${card.id}@${card.status}`).join(",")}</p>;
  }
  render(
    <>
      <RailProbe />
      <ResultsProbe />
    </>,
  );
  return renders;
}

describe("selectors that build values, read with useShallow", () => {
  it("render once at mount and once per real change, never for unrelated changes", () => {
    const { store } = setUpStore(
      makeSnapshot("proj_a", {
        resultCards: [makeResultCard("res_1", { generatorCardId: "gen_1" }), makeResultCard("res_2", { generatorCardId: "gen_2" })],
      }),
    );
    const renders = renderCounted(store);
    expect(renders).toEqual({ rail: 1, cards: 1 });

    act(() => store.getState().setRailTab("logos"));
    expect(screen.getByTestId("rail").textContent).toBe("logos:true:false");
    expect(renders).toEqual({ rail: 2, cards: 1 });

    // The same values again, and changes of fields these components do not read.
    act(() => store.getState().setDrawerOpen(true));
    act(() => store.setState({ credits: 42, kieKeyModalOpen: true }));
    act(() => store.getState().applyIncomingResultCardUpdate(makeResultCard("res_2", { generatorCardId: "gen_2", revision: 2 })));
    expect(renders).toEqual({ rail: 2, cards: 1 });

    act(() =>
      store.getState().applyIncomingResultCardUpdate(makeResultCard("res_1", { generatorCardId: "gen_1", revision: 2, status: "uploading" })),
    );
    expect(screen.getByTestId("cards").textContent).toBe("res_1@uploading");
    expect(renders).toEqual({ rail: 2, cards: 2 });
  });

  it("tells when a dialog covers the canvas", () => {
    const { store } = setUpStore();
    expect(selectAnyDialogOpen(store.getState())).toBe(false);
    for (const open of [
      { pendingDeleteTargets: [{ id: "gen_1", kind: "generator" as const, label: "a" }] },
      { kieKeyModalOpen: true },
      { settingsModalOpen: true },
      { templatePickerCardId: "gen_1" },
      { lightboxImageSrc: "/builtin/app-icon.png" },
    ]) {
      expect(selectAnyDialogOpen({ ...store.getState(), ...open })).toBe(true);
    }
  });
});
