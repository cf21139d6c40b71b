import { describe, expect, it } from "vitest";
import { isFileDrag, isTemplateDrag, type DragEventLike } from "./fileDrag";
import { TEMPLATE_DRAG_TYPE } from "./dropZoneNames";

const drag = (types: string[], fileCount = 0): DragEventLike => ({
  dataTransfer: { types, files: { length: fileCount } },
});

describe("isFileDrag and isTemplateDrag", () => {
  it.each<[string, DragEventLike, boolean, boolean]>([
    ["no drag data", { dataTransfer: null }, false, false],
    ["files announced by type", drag(["Files"]), true, false],
    ["files present without the type", drag([], 2), true, false],
    ["a template from the drawer", drag([TEMPLATE_DRAG_TYPE, "text/plain"]), false, true],
    ["a template that also names Files", drag([TEMPLATE_DRAG_TYPE, "Files"], 1), false, true],
    ["plain text", drag(["text/plain"]), false, false],
    ["a link", drag(["text/uri-list", "text/html"]), false, false],
    ["types without a files list", { dataTransfer: { types: ["Files"] } }, true, false],
  ])("%s", (_name, event, fileDrag, templateDrag) => {
    expect(isFileDrag(event)).toBe(fileDrag);
    expect(isTemplateDrag(event)).toBe(templateDrag);
  });
});
