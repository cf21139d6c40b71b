// The working state of one generator card: its live texts (typed ahead of the store, never saved
// half-composed), what the card derives from them, and the one save path every control goes
// through. Saves are built from the card as the store holds it at that moment, so an edit made
// after an awaited pick or import keeps everything that changed meanwhile.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { GeneratorCard, GeneratorCardParams } from "../../api/types";
import { indexLogoKeywords } from "../../rules/autoLogoMatch";
import { selectGeneratorCard } from "../../store/selectors";
import { useCardServices, type CardServices } from "../cardServices";
import { cardLogos, cardModel, cardPriceOf, cardWorkflow, showsTypographyWarning } from "../generatorCardDerived";
import { saveRecord, storedList, storedTexts, type CardTexts } from "../generatorCardParams";

export type TextField = keyof CardTexts;

export interface SaveOptions {
  workflowId?: string;
  markRatiosCustomized?: boolean;
}

function useLiveTexts(card: GeneratorCard) {
  const stored = storedTexts(card.params);
  const [texts, setTexts] = useState<CardTexts>(stored);
  const composing = useRef(false);
  const latest = useRef(texts);
  latest.current = texts;

  // A stored text that changes (another save, a template applied, another card in this place)
  // replaces the live one, except while an input method is composing.
  const follow = (field: TextField, value: string) => {
    if (composing.current || latest.current[field] === value) return;
    setTexts((current) => (current[field] === value ? current : { ...current, [field]: value }));
  };
  useEffect(() => follow("mainTitle", stored.mainTitle), [card.id, stored.mainTitle]);
  useEffect(() => follow("subTitle", stored.subTitle), [card.id, stored.subTitle]);
  useEffect(() => follow("extraPrompt", stored.extraPrompt), [card.id, stored.extraPrompt]);

  const setText = useCallback((field: TextField, value: string) => {
    latest.current = { ...latest.current, [field]: value };
    setTexts(latest.current);
  }, []);
  return { texts, latest, composing, setText };
}

export function useGeneratorCardEditor(nodeCard: GeneratorCard) {
  const services = useCardServices();
  const { store } = services;
  // The store's record is the freshest (an optimistic save lands there first); the node's copy
  // serves while the store does not hold the card.
  const card = store(selectGeneratorCard(nodeCard.id)) ?? nodeCard;
  const workflows = store((state) => state.workflows);
  const productLogos = store((state) => state.productLogos);
  const { texts, latest, composing, setText } = useLiveTexts(card);

  const library = useMemo(() => indexLogoKeywords(productLogos), [productLogos]);
  const { workflow, personaRequired } = cardWorkflow(workflows, card.workflowId);
  const { model, resolution } = cardModel(card);
  const logos = useMemo(
    () => cardLogos(card, library, texts),
    // The matcher reruns only when the texts, the library or the card's logo lists change.
    [library, texts, card.params.excludedAutoLogoIds, card.params.selectedLogoIds, card.params.customLogoPaths],
  );
  const price = cardPriceOf(card, personaRequired, resolution, logos);
  const warning = showsTypographyWarning(model, texts);

  const nodeCardRef = useRef(nodeCard);
  nodeCardRef.current = nodeCard;
  const save = useCallback(
    (edit: Partial<GeneratorCardParams>, options: SaveOptions = {}): Promise<boolean> => {
      const state = store.getState();
      const current = selectGeneratorCard(nodeCardRef.current.id)(state) ?? nodeCardRef.current;
      const record = saveRecord(current.params, latest.current, edit);
      return state.saveGeneratorCard(
        current.id,
        options.workflowId ?? current.workflowId,
        record,
        options.markRatiosCustomized ?? false,
      );
    },
    [store, latest],
  );

  // The parameters of the card as the call-to-action sends them: the save record without an edit.
  const dispatchRecord = useCallback((): { workflowId: string; params: GeneratorCardParams } => {
    const current = selectGeneratorCard(nodeCardRef.current.id)(store.getState()) ?? nodeCardRef.current;
    return { workflowId: current.workflowId, params: saveRecord(current.params, latest.current) };
  }, [store, latest]);

  // The card as the store holds it now, for edits that follow an awaited call.
  const currentParams = useCallback(
    (): GeneratorCardParams =>
      (selectGeneratorCard(nodeCardRef.current.id)(store.getState()) ?? nodeCardRef.current).params,
    [store],
  );

  return {
    services,
    card,
    workflows,
    workflow,
    personaRequired,
    model,
    resolution,
    logos,
    price,
    warning,
    ratios: storedList(card.params.aspectRatios),
    texts,
    composing,
    setText,
    save,
    dispatchRecord,
    currentParams,
  };
}

export type GeneratorCardEditor = ReturnType<typeof useGeneratorCardEditor>;
export type { CardServices };
