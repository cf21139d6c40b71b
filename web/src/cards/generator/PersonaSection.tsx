// The persona slot: the saved portraits to choose from, the card's own portrait when it is none of
// them, and the add button. The slot is also the persona drop zone of the card.

import { UserPlus } from "lucide-react";
import { resolveImageSource } from "../../api/imageSource";
import type { PersonaPhoto } from "../../api/types";
import type { DropZoneHandlers } from "./generatorDropZone";
import { SectionHeading } from "./SectionHeading";

interface PersonaSectionProps {
  cardId: string;
  personas: readonly PersonaPhoto[];
  personaImagePath: string | null;
  isDropTarget: boolean;
  dropHandlers: DropZoneHandlers;
  onChoose(path: string): void;
  onAdd(): void;
}

const kChosenLook = { border: "2px solid #FF2E63", transform: "scale(1.05)", boxShadow: "2.5px 2.5px 0px #111111" };
const kPlainLook = { border: "2px solid var(--border-subtle)" };

export function PersonaSection(props: PersonaSectionProps) {
  const { cardId, personas, personaImagePath, isDropTarget, dropHandlers, onChoose, onAdd } = props;
  const own = personaImagePath ? personaImagePath : null;
  const ownIsUnsaved = own !== null && !personas.some((persona) => persona.localFilePath === own);
  const hint = isDropTarget ? (
    <span className="lc-emerald-chip rounded px-1.5 py-px text-[10px] font-black">松手设为本卡出镜人像</span>
  ) : (
    "保留五官 · 可直接拖入照片替换"
  );
  return (
    <section
      data-drop-zone="generator-persona"
      data-card-id={cardId}
      aria-label="出镜人像槽位（支持拖入照片）"
      className="rounded-lg p-1.5"
      style={
        isDropTarget
          ? { boxShadow: "0 0 0 2px var(--pop-emerald)", background: "rgba(0, 230, 118, 0.08)" }
          : undefined
      }
      {...dropHandlers}
    >
      <SectionHeading title="2. 你的出镜人像" hint={hint} />
      <div className="flex items-center gap-2 overflow-x-auto px-1 py-1.5">
        {personas.map((persona) => {
          const chosen = persona.localFilePath === own;
          return (
            <button
              key={persona.id}
              type="button"
              title={persona.label}
              aria-pressed={chosen}
              className="h-11 w-11 shrink-0 overflow-hidden rounded-md p-0 transition-transform"
              style={chosen ? kChosenLook : kPlainLook}
              onClick={() => onChoose(persona.localFilePath)}
            >
              <img
                src={resolveImageSource(persona.localFilePath)}
                alt={persona.label}
                draggable={false}
                className="h-full w-full object-cover"
              />
            </button>
          );
        })}
        {ownIsUnsaved && (
          <img
            src={resolveImageSource(own)}
            alt="当前人像"
            draggable={false}
            className="h-11 w-11 shrink-0 rounded-md object-cover"
            style={{ border: "2px solid var(--accent-amber)" }}
          />
        )}
        <button
          type="button"
          className="flex h-11 shrink-0 items-center gap-1 rounded-md border-2 border-dashed px-2 text-[10px] font-black"
          style={{ borderColor: "var(--border-subtle)", color: "var(--text-primary)", background: "var(--bg-input)" }}
          onClick={onAdd}
        >
          <UserPlus size={14} strokeWidth={2.6} aria-hidden />
          {personas.length === 0 ? "上传本人照" : "+新增"}
        </button>
      </div>
    </section>
  );
}
