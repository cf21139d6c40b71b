// Generator, result and image cards: creation, editing, deletion and derivation.

import type {
  CanvasImageCard,
  CanvasProjectSnapshot,
  GeneratorCard,
  GeneratorCardParams,
  ResultCard,
} from "../api/types";
import { PERSONA_WORKFLOW_ID, RETITLE_WORKFLOW_ID, type PreviewWorkspace } from "./demoWorkspace";
import { namedCardParams } from "./previewCardParams";
import type { PreviewClock } from "./previewClock";
import { defaultPersonaPath } from "./previewPersonas";
import { requireProject } from "./previewProjects";
import { refuse } from "./previewRefusal";

// Where the next card of a column goes: below the lowest card, whose height is taken as 710.
const kGeneratorCardHeight = 710;
const kGeneratorCardGap = 64;
// Derived cards sit one column to the right of their source.
const kDerivedOffsetX = 364;
// Image cards without a position line up in a row.
const kImageCardStep = 312;
const kDefaultPosition = 80;

export function findGeneratorCard(
  workspace: PreviewWorkspace,
  cardId: string,
): { project: CanvasProjectSnapshot; card: GeneratorCard } | null {
  for (const project of workspace.projects.values()) {
    const card = project.generatorCards.find((candidate) => candidate.id === cardId);
    if (card) return { project, card };
  }
  return null;
}

export function createGeneratorCard(
  workspace: PreviewWorkspace,
  clock: PreviewClock,
  projectId: string,
  workflowId: string,
  posX: number | null,
  posY: number | null,
  params: Partial<GeneratorCardParams>,
): GeneratorCard {
  const project = requireProject(workspace, projectId, "工程不存在");
  const personaImagePath =
    params.personaImagePath !== undefined ? params.personaImagePath : defaultPersonaPath(workspace);
  const card = newGeneratorCard(clock, `gen_${clock.nowMillis()}_${clock.randomChars(4)}`, {
    projectId,
    workflowId,
    sourceResultCardId: null,
    posX: posX ?? kDefaultPosition,
    posY: posY ?? nextGeneratorRowY(project),
    params: { ...structuredClone(params), personaImagePath } as GeneratorCardParams,
  });
  project.generatorCards.push(card);
  return card;
}

function nextGeneratorRowY(project: CanvasProjectSnapshot): number {
  if (project.generatorCards.length === 0) return kDefaultPosition;
  const lowestBottom = Math.max(16, ...project.generatorCards.map((card) => card.posY + kGeneratorCardHeight));
  return lowestBottom + kGeneratorCardGap;
}

export function updateGeneratorCard(
  workspace: PreviewWorkspace,
  cardId: string,
  workflowId: string,
  params: GeneratorCardParams,
  markRatiosCustomized: boolean,
): GeneratorCard {
  const found = findGeneratorCard(workspace, cardId) ?? refuse("NOT_FOUND", "未找到生成器卡");
  found.card.workflowId = workflowId;
  found.card.params = structuredClone(params);
  if (markRatiosCustomized && Array.isArray(params.aspectRatios) && params.aspectRatios.length > 0) {
    workspace.settings = {
      ...workspace.settings,
      preferredRatios: [...params.aspectRatios],
      hasCustomizedRatios: true,
    };
  }
  return found.card;
}

// The card's results go with it; its batches stay, as the ledger keeps them.
export function deleteGeneratorCard(workspace: PreviewWorkspace, cardId: string): void {
  for (const project of workspace.projects.values()) {
    project.generatorCards = project.generatorCards.filter((card) => card.id !== cardId);
    project.resultCards = project.resultCards.filter((card) => card.generatorCardId !== cardId);
  }
}

export function deleteResultCard(workspace: PreviewWorkspace, resultCardId: string): void {
  for (const project of workspace.projects.values()) {
    project.resultCards = project.resultCards.filter((card) => card.id !== resultCardId);
  }
}

