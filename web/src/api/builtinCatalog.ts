import { previewBackend } from "../preview/previewBackend";
import type { BuiltinTemplateRow, PreviewBackendApi } from "../preview/previewBackendApi";
import { pageShell } from "./shellInterface";
import type { WorkflowRow } from "./types";

export const kBuiltinCatalogFailedMessage = "加载本地内置工作流与配置失败";

export interface BuiltinCatalog {
  workflows: WorkflowRow[];
}

export interface BuiltinCatalogDeps {
  isDesktop(): boolean;
  fetch(address: string): Promise<Response>;
  preview: Pick<PreviewBackendApi, "seedBuiltinTemplatesIfEmpty">;
}

// The workflow catalog from the page's own origin, read once per start-up. The browser preview
// also seeds its template library from the built-in template list, fetched alongside.
export async function loadBuiltinCatalogWith(deps: BuiltinCatalogDeps): Promise<BuiltinCatalog> {
  const desktop = deps.isDesktop();
  const addresses = desktop ? ["/builtin/workflows.json"] : ["/builtin/workflows.json", "/builtin/templates.json"];
  const responses = await Promise.all(addresses.map((address) => deps.fetch(address)));
  if (responses.some((response) => !response.ok)) throw new Error(kBuiltinCatalogFailedMessage);
  const [workflowsResponse, templatesResponse] = responses;
  const workflows = (await workflowsResponse.json()) as WorkflowRow[];
  if (templatesResponse) {
    deps.preview.seedBuiltinTemplatesIfEmpty((await templatesResponse.json()) as BuiltinTemplateRow[]);
  }
  return { workflows };
}

// The loader as the page's start-up uses it: its own origin, its own preview backend.
export function loadBuiltinCatalog(): Promise<BuiltinCatalog> {
  return loadBuiltinCatalogWith({
    isDesktop: pageShell.isDesktop,
    fetch: (address) => fetch(address),
    preview: previewBackend,
  });
}
