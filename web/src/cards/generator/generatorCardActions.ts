// The generator card's actions that reach beyond one field: picking and pasting images, adding a
// persona, opening the template picker and the logo library, queuing the card for deletion and
// dispatching its batch. Picks that are cancelled change nothing; a refused pick or import says so
// in a toast; a confirmation follows only a save that went through.

import type { ClipboardEvent } from "react";
import type { GeneratorCardParams } from "../../api/types";
import { generatorCardDeleteTarget } from "../cardDeleteTargets";
import { toastFailure } from "../cardToasts";
import { storedList } from "../generatorCardParams";
import type { GeneratorCardEditor } from "./useGeneratorCardEditor";

export const UPLOADED_REFERENCE_TITLE = "自定义参考封面";
export const PASTED_REFERENCE_TITLE = "剪贴板粘贴参考图";

// The first image among the pasted items, or null when the paste holds none (the focused field
// then takes it as ordinary text). An image item without a file still ends the search.
export function pastedImageItem(items: ArrayLike<DataTransferItem> | null | undefined): DataTransferItem | null {
  for (const item of Array.from(items ?? [])) {
    if (item.type.startsWith("image/")) return item;
  }
  return null;
}

export function generatorCardActions(editor: GeneratorCardEditor) {
  const { services, save, currentParams } = editor;
  const { store, client } = services;
  const cardId = editor.card.id;

  async function saveAndConfirm(edit: Partial<GeneratorCardParams>, confirmation?: string): Promise<void> {
    if ((await save(edit)) && confirmation) store.getState().pushToast("success", confirmation);
  }

  return {
    async uploadReference() {
      try {
        const path = await client.pickAndImportImageFile();
        if (path === null) return;
        await saveAndConfirm({ refImageSource: path, refTemplateTitle: UPLOADED_REFERENCE_TITLE });
      } catch (error) {
        toastFailure(store, error);
      }
    },

    onPaste(event: ClipboardEvent<HTMLElement>) {
      const item = pastedImageItem(event.clipboardData?.items);
      if (!item) return;
      event.preventDefault();
      const file = item.getAsFile();
      if (!file) return;
      void (async () => {
        try {
          const path = await client.importClipboardBlob(file);
          await saveAndConfirm(
            { refImageSource: path, refTemplateTitle: PASTED_REFERENCE_TITLE },
            "已粘贴剪贴板图片作为参考封面",
          );
        } catch (error) {
          toastFailure(store, error);
        }
      })();
    },

    async addCustomLogo() {
      try {
        const path = await client.pickAndImportImageFile();
        if (path === null) return;
        const paths = storedList(currentParams().customLogoPaths);
        if (paths.includes(path)) return;
        await saveAndConfirm({ customLogoPaths: [...paths, path] }, "已附加自定义产品 Logo 参考图");
      } catch (error) {
        toastFailure(store, error);
      }
    },

    async addPersona() {
      const makeDefault = store.getState().personas.length === 0;
      // The store reports a refused import itself and answers null, as for a cancelled dialog.
      const persona = await store.getState().addPersonaFromDisk(makeDefault);
      if (persona) await save({ personaImagePath: persona.localFilePath });
    },

    openTemplatePicker() {
      store.getState().setTemplatePickerCardId(cardId);
    },

    // Opens the logos drawer; when it is already open the rail is left as it is (choosing the open
    // tab again would close it).
    openLogoLibrary() {
      const state = store.getState();
      if (state.activeRailTab === "logos" && state.drawerOpen && !state.sidebarCollapsed) return;
      state.setRailTab("logos");
    },

    requestDelete() {
      store.getState().requestDeleteCards([generatorCardDeleteTarget(editor.card, editor.texts.mainTitle)]);
    },

    dispatch() {
      const { workflowId, params } = editor.dispatchRecord();
      void store.getState().triggerBatchGeneration(cardId, workflowId, params);
    },
  };
}

export type GeneratorCardActions = ReturnType<typeof generatorCardActions>;
