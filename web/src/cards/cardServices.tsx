// What the cards work with: the studio store they read and act through, and the command client for
// the few calls they make themselves (pick, paste, copy, save, drag out). The page's own store and
// client serve unless a provider hands others, as the cards' tests do.

import { createContext, useContext, type ReactNode } from "react";
import { commandClient } from "../api/commandClient";
import type { StudioClient } from "../api/studioClient";
import type { StudioStore } from "../store/createStudioStore";
import { useStudioStore } from "../store/useStudioStore";

export interface CardServices {
  store: StudioStore;
  client: StudioClient;
}

const pageServices: CardServices = { store: useStudioStore, client: commandClient };

const CardServicesContext = createContext<CardServices>(pageServices);

export function CardServicesProvider({ services, children }: { services: CardServices; children: ReactNode }) {
  return <CardServicesContext.Provider value={services}>{children}</CardServicesContext.Provider>;
}

export function useCardServices(): CardServices {
  return useContext(CardServicesContext);
}
