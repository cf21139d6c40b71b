// A card's image with what it shows while the pointer is on it: the zoom button that opens the
// lightbox and, where the file may leave the window, the drag-out strip. A double click on the
// image opens the lightbox too. Marks that always stand over the image come as `marks`, marks
// that only show on hover as `hoverMarks`.

import type { CSSProperties, ReactNode } from "react";
import type { DeliveryActions } from "./deliveryActions";
import { DragOutStrip, ZoomButton } from "./imageOverlayControls";
import { useHover } from "./useHover";

export interface FrameImage {
  src: string;
  alt: string;
  title: string;
  className: string;
  style?: CSSProperties;
}

export interface FrameDragOut {
  className: string;
  title: string;
  text: ReactNode;
}

interface HoverImageFrameProps {
  className: string;
  style?: CSSProperties;
  image: FrameImage;
  zoom: { title: string; label: string };
  // Null where the file cannot be dragged out (the browser preview).
  dragOut: FrameDragOut | null;
  delivery: Pick<DeliveryActions, "openLightbox" | "onDragStart">;
  marks?: ReactNode;
  hoverMarks?: ReactNode;
}

export function HoverImageFrame({
  className,
  style,
  image,
  zoom,
  dragOut,
  delivery,
  marks,
  hoverMarks,
}: HoverImageFrameProps) {
  const { hovered, hoverHandlers } = useHover();
  return (
    <div className={className} style={style} {...hoverHandlers}>
      <img
        src={image.src}
        alt={image.alt}
        title={image.title}
        draggable={false}
        className={image.className}
        style={image.style}
        onDoubleClick={delivery.openLightbox}
      />
      {marks}
      {hovered && (
        <>
          <ZoomButton title={zoom.title} label={zoom.label} onOpen={delivery.openLightbox} />
          {hoverMarks}
          {dragOut && (
            <DragOutStrip
              className={dragOut.className}
              title={dragOut.title}
              onDragStart={delivery.onDragStart}
              text={dragOut.text}
            />
          )}
        </>
      )}
    </div>
  );
}
