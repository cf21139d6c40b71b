// The aspect-ratio chip in the headers of result and image cards.

export function RatioChip({ ratio }: { ratio: string }) {
  return (
    <span
      className="relative z-[1] shrink-0 rounded px-1.5 py-px text-[10px] font-black leading-4"
      style={{
        background: "var(--pop-yellow)",
        color: "#111111",
        border: "2px solid #111111",
        boxShadow: "1.5px 1.5px 0px #111111",
      }}
    >
      {ratio}
    </span>
  );
}
