import { trimUnicodeWhitespace } from "../rules/unicodeWhitespace";

const BULLET = "\u2022";

// The masked form of a key the user has just saved, as the backend masks a stored key: trimmed of
// the same white space, and counted in whole code points, so an emoji or a CJK character is never
// cut in half.
export function maskApiKey(key: string): string {
  const characters = Array.from(trimUnicodeWhitespace(key));
  if (characters.length <= 8) return BULLET.repeat(8);
  return characters.slice(0, 4).join("") + BULLET.repeat(4) + characters.slice(-4).join("");
}
