// Portraits, held as the data: URLs the browser read. The newest comes first; at most one is the
// default.

import type { PersonaPhoto } from "../api/types";
import type { PreviewWorkspace } from "./demoWorkspace";
import type { PreviewClock } from "./previewClock";

export function defaultPersonaPath(workspace: PreviewWorkspace): string | null {
  return workspace.personas.find((persona) => persona.isDefault)?.localFilePath ?? null;
}

export function addPersonaDataUrl(
  workspace: PreviewWorkspace,
  clock: PreviewClock,
  label: string | null,
  dataUrl: string,
  makeDefault: boolean,
): PersonaPhoto {
  const isDefault = makeDefault || workspace.personas.length === 0;
  if (isDefault) for (const persona of workspace.personas) persona.isDefault = false;
  const persona: PersonaPhoto = {
    id: `per_${clock.nowMillis()}`,
    label: label || `出镜人像 ${workspace.personas.length + 1}`,
    localFilePath: dataUrl,
    isDefault,
    createdAt: clock.nowSeconds(),
  };
  workspace.personas.unshift(persona);
  return persona;
}

// An id that names no portrait leaves none as the default.
export function setDefaultPersona(workspace: PreviewWorkspace, personaId: string): PersonaPhoto[] {
  for (const persona of workspace.personas) persona.isDefault = persona.id === personaId;
  return workspace.personas;
}

export function deletePersona(workspace: PreviewWorkspace, personaId: string): PersonaPhoto[] {
  workspace.personas = workspace.personas.filter((persona) => persona.id !== personaId);
  const [first] = workspace.personas;
  if (first && !workspace.personas.some((persona) => persona.isDefault)) first.isDefault = true;
  return workspace.personas;
}
