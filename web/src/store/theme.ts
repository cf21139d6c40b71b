// The page's colours follow the root element's data-theme attribute.
export function applyTheme(theme: string): void {
  document.documentElement.setAttribute("data-theme", theme === "light" ? "light" : "dark");
}
