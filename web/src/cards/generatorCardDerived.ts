// What a generator card shows beyond its stored fields: its workflow and whether that needs a
// persona, its model and resolution, the logos its live texts call up, the hand-picked logos still
// shown apart from those, the price and the Chinese-typography warning.

import type { GeneratorCard, ProductLogoRecord, WorkflowRow } from "../api/types";
import { matchAutoLogos, type LogoKeywordIndex } from "../rules/autoLogoMatch";
import { containsCjk } from "../rules/cjk";
import { lookupModel, pickResolution, type CatalogModel } from "../rules/modelCatalog";
import { cardPrice, type CardPrice } from "../rules/price";
import { storedList, storedText, type CardTexts } from "./generatorCardParams";

export interface CardWorkflow {
  workflow: WorkflowRow | undefined;
  personaRequired: boolean;
}

// The card's workflow, else the first of the catalog; without a flag (or a catalog) a persona is
// required.
export function cardWorkflow(workflows: readonly WorkflowRow[], workflowId: string): CardWorkflow {
  const workflow = workflows.find((row) => row.workflow_id === workflowId) ?? workflows[0];
  const flag = workflow?.requires_persona;
  return { workflow, personaRequired: typeof flag === "boolean" ? flag : true };
}

export interface CardModel {
  model: CatalogModel;
  resolution: string;
}

export function cardModel(card: GeneratorCard): CardModel {
  const model = lookupModel(storedText(card.params.modelId));
  return { model, resolution: pickResolution(model, storedText(card.params.qualityTier)) };
}

export interface CardLogos {
  activeAutoLogos: ProductLogoRecord[];
  dismissedAutoLogos: ProductLogoRecord[];
  // Hand-picked logos that are not also active automatic matches, in the card's order.
  shownSelectedLogos: ProductLogoRecord[];
  customLogoPaths: string[];
  excludedAutoLogoIds: string[];
  selectedLogoIds: string[];
}

export function cardLogos(
  card: GeneratorCard,
  library: LogoKeywordIndex<ProductLogoRecord>,
  texts: CardTexts,
): CardLogos {
  const excludedAutoLogoIds = storedList(card.params.excludedAutoLogoIds);
  const selectedLogoIds = storedList(card.params.selectedLogoIds);
  const { activeAutoLogos, dismissedAutoLogos } = matchAutoLogos(
    library,
    texts.mainTitle,
    texts.subTitle,
    texts.extraPrompt,
    excludedAutoLogoIds,
  );
  const active = new Set(activeAutoLogos.map((logo) => logo.id));
  const byId = new Map(library.logos.map((logo) => [logo.id, logo]));
  const shownSelectedLogos = selectedLogoIds
    .filter((id) => !active.has(id))
    .flatMap((id) => {
      const logo = byId.get(id);
      return logo ? [logo] : [];
    });
  return {
    activeAutoLogos,
    dismissedAutoLogos,
    shownSelectedLogos,
    customLogoPaths: storedList(card.params.customLogoPaths),
    excludedAutoLogoIds,
    selectedLogoIds,
  };
}

export function cardPriceOf(
  card: GeneratorCard,
  personaRequired: boolean,
  resolution: string,
  logos: Pick<CardLogos, "activeAutoLogos" | "shownSelectedLogos" | "customLogoPaths">,
): CardPrice {
  return cardPrice({
    modelId: storedText(card.params.modelId),
    resolution,
    personaRequired,
    personaImagePath: card.params.personaImagePath,
    activeAutoLogoCount: logos.activeAutoLogos.length,
    selectedLogoCount: logos.shownSelectedLogos.length,
    customLogoCount: logos.customLogoPaths.length,
    aspectRatioCount: storedList(card.params.aspectRatios).length,
  });
}

// Models that draw Chinese characters badly warn when the titles hold any; the extra description
// is not drawn as text and is not looked at.
export function showsTypographyWarning(model: CatalogModel, texts: CardTexts): boolean {
  return model.chinese_typography_warning === true && containsCjk(texts.mainTitle + texts.subTitle);
}
