import { describe, expect, it, vi } from "vitest";
import { kUnknownErrorMessage } from "../api/errors";
import { installEventHub } from "./testing/fakeEventHub";
import type { FakeStudioClient } from "./testing/fakeStudioClient";
import { setUpStore, toastLines } from "./testing/storeHarness";
import {
  makeBootstrapPayload,
  makeGeneratorCard,
  makeImageCard,
  makeResultCard,
  makeSnapshot,
} from "./testing/studioFixtures";
import type { StudioStore } from "./createStudioStore";
import type { ResultCard } from "../api/types";

const png = new File([new Uint8Array([137, 80, 78, 71])], "a.png", { type: "image/png" });

// Replies no backend should send, each of which once reached the canvas as a card.
const kMalformed: ReadonlyArray<[string, unknown]> = [
  ["null", null],
  ["a text", "ok"],
  ["an empty object", {}],
];

interface Flow {
  name: string;
  answer(client: FakeStudioClient, reply: unknown): void;
  run(store: StudioStore): Promise<unknown>;
}

const answer = (mock: { mockResolvedValue(value: never): unknown }, reply: unknown) =>
  mock.mockResolvedValue(reply as never);

const kFlows: Flow[] = [
  {
    name: "a new blank generator card",
    answer: (client, reply) => answer(client.createGeneratorCard, reply),
    run: (store) => store.getState().spawnBlankCard(),
  },
  {
    name: "a result card promoted to a generator card",
    answer: (client, reply) => answer(client.promoteResultCard, reply),
    run: (store) => store.getState().promoteResultToNewCard("res_1"),
  },
  {
    name: "an image card promoted to a generator card",
    answer: (client, reply) => answer(client.promoteImageCard, reply),
    run: (store) => store.getState().promoteImageCardToNewCard("img_1"),
  },
  {
    name: "an image card from a picked file",
    answer: (client, reply) => answer(client.createCanvasImageCardFromFile, reply),
    run: (store) => store.getState().addImageCardsFromFiles([png]),
  },
  {
    name: "image cards from dropped paths",
    answer: (client, reply) => answer(client.createCanvasImageCardsFromPaths, reply),
    run: (store) => store.getState().addImageCardsFromPaths(["/home/u/a.png"]),
  },
  {
    name: "image cards from dropped paths, one of them malformed",
    answer: (client, reply) => answer(client.createCanvasImageCardsFromPaths, [makeImageCard("img_new"), reply]),
    run: (store) => store.getState().addImageCardsFromPaths(["/home/u/a.png", "/home/u/b.png"]),
  },
  {
    name: "a dispatched batch",
    answer: (client, reply) => answer(client.dispatchBatch, reply),
    run: (store) => store.getState().triggerBatchGeneration("gen_1", "viral_cover_recreate_v1", makeGeneratorCard("gen_1").params),
  },
  {
    name: "a retried result card",
    answer: (client, reply) => answer(client.retryResultCard, reply),
    run: (store) => store.getState().retrySingleResultCard("res_1"),
  },
  {
    name: "a project switch",
    answer: (client, reply) => answer(client.loadProject, reply),
    run: (store) => store.getState().switchProject("proj_b"),
  },
  {
    name: "a new project",
    answer: (client, reply) => {
      answer(client.createProject, reply);
      client.listProjects.mockResolvedValue([]);
    },
    run: (store) => store.getState().createNewProject("新工程"),
  },
  {
    name: "a reference image dropped from a path",
    answer: (client, reply) => answer(client.importDroppedAdHocImageFromPath, reply),
    run: (store) => store.getState().applyDroppedImageToGeneratorSlot("gen_1", "ref", { kind: "path", path: "/home/u/a.png" }),
  },
  {
    name: "an auto-arrangement",
    answer: (client, reply) => answer(client.autoArrangeProject, reply),
    run: (store) => store.getState().autoArrangeActiveProject(),
  },
];

function openStore() {
  const setup = setUpStore(
    makeSnapshot("proj_a", {
      generatorCards: [makeGeneratorCard("gen_1")],
      resultCards: [makeResultCard("res_1", { status: "failed" })],
      imageCards: [makeImageCard("img_1")],
    }),
  );
  setup.store.setState({ apiKey: { configured: true, maskedKey: "sk-a••••1234" } });
  return setup;
}

describe("a malformed reply where a card record is expected", () => {
  const cases = kFlows.flatMap((flow) => kMalformed.map(([kind, reply]) => ({ flow, kind, reply })));

  it.each(cases)("fails $flow.name on $kind like a refusal and leaves the canvas alone", async ({ flow, reply }) => {
    const { client, store } = openStore();
    flow.answer(client, reply);
    const before = store.getState().activeProject;
    await flow.run(store);
    expect(store.getState().activeProject).toBe(before);
    expect(toastLines(store)).toEqual([`error:${kUnknownErrorMessage}`]);
  });
});

// A store started on the given payload, its events landing in a hub.
async function startedStore(payload: unknown) {
  const { client, store } = setUpStore(undefined, { loadBuiltinCatalog: vi.fn(async () => ({ workflows: [] })) });
  const hub = installEventHub(client);
  client.bootstrap.mockResolvedValue(payload as never);
  client.getAppVersion.mockResolvedValue("0.1.2");
  await store.getState().initStudio();
  return { store, hub };
}

describe("malformed records from start-up and pushed events", () => {
  it("shows a start-up payload without a drawable project as a start-up failure", async () => {
    const { store } = await startedStore({ ...makeBootstrapPayload(), activeProject: null });
    expect(store.getState()).toMatchObject({ ready: false, initError: kUnknownErrorMessage });
  });

  it.each(kMalformed)("drops a pushed card that is %s", async (_kind, pushed) => {
    const { store, hub } = await startedStore(makeBootstrapPayload());
    const before = store.getState().activeProject;
    expect(before).not.toBeNull();
    expect(() => hub.pushCard(pushed as ResultCard)).not.toThrow();
    expect(store.getState().activeProject).toBe(before);
  });
});
