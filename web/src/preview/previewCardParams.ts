// The parameters of a generator card the preview backend makes itself (the demo card and the cards
// derived from results and images): it names only these, and the page reads the rest as their
// defaults.

import type { GeneratorCardParams } from "../api/types";
import { DEFAULT_MODEL_ID } from "../rules/modelCatalog";

export type NamedCardParams = Pick<
  GeneratorCardParams,
  "refImageSource" | "refTemplateTitle" | "personaImagePath" | "mainTitle" | "aspectRatios"
> &
  Partial<Pick<GeneratorCardParams, "subTitle">>;

export function namedCardParams(input: NamedCardParams): GeneratorCardParams {
  const params = {
    refImageSource: input.refImageSource,
    refTemplateTitle: input.refTemplateTitle,
    personaImagePath: input.personaImagePath,
    faceMode: "keep_pose_swap_face",
    titleMode: "ai_headline",
    mainTitle: input.mainTitle,
    subTitle: input.subTitle ?? "",
    extraPrompt: "",
    customLogoPaths: [],
    titleStyle: "follow_template",
    subjectPopFx: "keep_original",
    modelId: DEFAULT_MODEL_ID,
    qualityTier: "2K",
    aspectRatios: input.aspectRatios,
  };
  return params as Partial<GeneratorCardParams> as GeneratorCardParams;
}
