// The desktop studio injects its page interface before the page's scripts run: a frozen object
// under `__LUMACREST_SHELL__` and the marker `__LUMACREST_DESKTOP__`. In an ordinary browser
// neither exists. Both are read at every use, never kept, so the page follows whatever host it
// finds itself in.

// What a listener receives: the event's name, the shell's listener id and the parsed payload.
export interface ShellEvent {
  event: string;
  id: number;
  payload: unknown;
}

export type ShellUnlisten = () => Promise<unknown>;

export interface LumacrestShell {
  // Settles with the command's reply, or fails with its error value: an ErrorPayload object
  // from the backend, or a plain text when the call itself was refused.
  invoke(cmd: string, args?: object): Promise<unknown>;
  // The same, with `bytes` as the body of a POST to the page's own origin.
  invokeWithBytes(cmd: string, args: object, bytes: Blob | ArrayBuffer | Uint8Array): Promise<unknown>;
  listen(event: string, handler: (event: ShellEvent) => void): Promise<ShellUnlisten>;
  convertFileSrc(path: string): string;
}

// The global object as far as the shell touches it.
export interface ShellHost {
  __LUMACREST_SHELL__?: LumacrestShell;
  __LUMACREST_DESKTOP__?: unknown;
}

export interface ShellAccess {
  // True only when the shell's marker is the boolean true.
  isDesktop(): boolean;
  // The injected interface, or null when there is none.
  shell(): LumacrestShell | null;
}

export function shellAccessOf(host: ShellHost): ShellAccess {
  return {
    isDesktop: () => host.__LUMACREST_DESKTOP__ === true,
    shell: () => host.__LUMACREST_SHELL__ ?? null,
  };
}

// The page's own global object.
export const pageShell: ShellAccess = shellAccessOf(globalThis as ShellHost);

export const kMissingShellMessage = "桌面端通信接口不可用，请重新启动 Lumacrest";

// The interface for a call in desktop mode; its absence is the call's failure (a plain text, as
// the shell's own refusals are).
export function requireShell(access: ShellAccess): LumacrestShell {
  const shell = access.shell();
  if (!shell) throw kMissingShellMessage;
  return shell;
}
