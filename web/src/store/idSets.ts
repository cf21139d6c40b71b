// Sets of ids kept in the store as plain records from id to true, so a change is a new object
// that subscribers can tell apart by identity.

export type IdSet = Readonly<Record<string, true>>;

export const EMPTY_ID_SET: IdSet = Object.freeze({});

export function hasId(set: IdSet, id: string): boolean {
  return Object.hasOwn(set, id);
}

export function withId(set: IdSet, id: string): IdSet {
  if (hasId(set, id)) return set;
  return { ...set, [id]: true };
}

export function withoutId(set: IdSet, id: string): IdSet {
  if (!hasId(set, id)) return set;
  const next: Record<string, true> = { ...set };
  delete next[id];
  return next;
}
