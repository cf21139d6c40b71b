// Whether the pointer is over an element, for controls that show only while it is.

import { useMemo, useState } from "react";

export function useHover() {
  const [hovered, setHovered] = useState(false);
  const hoverHandlers = useMemo(
    () => ({
      onPointerEnter: () => setHovered(true),
      onPointerLeave: () => setHovered(false),
    }),
    [],
  );
  return { hovered, hoverHandlers };
}
