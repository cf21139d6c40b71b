// Generator cards: new cards from a template or blank, edits, dropped images and promotions of
// result and image cards into new generator cards.

import { fileStem } from "../api/fileReading";
import { isDroppedImageImport, isGeneratorCard, requireReply } from "../api/replyShapes";
import type { CanvasProjectSnapshot, CoverTemplateRecord, GeneratorCard, GeneratorCardParams } from "../api/types";
import { isBlank } from "../rules/unicodeWhitespace";
import { blankCardParams, defaultPersonaOf, templateCardParams, type NewCardParams } from "./newCardParams";
import { rememberRatios } from "./ratioMemory";
import { changeOpenProject, openProjectId, showFailure, type StoreContext } from "./storeContext";
import type { DroppedImageSource, StudioState } from "./studioState";

export interface FlowPosition {
  x: number;
  y: number;
}

export type GeneratorSlot = "persona" | "ref";

export interface GeneratorCardActions {
  spawnCardFromTemplate(template: CoverTemplateRecord, position?: FlowPosition): Promise<void>;
  spawnBlankCard(workflowId?: string): Promise<void>;
  applyTemplateToCard(cardId: string, template: CoverTemplateRecord): Promise<void>;
  saveGeneratorCard(
    cardId: string,
    workflowId: string,
    params: GeneratorCardParams,
    markRatiosCustomized?: boolean,
  ): Promise<boolean>;
  applyDroppedImageToGeneratorSlot(cardId: string, slot: GeneratorSlot, source: DroppedImageSource): Promise<boolean>;
  promoteResultToNewCard(resultCardId: string): Promise<void>;
  promoteImageCardToNewCard(imageCardId: string): Promise<void>;
}

function withGeneratorCardEdit(
  snapshot: CanvasProjectSnapshot,
  cardId: string,
  workflowId: string,
  params: GeneratorCardParams,
): CanvasProjectSnapshot {
  const index = snapshot.generatorCards.findIndex((card) => card.id === cardId);
  if (index < 0) return snapshot;
  const generatorCards = snapshot.generatorCards.slice();
  generatorCards[index] = { ...generatorCards[index], workflowId, params };
  return { ...snapshot, generatorCards };
}

function keptOr(current: string, fallback: string): string {
  return isBlank(current) ? fallback : current;
}

export function createGeneratorCardSlice(ctx: StoreContext): GeneratorCardActions {
  const { client, set, get } = ctx;

  function findOpenCard(cardId: string): GeneratorCard | undefined {
    return get().activeProject?.generatorCards.find((card) => card.id === cardId);
  }

  function appendGeneratorCard(projectId: string, card: GeneratorCard): void {
    set((state) =>
      changeOpenProject(state, projectId, (snapshot) => ({
        ...snapshot,
        generatorCards: [...snapshot.generatorCards, card],
      })),
    );
  }

  async function createCard(
    workflowId: string,
    position: FlowPosition | null,
    paramsFrom: (state: StudioState) => NewCardParams,
  ): Promise<void> {
    const state = get();
    const projectId = openProjectId(state);
    if (projectId === null) return;
    try {
      const reply = await client.createGeneratorCard(
        projectId,
        workflowId,
        position ? position.x : null,
        position ? position.y : null,
        paramsFrom(state),
      );
      const card = requireReply(reply, isGeneratorCard);
      appendGeneratorCard(projectId, card);
    } catch (error) {
      showFailure(ctx, error);
    }
  }

  async function promote(request: () => Promise<GeneratorCard>, successText: string): Promise<void> {
    const projectId = openProjectId(get());
    if (projectId === null) return;
    try {
      const card = requireReply(await request(), isGeneratorCard);
      appendGeneratorCard(projectId, card);
      get().pushToast("success", successText);
    } catch (error) {
      showFailure(ctx, error);
    }
  }

  async function importDroppedImage(source: DroppedImageSource): Promise<{ path: string; title: string }> {
    if (source.kind === "path") {
      const imported = requireReply(await client.importDroppedAdHocImageFromPath(source.path), isDroppedImageImport);
      return { path: imported.localFilePath, title: imported.title };
    }
    const path = await client.importClipboardBlob(source.file);
    return { path, title: fileStem(source.file) || "拖入参考图" };
  }

  return {
    spawnCardFromTemplate(template, position) {
      return createCard(template.recommendedWorkflowId, position ?? null, (state) =>
        templateCardParams(template, state.settings, defaultPersonaOf(state.personas)),
      );
    },
    spawnBlankCard(workflowId = "viral_cover_recreate_v1") {
      return createCard(workflowId, null, (state) => blankCardParams(state.settings, defaultPersonaOf(state.personas)));
    },
    async applyTemplateToCard(cardId, template) {
      const card = findOpenCard(cardId);
      if (!card) return;
      const params: GeneratorCardParams = {
        ...card.params,
        refImageSource: template.localAssetPath,
        refTemplateTitle: template.title,
        mainTitle: keptOr(card.params.mainTitle, template.exampleMainTitle),
        subTitle: keptOr(card.params.subTitle, template.exampleSubTitle ?? ""),
      };
      await get().saveGeneratorCard(cardId, card.workflowId, params, false);
      set({ templatePickerCardId: null });
    },
    async saveGeneratorCard(cardId, workflowId, params, markRatiosCustomized = false) {
      set((state) => {
        const change: Partial<StudioState> = {};
        if (markRatiosCustomized) change.settings = rememberRatios(state.settings, params.aspectRatios);
        const projectId = openProjectId(state);
        if (projectId !== null) {
          const cardChange = changeOpenProject(state, projectId, (snapshot) =>
            withGeneratorCardEdit(snapshot, cardId, workflowId, params),
          );
          if (cardChange !== state) Object.assign(change, cardChange);
        }
        return Object.keys(change).length > 0 ? change : state;
      });
      try {
        await client.updateGeneratorCard(cardId, workflowId, params, markRatiosCustomized);
        return true;
      } catch (error) {
        // The edit stays on the card; the next load shows what the backend kept.
        showFailure(ctx, error);
        return false;
      }
    },
    async applyDroppedImageToGeneratorSlot(cardId, slot, source) {
      if (!findOpenCard(cardId)) return false;
      let imported: { path: string; title: string };
      try {
        imported = await importDroppedImage(source);
      } catch (error) {
        showFailure(ctx, error);
        return false;
      }
      // The card as it is now: edits made while the image was imported are kept.
      const card = findOpenCard(cardId);
      if (!card) return false;
      const params: GeneratorCardParams =
        slot === "persona"
          ? { ...card.params, personaImagePath: imported.path }
          : { ...card.params, refImageSource: imported.path, refTemplateTitle: imported.title };
      // A refused save keeps the image on the card but is no success to announce.
      if (!(await get().saveGeneratorCard(card.id, card.workflowId, params, false))) return false;
      get().pushToast(
        "success",
        slot === "persona"
          ? `已将「${imported.title}」设为该卡片的出镜人像`
          : `已将该卡片的参考封面替换为「${imported.title}」`,
      );
      return true;
    },
    promoteResultToNewCard(resultCardId) {
      return promote(() => client.promoteResultCard(resultCardId), "已基于该结果图向右派生精修生成器卡");
    },
    promoteImageCardToNewCard(imageCardId) {
      return promote(() => client.promoteImageCard(imageCardId), "已基于该图片向右创建封面生成器卡");
    },
  };
}
