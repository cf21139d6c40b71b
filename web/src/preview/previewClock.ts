// Time, chance and deferral as the preview backend sees them; tests hand in their own.

export interface PreviewClockOptions {
  // Milliseconds since the epoch.
  now?: () => number;
  // A number in [0, 1).
  random?: () => number;
  setTimer?: (callback: () => void, delayMs: number) => unknown;
}

export interface PreviewClock {
  nowMillis(): number;
  // Record time stamps are whole seconds.
  nowSeconds(): number;
  // `count` characters of 0-9a-z.
  randomChars(count: number): string;
  setTimer(callback: () => void, delayMs: number): void;
}

const kIdAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";

export function createPreviewClock(options: PreviewClockOptions = {}): PreviewClock {
  // Looked up at each call, so a test's fake timers and clock apply to the page's own instance too.
  const now = options.now ?? (() => Date.now());
  const random = options.random ?? (() => Math.random());
  const setTimer = options.setTimer ?? ((callback, delayMs) => setTimeout(callback, delayMs));
  return {
    nowMillis: () => now(),
    nowSeconds: () => Math.floor(now() / 1000),
    randomChars(count) {
      let text = "";
      for (let i = 0; i < count; i += 1) {
        const index = Math.min(kIdAlphabet.length - 1, Math.floor(random() * kIdAlphabet.length));
        text += kIdAlphabet[Math.max(0, index)];
      }
      return text;
    },
    setTimer(callback, delayMs) {
      setTimer(callback, delayMs);
    },
  };
}
