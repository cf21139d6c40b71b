// Reading the user's files in the page itself: the browser preview keeps images as data: URLs.

export const kReadImageFailedMessage = "读取图片失败";
export const kPickableImageTypes = "image/png,image/jpeg,image/webp";

// The whole content of a file as a data: URL (its MIME type and base64 content).
export function readFileAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      if (typeof reader.result === "string") resolve(reader.result);
      else reject(new Error(kReadImageFailedMessage));
    };
    reader.onerror = () => reject(new Error(kReadImageFailedMessage));
    reader.onabort = () => reject(new Error(kReadImageFailedMessage));
    reader.readAsDataURL(file);
  });
}

// Opens the browser's file picker for one image. Completes with the first chosen file as a
// data: URL, or with null when the choice holds no file or the picker is dismissed.
export function pickImageFileAsDataUrl(doc: Document = document): Promise<string | null> {
  return new Promise((resolve, reject) => {
    const input = doc.createElement("input");
    input.type = "file";
    input.accept = kPickableImageTypes;
    input.addEventListener("change", () => {
      const file = input.files?.[0];
      if (!file) resolve(null);
      else readFileAsDataUrl(file).then(resolve, reject);
    });
    input.addEventListener("cancel", () => resolve(null));
    input.click();
  });
}

// A name without its extension (a final "." followed by one or more other characters), as it is.
export function withoutExtension(name: string): string {
  return name.replace(/\.[^.]+$/u, "");
}

// A file's name without its extension, trimmed.
export function fileStem(file: { name: string }): string {
  return withoutExtension(file.name).trim();
}

// The last segment of a path split at "/" and "\", without its extension, trimmed.
export function pathStem(path: string): string {
  const segments = path.split(/[/\\]/u);
  return withoutExtension(segments[segments.length - 1] ?? "").trim();
}
