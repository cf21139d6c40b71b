// The model box: the price of one image, the model list (each model priced at its own pick of the
// card's resolution), the resolution buttons, the pop effect and the typography warning.

import { Cpu, TriangleAlert, Wand2 } from "lucide-react";
import { ChoiceChip } from "../../frame/ChoiceChip";
import { MODEL_CATALOG } from "../../rules/modelCatalog";
import { modelOptionPrice } from "../../rules/price";
import { modelOptionText, perImagePriceText, POP_EFFECT_CHOICES } from "../cardLabels";
import { modelSwitch, storedText } from "../generatorCardParams";
import type { GeneratorCardEditor } from "./useGeneratorCardEditor";

const kSelect = "pop-input nodrag w-full rounded-md px-2 py-1.5 text-[11px] font-bold";

export function ModelSection({ editor }: { editor: GeneratorCardEditor }) {
  const { model, resolution, price, save, warning } = editor;
  return (
    <section
      className="flex flex-col gap-2 rounded-lg p-2.5"
      style={{ background: "var(--bg-input)", border: "2px solid var(--border-subtle)" }}
    >
      <div className="flex items-center justify-between gap-2">
        <span className="flex items-center gap-1 text-[11px] font-black" style={{ color: "var(--text-primary)" }}>
          <Cpu size={13} strokeWidth={2.6} style={{ color: "var(--pop-magenta)" }} aria-hidden />
          生图模型与单张价格
        </span>
        <span className="lc-amber-text text-[11px] font-black">{perImagePriceText(price.perImage)}</span>
      </div>
      <select
        className={kSelect}
        aria-label="选择生图模型"
        value={model.model_id}
        onChange={(event) => void save(modelSwitch(event.currentTarget.value, resolution))}
      >
        {MODEL_CATALOG.map((entry) => {
          const option = modelOptionPrice(entry, resolution, price.refCount);
          return (
            <option key={entry.model_id} value={entry.model_id}>
              {modelOptionText(entry, option.resolution, option.credits)}
            </option>
          );
        })}
      </select>
      <div className="flex items-center gap-2">
        <span className="text-[10px] font-black" style={{ color: "var(--text-secondary)" }}>
          输出清晰度档位
        </span>
        {model.resolutions.map((entry) => (
          <ChoiceChip
            key={entry.resolution}
            pressed={entry.resolution === resolution}
            className="rounded-md px-2 py-0.5 text-[11px] font-black"
            idleLook="lc-subtle-btn"
            onClick={() => void save({ qualityTier: entry.resolution })}
          >
            {entry.resolution}
          </ChoiceChip>
        ))}
      </div>
      <div className="flex items-center gap-2">
        <span className="flex shrink-0 items-center gap-1 text-[10px] font-black" style={{ color: "var(--text-secondary)" }}>
          <Wand2 size={12} strokeWidth={2.6} style={{ color: "var(--pop-magenta)" }} aria-hidden />
          主体网感增强
        </span>
        <select
          className={kSelect}
          aria-label="主体网感增强"
          value={storedText(editor.card.params.subjectPopFx)}
          onChange={(event) => void save({ subjectPopFx: event.currentTarget.value })}
        >
          {POP_EFFECT_CHOICES.map((choice) => (
            <option key={choice.value} value={choice.value}>
              {choice.text}
            </option>
          ))}
        </select>
      </div>
      {warning && (
        <div className="lc-warning-box flex items-start gap-1.5 rounded-md px-2 py-1.5 text-[10px] font-bold">
          <TriangleAlert size={13} strokeWidth={2.6} className="mt-px shrink-0" aria-hidden />
          Flux 系列直出中文汉字易乱码，中文标题封面建议优先选用 GPT / Nano Banana / 即梦 / 可灵 / 海螺模型。
        </div>
      )}
    </section>
  );
}
