// Where the service hands out API keys; the dialog links to it and shows it without its scheme.

export const KIE_API_KEY_PAGE_URL = "https://kie.ai/api-key";

export function addressWithoutScheme(url: string): string {
  return url.replace(/^[a-z][a-z0-9+.-]*:\/\//i, "");
}
