// The page's one studio store, on the page's one command client. Components read it through
// selectors (useStudioStore(selector)); actions are read from the state like fields.

import { commandClient } from "../api/commandClient";
import { createStudioStore } from "./createStudioStore";

export const useStudioStore = createStudioStore(commandClient);
