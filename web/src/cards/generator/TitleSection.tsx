// The main title and the subtitle.

import { liveTextField } from "./liveTextField";
import { SectionHeading } from "./SectionHeading";
import type { GeneratorCardEditor } from "./useGeneratorCardEditor";

export function TitleSection({ editor, title }: { editor: GeneratorCardEditor; title: string }) {
  return (
    <section>
      <SectionHeading title={title} hint="严格继承原模板文字颜色、底框与特效" />
      <div className="flex flex-col gap-2">
        <input
          type="text"
          className="pop-input nodrag w-full select-text rounded-lg px-2.5 py-2 text-[13px] font-bold"
          placeholder="输入主标题（继承原模板字体配色/底框，底部主题图标动态更新）"
          {...liveTextField(editor, "mainTitle")}
        />
        <input
          type="text"
          className="pop-input nodrag w-full select-text rounded-lg px-2.5 py-1.5 text-[11px] font-bold"
          placeholder="选填副标题（留空则自动擦除原模板多余副标题与底条）"
          {...liveTextField(editor, "subTitle")}
        />
      </div>
    </section>
  );
}
