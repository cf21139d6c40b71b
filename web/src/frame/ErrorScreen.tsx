// A failed start-up: its message and a button that starts the studio again from the beginning.

import { CircleAlert, RefreshCw } from "lucide-react";
import { useStudioStore } from "../store/useStudioStore";

export function ErrorScreen() {
  const message = useStudioStore((state) => state.initError ?? "");
  const initStudio = useStudioStore((state) => state.initStudio);
  return (
    <div className="pop-canvas-bg flex h-full w-full items-center justify-center p-6">
      <div className="pop-modal flex w-full flex-col gap-4 p-6" style={{ maxWidth: 448 }}>
        <span className="pop-sticker-magenta self-start rounded px-2.5 py-0.5 text-[10px]">OOPS!</span>
        <CircleAlert size={40} strokeWidth={2.5} color="var(--pop-magenta)" className="self-center" aria-hidden="true" />
        <div className="flex flex-col gap-1.5">
          <h1 className="text-[14px] font-black">初始化工作台失败</h1>
          <p className="text-[12px] leading-relaxed break-words opacity-80">{message}</p>
        </div>
        <button
          type="button"
          className="pop-cta flex cursor-pointer items-center justify-center gap-1.5 self-start rounded-lg px-4 py-2 text-[12px]"
          onClick={() => void initStudio(true)}
        >
          <RefreshCw size={14} strokeWidth={2.5} aria-hidden="true" />
          重新加载工作台
        </button>
      </div>
    </div>
  );
}
