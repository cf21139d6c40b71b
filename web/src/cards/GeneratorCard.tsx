// The generator card: where a cover is prepared (workflow, reference, persona, titles, logos,
// model, pop effect, ratios) and its batch dispatched. Every edit is saved at once through the
// store; the card is the drop zone of its reference slot and takes pasted images as reference.

import type { NodeProps } from "@xyflow/react";
import { memo } from "react";
import type { GeneratorCard } from "../api/types";
import type { GeneratorCardNode as GeneratorCardFlowNode } from "../canvas/cardGraph";
import { selectIsSubmitting } from "../store/selectors";
import { CardHandles } from "./CardHandles";
import { generatorSectionTitles } from "./cardLabels";
import { toggledRatios } from "./generatorCardParams";
import { DispatchButton } from "./generator/DispatchButton";
import { generatorCardActions } from "./generator/generatorCardActions";
import { GeneratorCardHeader } from "./generator/GeneratorCardHeader";
import { generatorDropZoneHandlers, isDropTargetOf } from "./generator/generatorDropZone";
import { LogoSection } from "./generator/LogoSection";
import { ModelSection } from "./generator/ModelSection";
import { PersonaSection } from "./generator/PersonaSection";
import { RatioSection } from "./generator/RatioSection";
import { ReferenceSection } from "./generator/ReferenceSection";
import { TitleSection } from "./generator/TitleSection";
import { useGeneratorCardEditor } from "./generator/useGeneratorCardEditor";
import { WorkflowSwitch } from "./generator/WorkflowSwitch";

interface CardBodyProps {
  card: GeneratorCard;
  selected: boolean;
}

const GeneratorCardBody = memo(function GeneratorCardBody({ card: nodeCard, selected }: CardBodyProps) {
  const editor = useGeneratorCardEditor(nodeCard);
  const { card, services, personaRequired, save } = editor;
  const { store } = services;
  const cardId = card.id;
  const submitting = store(selectIsSubmitting(cardId));
  const personas = store((state) => state.personas);
  const refTarget = store((state) => isDropTargetOf(state.activeDropTarget, "generator-ref", cardId));
  const personaTarget = store((state) => isDropTargetOf(state.activeDropTarget, "generator-persona", cardId));
  const actions = generatorCardActions(editor);
  const titles = generatorSectionTitles(personaRequired);

  const toggleRatio = (ratio: string) => {
    const aspectRatios = toggledRatios(editor.ratios, ratio);
    if (aspectRatios) void save({ aspectRatios }, { markRatiosCustomized: true });
  };

  return (
    <div
      className={`pop-card relative select-none ${selected || refTarget ? "pop-card-selected" : ""}`}
      style={{ width: 412 }}
      data-drop-zone="generator-ref"
      data-card-id={cardId}
      onPaste={actions.onPaste}
      {...generatorDropZoneHandlers(store, "generator-ref", cardId)}
    >
      <CardHandles />
      {refTarget && (
        <div className="pop-sticker pointer-events-none absolute -right-3 -top-4 z-30 rounded-md px-2 py-1 text-[11px]">
          松手替换此卡参考封面
        </div>
      )}
      <GeneratorCardHeader derived={Boolean(card.sourceResultCardId)} onDelete={actions.requestDelete} />
      <div className="flex flex-col gap-3 p-3">
        <WorkflowSwitch
          workflows={editor.workflows}
          currentId={editor.workflow?.workflow_id}
          onSwitch={(workflowId) => void save({}, { workflowId })}
        />
        <ReferenceSection params={card.params} onPickTemplate={actions.openTemplatePicker} onUpload={actions.uploadReference} />
        {personaRequired && (
          <PersonaSection
            cardId={cardId}
            personas={personas}
            personaImagePath={card.params.personaImagePath}
            isDropTarget={personaTarget}
            dropHandlers={generatorDropZoneHandlers(store, "generator-persona", cardId)}
            onChoose={(path) => void save({ personaImagePath: path })}
            onAdd={() => void actions.addPersona()}
          />
        )}
        <TitleSection editor={editor} title={titles.titles} />
        <LogoSection editor={editor} actions={actions} title={titles.extra} />
        <ModelSection editor={editor} />
        <RatioSection ratios={editor.ratios} onToggle={toggleRatio} />
        <DispatchButton
          ratioCount={editor.ratios.length}
          totalCredits={editor.price.total}
          submitting={submitting}
          onDispatch={actions.dispatch}
        />
      </div>
    </div>
  );
});

// The node's other props (its position among them) change on every frame of a drag; the card is
// drawn again only when its record or its selection does.
function GeneratorCardComponent({ data, selected }: NodeProps<GeneratorCardFlowNode>) {
  return <GeneratorCardBody card={data.card} selected={selected} />;
}

export const GeneratorCardNode = memo(GeneratorCardComponent);
