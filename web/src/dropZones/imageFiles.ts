// Which dropped files the page takes as images: by name, or by type for files whose name says
// nothing (a pasted "scan" of type image/webp).

const IMAGE_NAME = /\.(png|jpe?g|webp)$/i;
const IMAGE_TYPES: ReadonlySet<string> = new Set(["image/png", "image/jpeg", "image/webp"]);

export function isImageFileName(name: string): boolean {
  return IMAGE_NAME.test(name.trim());
}

export interface FileLike {
  name: string;
  type: string;
}

export function filterImageFiles<F extends FileLike>(files: Iterable<F> | ArrayLike<F> | null | undefined): F[] {
  if (files == null) return [];
  return Array.from(files).filter((file) => isImageFileName(file.name) || IMAGE_TYPES.has(file.type));
}
