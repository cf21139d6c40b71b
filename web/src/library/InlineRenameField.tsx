// The inline rename shared by groups, templates and projects. Enter commits and Escape leaves;
// both set the shared skip flag so the blur that follows commits nothing, and a blur on its own
// commits. A commit calls `onRename` only for a trimmed name that is not blank and not the
// current one, so each rename reaches the backend at most once.

import type { CSSProperties, RefObject } from "react";
import { trimUnicodeWhitespace } from "../rules/unicodeWhitespace";

interface InlineRenameFieldProps {
  text: string;
  currentName: string;
  label?: string;
  skipNextCommit: RefObject<boolean>;
  onTextChange(text: string): void;
  onRename(name: string): void;
  // Leaves rename mode.
  onLeave(): void;
  className?: string;
  inputClassName?: string;
  inputStyle?: CSSProperties;
  // Keeps clicks inside the field from reaching a clickable row around it.
  stopClicks?: boolean;
}

export function InlineRenameField(props: InlineRenameFieldProps) {
  const { text, currentName, skipNextCommit, onRename, onLeave } = props;

  const commit = () => {
    const name = trimUnicodeWhitespace(text);
    if (name !== "" && name !== currentName) onRename(name);
    onLeave();
  };

  return (
    <form
      className={props.className}
      onSubmit={(event) => {
        event.preventDefault();
        commit();
        skipNextCommit.current = true;
      }}
      onClick={props.stopClicks ? (event) => event.stopPropagation() : undefined}
    >
      <input
        autoFocus
        aria-label={props.label}
        value={text}
        className={props.inputClassName}
        style={props.inputStyle}
        onChange={(event) => props.onTextChange(event.target.value)}
        onKeyDown={(event) => {
          if (event.key !== "Escape") return;
          event.stopPropagation();
          skipNextCommit.current = true;
          onLeave();
        }}
        onBlur={() => {
          if (skipNextCommit.current) {
            skipNextCommit.current = false;
            return;
          }
          commit();
        }}
      />
    </form>
  );
}

// Enters rename mode: the flag is cleared, so the first blur of the new field commits.
export function startInlineRename(skipNextCommit: RefObject<boolean>, enter: () => void): void {
  skipNextCommit.current = false;
  enter();
}
