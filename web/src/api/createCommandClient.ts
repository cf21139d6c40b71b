import { type BrowserFacilities } from "./browserFacilities";
import { createDesktopCommands, type ModeClient } from "./desktopCommands";
import { createPreviewCommands } from "./previewCommands";
import type { ShellAccess } from "./shellInterface";
import type { StudioClient } from "./studioClient";
import type { PreviewBackendApi } from "../preview/previewBackendApi";

export interface CommandClientDeps {
  shell: ShellAccess;
  preview: PreviewBackendApi;
  browser: BrowserFacilities;
}

// The page's road to the backend. Each call asks the shell's marker afresh whether the page runs
// in the desktop studio, and goes to the backend command or to the browser preview accordingly.
export function createCommandClient(deps: CommandClientDeps): StudioClient {
  const desktop = createDesktopCommands(deps.shell);
  const preview = createPreviewCommands(deps.preview, deps.browser);
  const modeOfCall = (): ModeClient => (deps.shell.isDesktop() ? desktop : preview);

  const client = { isDesktop: () => deps.shell.isDesktop() } as StudioClient;
  for (const name of Object.keys(desktop) as (keyof ModeClient)[]) {
    const method = (...args: unknown[]) => (modeOfCall()[name] as (...args: unknown[]) => unknown)(...args);
    (client as unknown as Record<string, unknown>)[name] = method;
  }
  return client;
}
