import { browserFacilitiesOf } from "./browserFacilities";
import { createCommandClient } from "./createCommandClient";
import { pageShell } from "./shellInterface";
import type { StudioClient } from "./studioClient";
import { previewBackend } from "../preview/previewBackend";

// The page's one command client: the desktop shell when the page runs inside the studio, the
// browser preview backend otherwise.
export const commandClient: StudioClient = createCommandClient({
  shell: pageShell,
  preview: previewBackend,
  browser: browserFacilitiesOf(window),
});
