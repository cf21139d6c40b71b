import { cleanup, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { makeResultCard, makeSnapshot } from "../store/testing/studioFixtures";
import { renderCard } from "./testing/renderCard";

afterEach(cleanup);

describe("result card", () => {
  it("draws", () => {
    const card = makeResultCard("res_1");
    renderCard({ type: "resultCard", card }, makeSnapshot("proj_a", { resultCards: [card] }));
    expect(screen.getByText("⚡ ZAP! 渲染中")).toBeTruthy();
  });
});
