/*
 * Wraps a script body in an async function, sends it through the driver and turns the JSON text it
 * completes with back into a value. The script bodies are held here as text. wait_for_desktop_page
 * and install_page_helpers each run one of them through run_in_page, and invoke_command runs
 * another to call the shell. The page has to be ready before a command is invoked or an event
 * listened for, since both go through window.__LUMACREST_SHELL__. State that outlives a call, such
 * as the collected events, is kept in the page under window.__e2e.
 */
#include "e2e/driver/page_calls.h"

#include <string>

namespace lumacrest::test {

namespace {

// The driver hands the arguments and, last, the completion callback; the wrapper spreads the
// arguments into the body and completes with the JSON text of its value.
constexpr std::string_view kWrapperHead = R"js(
const done = arguments[arguments.length - 1];
const parameters = arguments[0];
const finish = (value) => done(JSON.stringify({value: value === undefined ? null : value}));
const fail = (error) => done(JSON.stringify({pageError: String(error) + (error && error.stack ? "\n" + error.stack : "")}));
try {
  Promise.resolve((async (...args) => {
)js";
// Closes the function opened by the head. The promise sends a rejected body to fail, and the catch
// takes what is thrown before there is a promise, so the callback is called in both cases and the
// driver need not run into its script time-out.
constexpr std::string_view kWrapperTail = R"js(
  })(...parameters)).then(finish, fail);
} catch (error) {
  fail(error);
}
)js";

// Polls every 10 ms and answers ready false at its own time-out instead of throwing, so the
// caller's message can show the load state and address the page was stuck at.
constexpr std::string_view kWaitForDesktopPage = R"js(
const [timeout] = args;
const until = Date.now() + timeout;
while (!(document.readyState === 'complete' && window.__LUMACREST_DESKTOP__ === true &&
         window.__LUMACREST_SHELL__ && typeof window.__LUMACREST_SHELL__.invoke === 'function')) {
  if (Date.now() > until) return {ready: false, readyState: document.readyState, location: String(location)};
  await new Promise((resolve) => setTimeout(resolve, 10));
}
return {ready: true};
)js";

// A second run returns at once and so keeps the events collected so far. In storedPng a row is one
// zero filter byte plus three bytes a pixel, and what whole rows leave over goes to the comment
// chunk. For total 1000000 at width 2048 a row is 6145 bytes: 162 rows give 995490 bytes in 16
// blocks, the size is 63 + 995490 + 80 = 995633, and the tEXt chunk takes the other 4367. One row
// at that width needs a total of at least 6233. The same seed gives the same bytes, and the
// checksum sums are reduced every 4096 bytes to stay exact.
constexpr std::string_view kPageHelpers = R"js(
if (window.__e2e) return true;
const table = new Int32Array(256);
for (let n = 0; n < 256; n++) {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  table[n] = c;
}
const crc32 = (bytes, start = 0, end = bytes.length) => {
  let c = -1;
  for (let i = start; i < end; i++) c = table[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return ~c >>> 0;
};
const latin1 = (text) => Array.from(text, (ch) => ch.charCodeAt(0));

// A valid RGB PNG of exactly `total` bytes: noise in stored (uncompressed) deflate blocks, so
// the size follows from the rows, and a comment chunk takes up the rest.
const storedPng = (total, seed = 1, width = 2048) => {
  const row = 1 + width * 3;
  const fixed = 8 + 25 + 12 + 2 + 4 + 12;  // signature, IHDR, IDAT frame, zlib head and check, IEND
  const smallestPad = 12 + 8;              // a tEXt chunk holding only its keyword "Comment"
  const blocks = (raw) => Math.ceil(raw / 65535);
  let height = Math.floor((total - fixed - smallestPad) / (row * (1 + 5 / 65535))) + 1;
  let raw;
  let size;
  do {
    height--;
    raw = height * row;
    size = fixed + raw + 5 * blocks(raw);
  } while (size + smallestPad > total);
  const pad = total - size;
  const out = new Uint8Array(total);
  let at = 0;
  const put = (values) => { out.set(values, at); at += values.length; };
  const u32 = (v) => put([v >>> 24, (v >>> 16) & 255, (v >>> 8) & 255, v & 255]);
  const chunk = (type, length, fill) => {
    u32(length);
    const start = at;
    put(latin1(type));
    fill();
    u32(crc32(out, start, at));
  };
  put([137, 80, 78, 71, 13, 10, 26, 10]);
  chunk('IHDR', 13, () => { u32(width); u32(height); put([8, 2, 0, 0, 0]); });
  chunk('tEXt', pad - 12, () => {
    put(latin1('Comment'));
    out[at++] = 0;
    out.fill(0x78, at, at + pad - 20);
    at += pad - 20;
  });
  chunk('IDAT', 2 + raw + 5 * blocks(raw) + 4, () => {
    put([0x78, 0x01]);
    let s1 = 1;
    let s2 = 0;
    let x = seed | 0 || 1;
    let column = 0;
    for (let remaining = raw; remaining > 0;) {
      const n = Math.min(65535, remaining);
      remaining -= n;
      put([remaining === 0 ? 1 : 0, n & 255, n >>> 8, ~n & 255, (~n >>> 8) & 255]);
      for (let i = 0; i < n; i++) {
        let b = 0;
        if (column !== 0) {
          x ^= x << 13; x ^= x >>> 17; x ^= x << 5;
          b = x & 255;
        }
        column = column + 1 === row ? 0 : column + 1;
        out[at++] = b;
        s1 += b; s2 += s1;
        if ((i & 4095) === 4095) { s1 %= 65521; s2 %= 65521; }
      }
      s1 %= 65521; s2 %= 65521;
    }
    u32(((s2 << 16) | s1) >>> 0);
  });
  chunk('IEND', 0, () => {});
  return out;
};

// Whether an image element loads the address, and its size when it does.
const loadImage = (src, timeout = 5000) => new Promise((resolve) => {
  const image = new Image();
  const timer = setTimeout(() => resolve({loaded: false, reason: 'timeout'}), timeout);
  image.onload = () => { clearTimeout(timer); resolve({loaded: true, width: image.naturalWidth, height: image.naturalHeight}); };
  image.onerror = () => { clearTimeout(timer); resolve({loaded: false, reason: 'error'}); };
  image.src = src;
  document.body.appendChild(image);
});

const events = [];
const listen = (name) => window.__LUMACREST_SHELL__.listen(name, (...received) => events.push({name, received}));

window.__e2e = {crc32, storedPng, loadImage, events, listen, bytes: null};
return true;
)js";

