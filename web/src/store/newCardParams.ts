// The parameters the page sends for a new generator card; keys left out take the backend's
// defaults.

import type { AppSettings, CoverTemplateRecord, GeneratorCardParams, PersonaPhoto } from "../api/types";
import { DEFAULT_MODEL_ID } from "../rules/modelCatalog";

export const DEFAULT_CARD_QUALITY_TIER = "2K";
export const FALLBACK_ASPECT_RATIO = "3:4";

export type NewCardParams = Pick<
  GeneratorCardParams,
  | "refImageSource"
  | "refTemplateTitle"
  | "personaImagePath"
  | "faceMode"
  | "titleMode"
  | "mainTitle"
  | "subTitle"
  | "extraPrompt"
  | "customLogoPaths"
  | "titleStyle"
  | "subjectPopFx"
  | "modelId"
  | "qualityTier"
  | "aspectRatios"
>;

export function defaultPersonaOf(personas: readonly PersonaPhoto[]): PersonaPhoto | undefined {
  return personas.find((persona) => persona.isDefault);
}

function sharedParams(defaultPersona: PersonaPhoto | undefined) {
  return {
    personaImagePath: defaultPersona?.localFilePath ?? null,
    faceMode: "keep_pose_swap_face",
    titleMode: "ai_headline",
    extraPrompt: "",
    customLogoPaths: [] as string[],
    titleStyle: "follow_template",
    modelId: DEFAULT_MODEL_ID,
    qualityTier: DEFAULT_CARD_QUALITY_TIER,
  };
}

// A card made from a template takes the template's own ratio unless the user has chosen ratios.
export function templateCardParams(
  template: CoverTemplateRecord,
  settings: AppSettings,
  defaultPersona: PersonaPhoto | undefined,
): NewCardParams {
  const useRemembered = settings.hasCustomizedRatios && settings.preferredRatios.length > 0;
  return {
    ...sharedParams(defaultPersona),
    refImageSource: template.localAssetPath,
    refTemplateTitle: template.title,
    mainTitle: template.exampleMainTitle,
    subTitle: template.exampleSubTitle ?? "",
    subjectPopFx: template.defaultPopFx ?? "keep_original",
    aspectRatios: useRemembered ? settings.preferredRatios.slice() : [template.nativeAspectRatio],
  };
}

// A blank card has no ratio of its own, so it takes the preferred ratios whether chosen or not.
export function blankCardParams(settings: AppSettings, defaultPersona: PersonaPhoto | undefined): NewCardParams {
  return {
    ...sharedParams(defaultPersona),
    refImageSource: "",
    refTemplateTitle: null,
    mainTitle: "",
    subTitle: "",
    subjectPopFx: "keep_original",
    aspectRatios: settings.preferredRatios.length > 0 ? settings.preferredRatios.slice() : [FALLBACK_ASPECT_RATIO],
  };
}
