// The extra description and the card's product logos: the picker toggle, the custom logo pick and
// the way to the logo library in the header row, the text area, and the chips of what the card
// will send.

import { ChevronDown, Plus, Tags } from "lucide-react";
import { useEffect, useMemo, useRef, useState, type RefObject } from "react";
import { logoPickerToggleText } from "../cardLabels";
import { withAddedId, withoutEntry } from "../generatorCardParams";
import { toggledPickerLogo, type AutoLogoIds } from "../logoPicker";
import type { GeneratorCardActions } from "./generatorCardActions";
import { liveTextField } from "./liveTextField";
import { LogoChips } from "./LogoChips";
import { LogoPickerPanel } from "./LogoPickerPanel";
import { SectionHeading } from "./SectionHeading";
import type { GeneratorCardEditor } from "./useGeneratorCardEditor";

// Closes the picker on Escape and on a press anywhere outside the header row. Presses are caught
// on their way down, since the canvas stops them from bubbling up to the document.
function useClosingPicker(open: boolean, headerRow: RefObject<HTMLElement | null>, close: () => void) {
  useEffect(() => {
    if (!open) return;
    const onPress = (event: PointerEvent) => {
      const row = headerRow.current;
      if (row && event.target instanceof Node && row.contains(event.target)) return;
      close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    document.addEventListener("pointerdown", onPress, true);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("pointerdown", onPress, true);
      document.removeEventListener("keydown", onKey);
    };
  }, [open, headerRow, close]);
}

const kSmallButton = "flex items-center gap-1 rounded-md px-1.5 py-0.5 text-[10px] font-black";

export function LogoSection({
  editor,
  actions,
  title,
}: {
  editor: GeneratorCardEditor;
  actions: GeneratorCardActions;
  title: string;
}) {
  const { logos, save } = editor;
  const productLogos = editor.services.store((state) => state.productLogos);
  const [pickerOpen, setPickerOpen] = useState(false);
  const headerRow = useRef<HTMLDivElement>(null);
  const close = useMemo(() => () => setPickerOpen(false), []);
  useClosingPicker(pickerOpen, headerRow, close);

  const auto: AutoLogoIds = useMemo(
    () => ({
      active: new Set(logos.activeAutoLogos.map((logo) => logo.id)),
      dismissed: new Set(logos.dismissedAutoLogos.map((logo) => logo.id)),
    }),
    [logos],
  );
  const lists = { selectedLogoIds: logos.selectedLogoIds, excludedAutoLogoIds: logos.excludedAutoLogoIds };
  const selectedCount = logos.shownSelectedLogos.length;
  const toggleChip = pickerOpen || selectedCount > 0 ? "lc-amber-chip" : "lc-subtle-btn";

  return (
    <section>
      <div ref={headerRow} className="relative">
        <SectionHeading
          title={title}
          hint={
            <div className="flex shrink-0 items-center gap-1.5">
              <button
                type="button"
                className={`${toggleChip} ${kSmallButton}`}
                aria-label="从产品Logo库添加到卡片"
                aria-expanded={pickerOpen}
                onClick={() => setPickerOpen((open) => !open)}
              >
                {logoPickerToggleText(selectedCount)}
                <ChevronDown
                  size={11}
                  strokeWidth={3}
                  className={pickerOpen ? "rotate-180 transition-transform" : "transition-transform"}
                  aria-hidden
                />
              </button>
              <button
                type="button"
                className={`lc-subtle-btn ${kSmallButton}`}
                aria-label="添加自定义产品Logo图"
                onClick={() => void actions.addCustomLogo()}
              >
                <Plus size={11} strokeWidth={3} aria-hidden />
                传图
              </button>
              <button
                type="button"
                className={`lc-subtle-btn ${kSmallButton}`}
                title="打开左侧「产品Logo」图库维护增删与触发词"
                aria-label="打开产品Logo图库管理"
                onClick={actions.openLogoLibrary}
              >
                <Tags size={11} strokeWidth={3} aria-hidden />
                维护
              </button>
            </div>
          }
        />
        {pickerOpen && (
          <LogoPickerPanel
            logos={productLogos}
            auto={auto}
            lists={lists}
            onToggle={(logoId) => void save({ ...toggledPickerLogo(logoId, auto, lists) })}
            onClose={close}
          />
        )}
      </div>
      <textarea
        rows={2}
        className="pop-input nodrag w-full select-text resize-none rounded-lg px-2.5 py-1.5 text-[11px] font-bold"
        aria-label="扩展画面描述"
        placeholder="可不填（系统已按标题自动重绘背景、展示画面与穿搭表情）；如需指定细节或提及产品可在此补充…"
        {...liveTextField(editor, "extraPrompt")}
      />
      <LogoChips
        activeAutoLogos={logos.activeAutoLogos}
        shownSelectedLogos={logos.shownSelectedLogos}
        customLogoPaths={logos.customLogoPaths}
        dismissedCount={logos.dismissedAutoLogos.length}
        onExcludeAuto={(logoId) => {
          const excluded = withAddedId(logos.excludedAutoLogoIds, logoId);
          if (excluded) void save({ excludedAutoLogoIds: excluded });
        }}
        onUnselect={(logoId) => void save({ selectedLogoIds: withoutEntry(logos.selectedLogoIds, logoId) })}
        onRemoveCustom={(path) => void save({ customLogoPaths: withoutEntry(logos.customLogoPaths, path) })}
        onRestoreAuto={() => void save({ excludedAutoLogoIds: [] })}
      />
    </section>
  );
}
