const BULLET = "\u2022";

// The masked form of a key the user has just saved, as the backend masks a stored key: characters
// are whole code points, so an emoji or a CJK character is never cut in half.
export function maskApiKey(key: string): string {
  const characters = Array.from(key.trim());
  if (characters.length <= 8) return BULLET.repeat(8);
  return characters.slice(0, 4).join("") + BULLET.repeat(4) + characters.slice(-4).join("");
}
