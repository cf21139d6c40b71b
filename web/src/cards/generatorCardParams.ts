// What a generator card writes when it is edited: the save record (the stored parameters brought
// up to date with the card's live texts and lists, then the edit itself) and the pure edits of its
// ratio, logo and model controls. A stored key the page does not know travels through unchanged.

import type { GeneratorCardParams } from "../api/types";
import { DEFAULT_MODEL_ID, lookupModel, pickResolution } from "../rules/modelCatalog";

export const ASPECT_RATIO_CHOICES = ["3:4", "4:3", "16:9", "9:16"] as const;

export interface CardTexts {
  mainTitle: string;
  subTitle: string;
  extraPrompt: string;
}

// A stored list, or an empty one when the record lacks it (cards made before the key existed).
export function storedList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : [];
}

export function storedText(value: unknown): string {
  return typeof value === "string" ? value : "";
}

export function storedTexts(params: GeneratorCardParams): CardTexts {
  return {
    mainTitle: storedText(params.mainTitle),
    subTitle: storedText(params.subTitle),
    extraPrompt: storedText(params.extraPrompt),
  };
}

// The stored parameters overlaid with the fixed title keys, the model (the default for an empty
// id), its resolution pick, the live texts, the three logo lists and finally the edit.
export function saveRecord(
  params: GeneratorCardParams,
  texts: CardTexts,
  edit: Partial<GeneratorCardParams> = {},
): GeneratorCardParams {
  const storedModelId = storedText(params.modelId);
  return {
    ...params,
    titleMode: "ai_headline",
    titleStyle: "follow_template",
    modelId: storedModelId === "" ? DEFAULT_MODEL_ID : storedModelId,
    qualityTier: pickResolution(lookupModel(storedModelId), storedText(params.qualityTier)),
    mainTitle: texts.mainTitle,
    subTitle: texts.subTitle,
    extraPrompt: texts.extraPrompt,
    customLogoPaths: storedList(params.customLogoPaths),
    excludedAutoLogoIds: storedList(params.excludedAutoLogoIds),
    selectedLogoIds: storedList(params.selectedLogoIds),
    ...edit,
  };
}

// A ratio that is on goes, unless it is the only one; a ratio that is off joins at the end.
// Null when nothing changes.
export function toggledRatios(ratios: readonly string[], ratio: string): string[] | null {
  if (!ratios.includes(ratio)) return [...ratios, ratio];
  if (ratios.length <= 1) return null;
  return ratios.filter((entry) => entry !== ratio);
}

// A new model keeps the card's resolution where it can, else takes its own pick of it.
export function modelSwitch(modelId: string, currentResolution: string): Pick<GeneratorCardParams, "modelId" | "qualityTier"> {
  return { modelId, qualityTier: pickResolution(lookupModel(modelId), currentResolution) };
}

// An id added to a list once; null when it is already there.
export function withAddedId(ids: readonly string[], id: string): string[] | null {
  return ids.includes(id) ? null : [...ids, id];
}

export function withoutEntry(entries: readonly string[], entry: string): string[] {
  return entries.filter((item) => item !== entry);
}
