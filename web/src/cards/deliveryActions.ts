// What both image-holding cards do with their file: copy it to the system clipboard, save it under
// the suggested name, drag it out of the window, and open it in the lightbox. Failures end as
// error toasts; a cancelled save dialog shows nothing.

import type { DragEvent } from "react";
import { resolveImageSource } from "../api/imageSource";
import type { CardServices } from "./cardServices";
import { toastFailure } from "./cardToasts";

export interface DeliveryTexts {
  copied: string;
  saved: string;
}

export const RESULT_DELIVERY_TEXTS: DeliveryTexts = {
  copied: "已复制高清封面到系统剪贴板，可直接 Cmd/Ctrl+V 粘贴",
  saved: "高清封面已另存到本地",
};

export const IMAGE_DELIVERY_TEXTS: DeliveryTexts = {
  copied: "已复制图片到系统剪贴板",
  saved: "图片已另存到本地",
};

export function deliveryActions(
  { store, client }: CardServices,
  filePath: string,
  suggestedName: string,
  texts: DeliveryTexts,
) {
  return {
    async copy() {
      try {
        await client.copyCoverToClipboard(filePath);
        store.getState().pushToast("success", texts.copied);
      } catch (error) {
        toastFailure(store, error);
      }
    },
    async saveAs() {
      try {
        const saved = await client.saveCoverAs(filePath, suggestedName);
        if (saved !== null) store.getState().pushToast("success", texts.saved);
      } catch (error) {
        toastFailure(store, error);
      }
    },
    // Inside the desktop shell the page's own drag gives way to a drag of the file by the system;
    // in a plain browser the page's drag goes on and carries nothing.
    onDragStart(event: DragEvent<HTMLElement>) {
      event.stopPropagation();
      if (!client.isDesktop()) return;
      event.preventDefault();
      client.startNativeDrag(filePath).catch((error: unknown) => toastFailure(store, error));
    },
    openLightbox() {
      store.getState().setLightboxImageSrc(resolveImageSource(filePath));
    },
  };
}

export type DeliveryActions = ReturnType<typeof deliveryActions>;
