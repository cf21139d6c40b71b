// The search field under a drawer's header: a search icon and the text as typed.

import { Search } from "lucide-react";

interface DrawerSearchFieldProps {
  placeholder: string;
  value: string;
  onChange(text: string): void;
}

export function DrawerSearchField({ placeholder, value, onChange }: DrawerSearchFieldProps) {
  return (
    <label className="pop-input flex items-center gap-1.5 rounded-md px-2 py-1.5">
      <Search size={13} aria-hidden="true" className="shrink-0 opacity-60" />
      <input
        className="min-w-0 flex-1 bg-transparent text-[11px] outline-none"
        placeholder={placeholder}
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
    </label>
  );
}
