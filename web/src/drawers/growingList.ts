// A long list drawn a page at a time: more entries are drawn as the scroll nears the end of what
// is drawn, so a gallery of thousands costs no more to draw than its first screens.

import { useEffect, useRef, useState, type RefObject } from "react";

export const GROWING_LIST_PAGE = 12;
// How far below the visible part the drawn entries must reach.
const kDrawAheadPx = 800;

export interface GrowingList {
  scrollRef: RefObject<HTMLDivElement | null>;
  shownCount: number;
  onScroll(): void;
  // Back to the first page, scrolled to the top: for a list that now shows something else.
  restart(): void;
}

export function useGrowingList(total: number): GrowingList {
  const scrollRef = useRef<HTMLDivElement | null>(null);
  const [count, setCount] = useState(GROWING_LIST_PAGE);

  const growIfNearEnd = () => {
    const list = scrollRef.current;
    if (!list || count >= total) return;
    if (list.scrollHeight - list.scrollTop - list.clientHeight < kDrawAheadPx) setCount(count + GROWING_LIST_PAGE);
  };
  // After a drawing that changed how much is drawn or listed, until the drawn entries fill the view
  // and the distance ahead; a drawing that changed neither (a keystroke in a filter field) forces
  // no layout.
  useEffect(growIfNearEnd, [count, total]);

  return {
    scrollRef,
    shownCount: Math.min(count, total),
    onScroll: growIfNearEnd,
    restart() {
      if (scrollRef.current) scrollRef.current.scrollTop = 0;
      setCount(GROWING_LIST_PAGE);
    },
  };
}
