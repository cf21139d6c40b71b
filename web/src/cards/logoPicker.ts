// The generator card's logo picker: which library logos it lists for a search, which it shows as
// ticked, and what a click on one does to the card's hand-picked and excluded logo lists.

import type { ProductLogoRecord } from "../api/types";
import { trimUnicodeWhitespace } from "../rules/unicodeWhitespace";

export interface LogoLists {
  selectedLogoIds: string[];
  excludedAutoLogoIds: string[];
}

// What the card's texts call up at this moment.
export interface AutoLogoIds {
  active: ReadonlySet<string>;
  dismissed: ReadonlySet<string>;
}

// Logos whose name or one of whose keywords contains the search text, both lower-cased; all of
// them while the search is blank.
export function filterPickerLogos<L extends Pick<ProductLogoRecord, "name" | "keywords">>(
  logos: readonly L[],
  search: string,
): L[] {
  const wanted = trimUnicodeWhitespace(search).toLowerCase();
  if (wanted === "") return [...logos];
  return logos.filter(
    (logo) =>
      logo.name.toLowerCase().includes(wanted) ||
      logo.keywords.some((keyword) => keyword.toLowerCase().includes(wanted)),
  );
}

export function isPickerLogoChecked(logoId: string, auto: AutoLogoIds, lists: LogoLists): boolean {
  return auto.active.has(logoId) || lists.selectedLogoIds.includes(logoId);
}

// A ticked logo leaves the hand-picked list and, when the texts match it, is excluded from the
// automatic ones. An unticked logo is no longer excluded and is hand-picked, unless the texts
// match it (it then simply comes back as an automatic logo) or it is hand-picked already.
export function toggledPickerLogo(logoId: string, auto: AutoLogoIds, lists: LogoLists): LogoLists {
  const { selectedLogoIds, excludedAutoLogoIds } = lists;
  if (isPickerLogoChecked(logoId, auto, lists)) {
    const matched = auto.active.has(logoId) || auto.dismissed.has(logoId);
    return {
      selectedLogoIds: selectedLogoIds.filter((id) => id !== logoId),
      excludedAutoLogoIds:
        matched && !excludedAutoLogoIds.includes(logoId) ? [...excludedAutoLogoIds, logoId] : excludedAutoLogoIds,
    };
  }
  const pick = !auto.dismissed.has(logoId) && !selectedLogoIds.includes(logoId);
  return {
    selectedLogoIds: pick ? [...selectedLogoIds, logoId] : selectedLogoIds,
    excludedAutoLogoIds: excludedAutoLogoIds.filter((id) => id !== logoId),
  };
}
