import { APP_ICON_SRC } from "./appIcon";

export function LoadingScreen() {
  return (
    <div className="pop-canvas-bg flex h-full w-full flex-col items-center justify-center gap-3 text-[12px] font-black">
      <img
        src={APP_ICON_SRC}
        alt="Lumacrest"
        draggable={false}
        className="rounded-2xl border-2 border-black"
        style={{ width: 56, height: 56, boxShadow: "4px 4px 0px #111111" }}
      />
      <span className="pop-sticker rounded-md px-3 py-1 text-[12px]">⚡ 正在加载 Lumacrest 本地画布工作台…</span>
    </div>
  );
}