export function promoteResultCard(
  workspace: PreviewWorkspace,
  clock: PreviewClock,
  resultCardId: string,
): GeneratorCard {
  const found = findFinishedResultCard(workspace, resultCardId) ?? refuse("VALIDATION_ERROR", "无法衍生未完成的结果卡");
  const { project, result, localFilePath } = found;
  const batchRight = Math.max(
    ...project.resultCards.filter((card) => card.batchId === result.batchId).map((card) => card.posX),
    result.posX,
  );
  const card = newGeneratorCard(clock, `gen_${clock.nowMillis()}`, {
    projectId: project.project.id,
    workflowId: RETITLE_WORKFLOW_ID,
    sourceResultCardId: result.id,
    posX: batchRight + kDerivedOffsetX,
    posY: result.posY,
    params: namedCardParams({
      refImageSource: localFilePath,
      refTemplateTitle: "上一轮结果图衍生",
      personaImagePath: null,
      mainTitle: "二次微调新标题",
      aspectRatios: [result.aspectRatio],
    }),
  });
  project.generatorCards.push(card);
  return card;
}

function findFinishedResultCard(
  workspace: PreviewWorkspace,
  resultCardId: string,
): { project: CanvasProjectSnapshot; result: ResultCard; localFilePath: string } | null {
  for (const project of workspace.projects.values()) {
    const result = project.resultCards.find((card) => card.id === resultCardId && card.localFilePath);
    if (result?.localFilePath) return { project, result, localFilePath: result.localFilePath };
  }
  return null;
}

export function createCanvasImageCard(
  workspace: PreviewWorkspace,
  clock: PreviewClock,
  projectId: string,
  title: string,
  posX: number | null,
  posY: number | null,
  localFilePath: string,
): CanvasImageCard {
  const project = requireProject(workspace, projectId, "工程不存在");
  const now = clock.nowSeconds();
  // Images are not decoded here: every image card gets the same portrait size.
  const card: CanvasImageCard = {
    id: `imgcard_${clock.nowMillis()}_${clock.randomChars(4)}`,
    projectId,
    title: title.trim() || "本地参考图",
    aspectRatio: "3:4",
    naturalWidth: 900,
    naturalHeight: 1200,
    localFilePath,
    posX: posX ?? kDefaultPosition + kImageCardStep * project.imageCards.length,
    posY: posY ?? kDefaultPosition,
    createdAt: now,
    updatedAt: now,
  };
  project.imageCards.push(card);
  return card;
}

export function deleteCanvasImageCard(workspace: PreviewWorkspace, imageCardId: string): void {
  for (const project of workspace.projects.values()) {
    project.imageCards = project.imageCards.filter((card) => card.id !== imageCardId);
  }
}

export function promoteImageCard(
  workspace: PreviewWorkspace,
  clock: PreviewClock,
  imageCardId: string,
): GeneratorCard {
  const found = findImageCard(workspace, imageCardId) ?? refuse("NOT_FOUND", "画布图片卡不存在");
  const { project, image } = found;
  const { preferredRatios, hasCustomizedRatios } = workspace.settings;
  const aspectRatios =
    hasCustomizedRatios && preferredRatios.length > 0 ? [...preferredRatios] : [image.aspectRatio || "3:4"];
  const card = newGeneratorCard(clock, `gen_${clock.nowMillis()}_${clock.randomChars(4)}`, {
    projectId: project.project.id,
    workflowId: PERSONA_WORKFLOW_ID,
    sourceResultCardId: image.id,
    posX: image.posX + kDerivedOffsetX,
    posY: image.posY,
    params: namedCardParams({
      refImageSource: image.localFilePath,
      refTemplateTitle: image.title,
      personaImagePath: defaultPersonaPath(workspace),
      mainTitle: "",
      aspectRatios,
    }),
  });
  project.generatorCards.push(card);
  return card;
}

function findImageCard(
  workspace: PreviewWorkspace,
  imageCardId: string,
): { project: CanvasProjectSnapshot; image: CanvasImageCard } | null {
  for (const project of workspace.projects.values()) {
    const image = project.imageCards.find((card) => card.id === imageCardId);
    if (image) return { project, image };
  }
  return null;
}

function newGeneratorCard(
  clock: PreviewClock,
  id: string,
  fields: Omit<GeneratorCard, "id" | "createdAt" | "updatedAt">,
): GeneratorCard {
  const now = clock.nowSeconds();
  return { id, ...fields, createdAt: now, updatedAt: now };
}
