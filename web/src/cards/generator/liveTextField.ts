// The handlers of the card's three text fields. Typing changes only the live text; the text is
// saved when the field loses focus and when an input-method composition ends (with its final
// value), never while a composition runs.

import type { ChangeEvent, CompositionEvent } from "react";
import type { GeneratorCardEditor, TextField } from "./useGeneratorCardEditor";

type TextElement = HTMLInputElement | HTMLTextAreaElement;

export function liveTextField(editor: GeneratorCardEditor, field: TextField) {
  const { composing, setText, save } = editor;
  return {
    value: editor.texts[field],
    onChange(event: ChangeEvent<TextElement>) {
      setText(field, event.currentTarget.value);
    },
    onCompositionStart() {
      composing.current = true;
    },
    onCompositionEnd(event: CompositionEvent<TextElement>) {
      composing.current = false;
      const value = event.currentTarget.value;
      setText(field, value);
      void save({ [field]: value });
    },
    onBlur() {
      if (composing.current) return;
      void save({});
    },
  };
}
