// The output ratios, several at once; the last one left cannot be switched off.

import { Check } from "lucide-react";
import { ASPECT_RATIO_CHOICES } from "../generatorCardParams";

export function RatioSection({ ratios, onToggle }: { ratios: readonly string[]; onToggle(ratio: string): void }) {
  return (
    <section>
      <div className="mb-1.5 flex items-center justify-between gap-2">
        <h3 className="text-[11px] font-black" style={{ color: "var(--text-primary)" }}>
          并发输出尺寸（多选同时出图）
        </h3>
        <span className="lc-amber-text text-[10px] font-black">已勾选 {ratios.length} 个尺寸</span>
      </div>
      <div className="grid grid-cols-4 gap-2">
        {ASPECT_RATIO_CHOICES.map((ratio) => {
          const on = ratios.includes(ratio);
          return (
            <button
              key={ratio}
              type="button"
              role="checkbox"
              aria-checked={on}
              aria-pressed={on}
              aria-label={`输出尺寸 ${ratio}`}
              className={`flex items-center justify-center gap-1.5 rounded-md px-1 py-1.5 text-[11px] font-black ${on ? "lc-amber-chip" : "lc-subtle-btn"}`}
              onClick={() => onToggle(ratio)}
            >
              {ratio}
              <span
                className="flex h-3.5 w-3.5 items-center justify-center rounded-sm"
                style={{ border: "2px solid #111111", background: on ? "#111111" : "transparent" }}
                aria-hidden
              >
                {on && <Check size={9} strokeWidth={4} color="#FFD600" />}
              </span>
            </button>
          );
        })}
      </div>
    </section>
  );
}
