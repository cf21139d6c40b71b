// Local images placed on the open canvas, from dropped paths or from files the page received.

import { isCanvasImageCard, isCanvasImageCardList, requireReply } from "../api/replyShapes";
import type { CanvasImageCard } from "../api/types";
import type { FlowPosition } from "./generatorCardSlice";
import { changeOpenProject, openProjectId, showFailure, type StoreContext } from "./storeContext";

// Cards made from several files at once are laid out this far apart, left to right.
export const IMAGE_CARD_SPACING_X = 312;

export interface ImageCardActions {
  addImageCardsFromPaths(paths: readonly string[], position?: FlowPosition): Promise<boolean>;
  addImageCardsFromFiles(files: readonly File[], position?: FlowPosition): Promise<boolean>;
}

export function createImageCardSlice(ctx: StoreContext): ImageCardActions {
  const { client, set, get } = ctx;

  function placeCreatedCards(projectId: string, cards: CanvasImageCard[]): void {
    set((state) =>
      changeOpenProject(state, projectId, (snapshot) => ({ ...snapshot, imageCards: [...snapshot.imageCards, ...cards] })),
    );
    const text = cards.length === 1 ? `已将图片「${cards[0].title}」放入无限画布` : `已将 ${cards.length} 张图片放入无限画布`;
    get().pushToast("success", text);
  }

  return {
    async addImageCardsFromPaths(paths, position) {
      const projectId = openProjectId(get());
      if (projectId === null || paths.length === 0) return false;
      try {
        // The backend stops at the first path it refuses; cards made before it show at the next load.
        const reply = await client.createCanvasImageCardsFromPaths(
          projectId,
          [...paths],
          position ? position.x : null,
          position ? position.y : null,
        );
        const cards = requireReply(reply, isCanvasImageCardList);
        if (cards.length === 0) return false;
        placeCreatedCards(projectId, cards);
        return true;
      } catch (error) {
        showFailure(ctx, error);
        return false;
      }
    },
    async addImageCardsFromFiles(files, position) {
      const projectId = openProjectId(get());
      if (projectId === null || files.length === 0) return false;
      const created: CanvasImageCard[] = [];
      for (const [index, file] of files.entries()) {
        try {
          const reply = await client.createCanvasImageCardFromFile(
            projectId,
            file,
            position ? position.x + IMAGE_CARD_SPACING_X * index : null,
            position ? position.y : null,
          );
          created.push(requireReply(reply, isCanvasImageCard));
        } catch (error) {
          showFailure(ctx, error);
        }
      }
      if (created.length === 0) return false;
      placeCreatedCards(projectId, created);
      return true;
    },
  };
}
