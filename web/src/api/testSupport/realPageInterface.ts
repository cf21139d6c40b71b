// The studio's real page interface, evaluated into a stand-in global object whose message channel
// records every call, so suites see the exact texts the shell would receive.
import pageInterfaceSource from "../../../../src/shell/page_interface.js?raw";
import { shellAccessOf, type LumacrestShell, type ShellAccess, type ShellHost } from "../shellInterface";

export interface ChannelCall {
  cmd: string;
  // The arguments exactly as they cross the channel.
  argsText: string;
  args: Record<string, unknown>;
}

export type Envelope = { ok: unknown } | { err: unknown };

export interface FetchCall {
  address: string;
  method: string;
  contentType: string | null;
  body: Uint8Array;
}

export interface RealPageInterface {
  access: ShellAccess;
  shell: LumacrestShell & { deliver(event: string, payloadText: string): void };
  calls: ChannelCall[];
  fetches: FetchCall[];
  // Answers the channel's next calls; the default answer is {ok: null}.
  reply: (call: ChannelCall) => Envelope | Promise<Envelope>;
  // Answers posted bytes; the default is an HTTP 200 envelope {ok: null}.
  fetchReply: (call: FetchCall) => Response | Promise<Response>;
  // Hands an event to the page as the shell does, the payload as a JSON text.
  deliver(event: string, payload: unknown): void;
  commands(): string[];
}

// jsdom's Blob has no arrayBuffer(), which the interface uses and every web view has.
function ensureBlobArrayBuffer() {
  if (typeof Blob.prototype.arrayBuffer === "function") return;
  Blob.prototype.arrayBuffer = function (this: Blob) {
    return new Promise<ArrayBuffer>((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result as ArrayBuffer);
      reader.onerror = () => reject(reader.error);
      reader.readAsArrayBuffer(this);
    });
  };
}

async function bodyBytes(body: unknown): Promise<Uint8Array> {
  if (body instanceof ArrayBuffer) return new Uint8Array(body);
  if (ArrayBuffer.isView(body)) return new Uint8Array(body.buffer, body.byteOffset, body.byteLength);
  throw new Error(`unexpected body ${String(body)}`);
}

export function loadRealPageInterface(): RealPageInterface {
  ensureBlobArrayBuffer();
  const host: ShellHost & Record<string, unknown> = {};
  const calls: ChannelCall[] = [];
  const fetches: FetchCall[] = [];
  host.webkit = {
    messageHandlers: {
      lumacrest: {
        async postMessage(message: string) {
          const { cmd, args } = JSON.parse(message) as { cmd: string; args: Record<string, unknown> };
          const prefix = `{"cmd":${JSON.stringify(cmd)},"args":`;
          const call = { cmd, args, argsText: message.slice(prefix.length, -1) };
          calls.push(call);
          return JSON.stringify(await page.reply(call));
        },
      },
    },
  };
  const fakeFetch = async (address: string, init: RequestInit) => {
    const headers = (init.headers ?? {}) as Record<string, string>;
    const call = {
      address,
      method: init.method ?? "GET",
      contentType: headers["Content-Type"] ?? null,
      body: await bodyBytes(init.body),
    };
    fetches.push(call);
    return page.fetchReply(call);
  };
  new Function("window", "fetch", pageInterfaceSource)(host, fakeFetch);

  const shell = host.__LUMACREST_SHELL__ as RealPageInterface["shell"];
  const page: RealPageInterface = {
    access: shellAccessOf(host),
    shell,
    calls,
    fetches,
    reply: () => ({ ok: null }),
    fetchReply: () => new Response(JSON.stringify({ ok: null }), { status: 200 }),
    deliver: (event, payload) => shell.deliver(event, JSON.stringify(payload)),
    commands: () => calls.map((call) => call.cmd),
  };
  return page;
}