// A rejected command is returned as ok false, not thrown, so the caller can tell it from a broken
// script. An Error is turned into text first because JSON.stringify would make an empty object of
// it.
constexpr std::string_view kInvoke = R"js(
const [command, commandArgs] = args;
try {
  const reply = await window.__LUMACREST_SHELL__.invoke(command, commandArgs);
  return {ok: true, value: reply === undefined ? null : reply};
} catch (failure) {
  return {ok: false, value: failure instanceof Error ? {pageError: String(failure)} : failure};
}
)js";

}  // namespace

// Fails in one of four ways: the driver's own error, an answer that is no text, text that is no
// JSON object, or an error thrown by the body.
DriverResult run_in_page(WebDriver& driver, std::string_view body, const PageJson& args,
                         std::chrono::milliseconds timeout) {
    std::string script(kWrapperHead);
    script.append(body).append(kWrapperTail);
    // The arguments travel as one array inside the argument list: for [5, "a"] the driver gets
    // [[5, "a"]], so arguments[0] is the whole array and the callback follows it.
    auto answer = driver.execute_async(script, PageJson::array({args}), timeout);
    if (!answer) return answer;
    if (!answer->is_string()) return std::unexpected("the page answered no text: " + answer->dump());
    // With exceptions turned off, bad JSON gives a discarded value, which is tested next.
    auto parsed = PageJson::parse(answer->get<std::string>(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::unexpected("unreadable page answer: " + answer->dump());
    // Only the wrapper's fail puts pageError at the top level. A pageError in what the body
    // returns lies under "value" and passes through as an ordinary result.
    if (parsed.contains("pageError")) return std::unexpected("the page threw: " + parsed["pageError"].dump());
    return std::move(parsed["value"]);
}

DriverResult wait_for_desktop_page(WebDriver& driver, std::chrono::milliseconds timeout) {
    // The two extra seconds let the page's own time-out answer first. With 5 s the page gives up
    // at 5 s and the driver at 7 s, so the detailed answer is not lost to a bare script time-out.
    auto ready =
        run_in_page(driver, kWaitForDesktopPage, PageJson::array({timeout.count()}), timeout + std::chrono::seconds(2));
    if (!ready) return ready;
    // The object test has to come first, because value() throws on any other kind of JSON.
    if (!ready->is_object() || !ready->value("ready", false))
        return std::unexpected("the desktop page did not come: " + ready->dump());
    return ready;
}

DriverResult install_page_helpers(WebDriver& driver) { return run_in_page(driver, kPageHelpers); }

// An unexpected result means the call itself could not be made or read. A command that was refused
// is a normal PageOutcome with ok false.
std::expected<PageOutcome, std::string> invoke_command(WebDriver& driver, std::string_view command,
                                                       const PageJson& args, std::chrono::milliseconds timeout) {
    auto answer = run_in_page(driver, kInvoke, PageJson::array({std::string(command), args}), timeout);
    if (!answer) return std::unexpected(answer.error());
    if (!answer->is_object()) return std::unexpected("the page answered no outcome: " + answer->dump());
    return PageOutcome{answer->value("ok", false), std::move((*answer)["value"])};
}

// Bytes that are not valid UTF-8 are replaced, so building a failure message cannot itself throw.
std::string describe(const PageOutcome& outcome) {
    return std::string(outcome.ok ? "reply " : "failure ") +
           outcome.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace lumacrest::test
