// A 25 MiB image imported from the page through the POST road (fetch body, the app scheme, the
// command, the image gate, the stored copy) against the image gate alone on the same bytes, in
// this process; the store's import alone (the gate and the stored copy, no channel) shows what
// the channel adds, and the same POST to the bare web view, which only reads the body, shows the
// web view's own part of that. Two images: a PNG of stored deflate blocks built in the page, whose decode
// costs little more than a copy, and a JPEG of photo size made here, whose decode is real work.

#include "shell_bench.h"

#include "delivery/image_gate.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"
#include "workspace/workspace_store.h"

#include <openssl/evp.h>

#include <cstdio>
#include <fstream>

namespace lumacrest::bench {
namespace {

constexpr int kImports = 9;

constexpr std::string_view kBuildPng = R"js(
const [total] = args;
window.__e2e.bytes = window.__e2e.storedPng(total, 29);
return window.__e2e.bytes.length;
)js";

constexpr std::string_view kTakeBase64 = R"js(
const [text] = args;
const binary = atob(text);
const bytes = new Uint8Array(binary.length);
for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
window.__e2e.bytes = bytes;
return bytes.length;
)js";

// As the studio's page interface posts bytes.
constexpr std::string_view kBarePostScript = R"js(
const [times] = args;
const millis = [];
for (let i = 0; i < times; i++) {
  const started = performance.now();
  const response = await fetch('/__invoke/import_ad_hoc_image_bytes?args=' + encodeURIComponent('{}'), {
    method: 'POST',
    headers: {'Content-Type': 'application/octet-stream'},
    body: window.__e2e.bytes,
  });
  const length = JSON.parse(await response.text()).ok;
  if (length !== window.__e2e.bytes.length) throw new Error('the bare view read ' + length + ' bytes');
  millis.push(performance.now() - started);
}
return millis;
)js";

constexpr std::string_view kImportScript = R"js(
const [times] = args;
const millis = [];
let path = null;
for (let i = 0; i < times; i++) {
  const started = performance.now();
  path = await window.__LUMACREST_SHELL__.invokeWithBytes('import_ad_hoc_image_bytes', {}, window.__e2e.bytes);
  millis.push(performance.now() - started);
}
return {millis, path};
)js";

template <typename Work>
std::vector<double> timed(int times, Work work) {
    std::vector<double> millis;
    for (int i = 0; i < times; ++i) {
        const auto started = std::chrono::steady_clock::now();
        work();
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    return millis;
}

test::Bytes read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string base64_of(const test::Bytes& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

struct Figures {
    std::size_t size = 0;
    std::vector<double> through_page;
    std::vector<double> store_alone;
    std::vector<double> gate_alone;
    std::vector<double> bare_post;
};

// The page's bytes (window.__e2e.bytes) imported, then the same bytes, read back from the stored
// copy, through the store and the gate here, and posted to the bare view.
Figures measure(OpenHost& studio, OpenHost& bare) {
    Figures figures;
    for (const auto& ms : in_page(bare, kBarePostScript, PageJson::array({kImports})))
        figures.bare_post.push_back(ms.get<double>());
    const PageJson result = in_page(studio, kImportScript, PageJson::array({kImports}));
    for (const auto& ms : result.at("millis")) figures.through_page.push_back(ms.get<double>());
    const test::Bytes bytes = read_all(result.at("path").get<std::string>());
    figures.size = bytes.size();
    figures.gate_alone = timed(kImports, [&] {
        if (!validate_and_inspect_image_bytes(bytes)) fail("the image gate refused the image");
    });
    const test::TempDir root;
    auto store = WorkspaceStore::open(root.path() / "data");
    if (!store) fail("no store: " + store.error().message());
    figures.store_alone = timed(kImports, [&] {
        if (!(*store)->import_ad_hoc_image(bytes)) fail("the store refused the image");
    });
    return figures;
}

void print(std::string_view image, const Figures& figures) {
    print_header(
        std::string(image) + " of " + std::to_string(figures.size) + " bytes, " + std::to_string(kImports) + " imports",
        {"p50 ms", "min ms"});
    print_row("page -> POST -> stored", {percentile(figures.through_page, 0.5), minimum(figures.through_page)});
    print_row("store import alone", {percentile(figures.store_alone, 0.5), minimum(figures.store_alone)});
    print_row("image gate alone", {percentile(figures.gate_alone, 0.5), minimum(figures.gate_alone)});
    print_row("bare web view: POST alone", {percentile(figures.bare_post, 0.5), minimum(figures.bare_post)});
    const double page = percentile(figures.through_page, 0.5);
    print_goal("import / gate, p50", page / percentile(figures.gate_alone, 0.5), 1.5);
    std::printf("%-28s%16.2f\n", "import / store alone, p50", page / percentile(figures.store_alone, 0.5));
}

}  // namespace
}  // namespace lumacrest::bench

int main() {
    using namespace lumacrest::bench;
    lumacrest::test::adopt_orphaned_descendants();
    OpenHost studio = open_host(Host::Studio);
    OpenHost bare = open_host(Host::BareWebView);
    // Both pages build the same bytes from the same seed.
    for (OpenHost* host : {&studio, &bare}) in_page(*host, kBuildPng, PageJson::array({lumacrest::kMaxImageBytes}));
    const Figures png = measure(studio, bare);
    // 5200 by 4000 pixels of noise at quality 95: about 24 MB.
    const auto jpeg = lumacrest::test::make_jpeg(5200, 4000, lumacrest::test::Pattern::Noise, 95);
    if (jpeg.size() > lumacrest::kMaxImageBytes) fail("the JPEG came out larger than the limit");
    const std::string jpeg_text = base64_of(jpeg);
    for (OpenHost* host : {&studio, &bare}) in_page(*host, kTakeBase64, PageJson::array({jpeg_text}));
    const Figures photo = measure(studio, bare);
    print("PNG, stored deflate", png);
    print("JPEG, 5200x4000", photo);
    return 0;
}
