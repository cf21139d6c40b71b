import { describe, expect, it } from "vitest";
import type { ResultCard } from "../api/types";
import { EMPTY_ID_SET } from "./idSets";
import { mergeResultCardLists, statusRank, takesIncomingResultCard } from "./resultCardMerge";
import { makeResultCard } from "./testing/studioFixtures";

const noGuards = { deletedResultCardIds: EMPTY_ID_SET, deletedGeneratorCardIds: EMPTY_ID_SET };

describe("result-card merge rule", () => {
  const cases: Array<[string, Partial<ResultCard>, Partial<ResultCard>, boolean]> = [
    ["a higher attempt wins over a higher revision", { attemptSeq: 1, revision: 5 }, { attemptSeq: 2, revision: 1 }, true],
    ["a lower attempt loses whatever its revision", { attemptSeq: 2, revision: 1 }, { attemptSeq: 1, revision: 9 }, false],
    ["same attempt: the higher revision stays", { revision: 4, status: "queued" }, { revision: 3, status: "succeeded" }, false],
    ["same attempt: a higher revision wins", { revision: 3, status: "succeeded" }, { revision: 4, status: "queued" }, true],
    ["held revision 0: status rank decides", { revision: 0, status: "uploading" }, { revision: 7, status: "generating" }, true],
    ["incoming revision 0: status rank decides", { revision: 9, status: "uploading" }, { revision: 0, status: "generating" }, true],
    ["revisions 0: a lower rank loses", { revision: 0, status: "generating" }, { revision: 0, status: "queued" }, false],
    ["equal revisions: status rank decides", { revision: 2, status: "generating" }, { revision: 2, status: "uploading" }, false],
    ["failed and succeeded rank equal: the later update wins", { revision: 0, status: "succeeded", updatedAt: 10 }, { revision: 0, status: "failed", updatedAt: 11 }, true],
    ["equal ranks: an older update loses", { revision: 0, status: "failed", updatedAt: 11 }, { revision: 0, status: "succeeded", updatedAt: 10 }, false],
    ["equal ranks: a tie of updatedAt goes to the incoming card", { revision: 2, status: "generating", updatedAt: 10 }, { revision: 2, status: "generating", updatedAt: 10, taskId: "t" }, true],
    ["an unknown status ranks below queued", { revision: 0, status: "queued" }, { revision: 0, status: "paused" }, false],
  ];

  it.each(cases)("%s", (_name, held, incoming, taken) => {
    expect(takesIncomingResultCard(makeResultCard("res_1", held), makeResultCard("res_1", incoming))).toBe(taken);
  });

  it("takes a card the page does not hold yet", () => {
    expect(takesIncomingResultCard(undefined, makeResultCard("res_1"))).toBe(true);
  });

  it("counts a missing revision as 0", () => {
    const held = makeResultCard("res_1", { revision: 6, status: "generating" });
    const incoming = { ...makeResultCard("res_1", { status: "uploading" }), revision: undefined } as unknown as ResultCard;
    expect(takesIncomingResultCard(held, incoming)).toBe(false);
    expect(takesIncomingResultCard(incoming, held)).toBe(true);
  });

  it("ranks every status", () => {
    expect(["queued", "uploading", "generating", "succeeded", "failed", "other"].map(statusRank)).toEqual([1, 2, 3, 4, 4, 0]);
  });
});

describe("result-card list merge", () => {
  const held = [makeResultCard("res_1"), makeResultCard("res_2"), makeResultCard("res_3")];

  it("replaces a taken card in its place and appends a new id at the end", () => {
    const newer = makeResultCard("res_2", { revision: 2, status: "uploading" });
    const fresh = makeResultCard("res_9");
    const merged = mergeResultCardLists(held, [fresh, newer], noGuards);
    expect(merged.map((card) => card.id)).toEqual(["res_1", "res_2", "res_3", "res_9"]);
    expect(merged[1]).toBe(newer);
    expect(held[1].revision).toBe(1);
  });

  it("returns the held list itself when nothing is taken", () => {
    const older = makeResultCard("res_1", { revision: 0, status: "queued", updatedAt: 1 });
    expect(mergeResultCardLists(held, [older], noGuards)).toBe(held);
    expect(mergeResultCardLists(held, [], noGuards)).toBe(held);
  });

  it("skips cards deleted on this page and cards of a deleted generator card", () => {
    const guards = { deletedResultCardIds: { res_2: true as const }, deletedGeneratorCardIds: { gen_gone: true as const } };
    const incoming = [
      makeResultCard("res_2", { revision: 5 }),
      makeResultCard("res_8", { generatorCardId: "gen_gone" }),
    ];
    expect(mergeResultCardLists(held, incoming, guards)).toBe(held);
  });

  it("applies several copies of one card in order, each against the one before", () => {
    const merged = mergeResultCardLists(
      held,
      [
        makeResultCard("res_7", { revision: 3, status: "generating" }),
        makeResultCard("res_7", { revision: 2, status: "uploading" }),
        makeResultCard("res_7", { revision: 4, status: "succeeded" }),
      ],
      noGuards,
    );
    expect(merged.filter((card) => card.id === "res_7")).toEqual([makeResultCard("res_7", { revision: 4, status: "succeeded" })]);
  });

  it("merges a long list exactly as it merges its cards one at a time", () => {
    const incoming = [
      makeResultCard("res_new", { revision: 2, status: "uploading" }),
      makeResultCard("res_1", { revision: 3, status: "generating" }),
      makeResultCard("res_new", { revision: 1, status: "queued" }),
      makeResultCard("res_2", { attemptSeq: 2, revision: 1 }),
      makeResultCard("res_other", { status: "queued" }),
      makeResultCard("res_new", { revision: 4, status: "succeeded" }),
      makeResultCard("res_3", { revision: 0, status: "failed" }),
      makeResultCard("res_1", { revision: 2, status: "succeeded" }),
      makeResultCard("res_other", { revision: 2, status: "generating" }),
      makeResultCard("res_2", { attemptSeq: 1, revision: 8 }),
    ];
    const oneByOne = incoming.reduce((list, card) => mergeResultCardLists(list, [card], noGuards), held);
    const atOnce = mergeResultCardLists(held, incoming, noGuards);
    expect(atOnce).toEqual(oneByOne);
    expect(atOnce.map((card) => `${card.id}:${card.revision}`)).toEqual([
      "res_1:3",
      "res_2:1",
      "res_3:0",
      "res_new:4",
      "res_other:2",
    ]);
  });

  it("keeps a held position on a taken card and takes the rest of it", () => {
    const incoming = makeResultCard("res_1", { revision: 2, status: "generating", posX: 400, posY: 0 });
    const heldPositions = new Map([["res_1", { posX: 900, posY: 120 }]]);
    const merged = mergeResultCardLists(held, [incoming], { ...noGuards, heldPositions });
    expect(merged[0]).toEqual({ ...incoming, posX: 900, posY: 120 });
  });
});
