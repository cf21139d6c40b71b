// Saved portraits that new cards can take as their persona.

import type { PersonaPhoto } from "../api/types";
import { showFailure, type StoreContext } from "./storeContext";

export interface PersonaActions {
  // Opens the file dialog; the new portrait, or null when the dialog was cancelled or failed.
  addPersonaFromDisk(makeDefault: boolean): Promise<PersonaPhoto | null>;
  setDefaultPersona(personaId: string): Promise<boolean>;
  deletePersona(personaId: string): Promise<boolean>;
}

export function createPersonaSlice(ctx: StoreContext): PersonaActions {
  const { client, set, get } = ctx;

  async function showPersonas(request: () => Promise<PersonaPhoto[]>, announce?: () => void): Promise<boolean> {
    try {
      set({ personas: await request() });
      announce?.();
      return true;
    } catch (error) {
      showFailure(ctx, error);
      return false;
    }
  }

  return {
    async addPersonaFromDisk(makeDefault) {
      try {
        const persona = await client.pickAndAddPersona(makeDefault);
        if (persona === null) return null;
        // The add may have changed which portrait is the default: the whole list is read again.
        const payload = await client.bootstrap();
        set({ personas: payload.personas });
        get().pushToast("success", `已添加常用出镜人像「${persona.label}」`);
        return persona;
      } catch (error) {
        // A failed reload leaves the stored portrait off the list until the next reload.
        showFailure(ctx, error);
        return null;
      }
    },
    setDefaultPersona(personaId) {
      return showPersonas(
        () => client.setDefaultPersona(personaId),
        () => get().pushToast("success", "已设为新建卡片默认自动填入人像"),
      );
    },
    deletePersona(personaId) {
      return showPersonas(() => client.deletePersona(personaId));
    },
  };
}
