// The saved portraits: at most ten, one of them the default that new cards take.

import { Plus, Star, Trash2 } from "lucide-react";
import { resolveImageSource } from "../api/imageSource";
import type { PersonaPhoto } from "../api/types";
import { DrawerHeader, DrawerScrollArea } from "../library/DrawerHeader";
import { RowIconButton } from "../library/RowIconButton";
import { useStudioStore } from "../store/useStudioStore";

export const PERSONA_LIMIT = 10;

export function PersonasDrawer() {
  const personas = useStudioStore((state) => state.personas);
  return (
    <>
      <DrawerHeader
        title="常用出镜人像库"
        subtitle={`${personas.length} / ${PERSONA_LIMIT} 张`}
        closeTooltip="收起人像面板"
      >
        <p className="text-[11px] opacity-70">
          设为默认的人像照会在每次新建「换人生成卡」时自动填入，免去重复上传。
        </p>
        <button
          type="button"
          className="pop-cta flex w-full items-center justify-center gap-1.5 rounded-lg py-2 text-[11px]"
          // The first portrait becomes the default.
          onClick={() => void useStudioStore.getState().addPersonaFromDisk(personas.length === 0)}
        >
          <Plus size={14} aria-hidden="true" />
          上传本人出镜照片
        </button>
      </DrawerHeader>
      <DrawerScrollArea>
        <div className="grid grid-cols-2 gap-2.5 p-3">
          {personas.map((persona) => (
            <PersonaTile key={persona.id} persona={persona} />
          ))}
        </div>
      </DrawerScrollArea>
    </>
  );
}

function PersonaTile({ persona }: { persona: PersonaPhoto }) {
  return (
    <div
      className="overflow-hidden rounded-xl border"
      style={{
        borderColor: persona.isDefault ? "var(--accent-amber)" : "var(--border-subtle)",
        background: "var(--bg-surface-elevated)",
      }}
    >
      <div className="relative aspect-square">
        <img
          src={resolveImageSource(persona.localFilePath)}
          alt={persona.label}
          className="h-full w-full object-cover"
        />
        {persona.isDefault && (
          <span className="pop-sticker absolute top-1.5 left-1.5 rounded px-1 text-[9px]">默认自动填入</span>
        )}
      </div>
      <div className="flex items-center gap-1 p-1.5">
        <span className="min-w-0 flex-1 truncate text-[11px]">{persona.label}</span>
        {!persona.isDefault && (
          <RowIconButton
            icon={Star}
            tone="favour"
            title="设为默认人像"
            label="设为默认人像"
            tight
            onClick={() => void useStudioStore.getState().setDefaultPersona(persona.id)}
          />
        )}
        <RowIconButton
          icon={Trash2}
          tone="remove"
          title="从常用列表移除（已有卡片引用不受影响）"
          label="移除常用人像"
          tight
          onClick={() => void useStudioStore.getState().deletePersona(persona.id)}
        />
      </div>
    </div>
  );
}
