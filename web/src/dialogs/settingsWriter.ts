// Saves of the settings dialog, one at a time. Each save sends the whole settings record as the
// store holds it with every change asked so far on top, so a change asked while an earlier save
// is still unanswered goes out with the next save and none is lost or overwritten by a late reply.

import type { AppSettings } from "../api/types";

export interface SettingsWriterDeps {
  // The settings as the store holds them now.
  stored(): AppSettings;
  // The store's save; it reports its own failure.
  save(settings: AppSettings): Promise<boolean>;
}

export interface SettingsWriter {
  write(change: Partial<AppSettings>): Promise<void>;
  // Puts the change into the save that follows the running one; false (and nothing done) when no
  // save runs.
  addToNextSave(change: Partial<AppSettings>): boolean;
  // The settings as they stand once every asked change is saved.
  intended(): AppSettings;
  // Settles once no save runs or waits.
  idle(): Promise<void>;
}

export function createSettingsWriter(deps: SettingsWriterDeps): SettingsWriter {
  let waiting: Partial<AppSettings> | null = null;
  let sending: Partial<AppSettings> | null = null;
  let running: Promise<void> | null = null;

  async function drain(): Promise<void> {
    while (waiting !== null) {
      sending = waiting;
      waiting = null;
      try {
        await deps.save({ ...deps.stored(), ...sending });
      } catch {
        // The store's save reports its own failures; the next change still goes out.
      }
      sending = null;
    }
    running = null;
  }

  return {
    write(change) {
      waiting = { ...waiting, ...change };
      running ??= drain();
      return running;
    },
    addToNextSave(change) {
      if (running === null) return false;
      waiting = { ...waiting, ...change };
      return true;
    },
    intended() {
      return { ...deps.stored(), ...sending, ...waiting };
    },
    idle() {
      return running ?? Promise.resolve();
    },
  };
}
