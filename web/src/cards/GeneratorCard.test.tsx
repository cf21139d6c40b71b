import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import type { GeneratorCard, GeneratorCardParams } from "../api/types";
import { deferred } from "../store/testing/fakeStudioClient";
import { toastLines } from "../store/testing/storeHarness";
import {
  makeGeneratorCard,
  makeParams,
  makePersona,
  makeProductLogo,
  makeSnapshot,
} from "../store/testing/studioFixtures";
import type { StudioState } from "../store/studioState";
import { renderCard } from "./testing/renderCard";

afterEach(cleanup);

const kWorkflows = [
  { workflow_id: "viral_cover_recreate_v1", requires_persona: true },
  { workflow_id: "cover_retitle_rebg_v1", requires_persona: false },
];

const kLogos = [
  makeProductLogo("logo_pix", { name: "Pix", keywords: ["pix"] }),
  makeProductLogo("logo_qy", { name: "青柚", keywords: ["青柚"] }),
  makeProductLogo("logo_notion", { name: "Notion", keywords: ["Notion"] }),
];

interface SetUp {
  params?: Partial<GeneratorCardParams>;
  card?: Partial<GeneratorCard>;
  state?: Partial<StudioState>;
  selected?: boolean;
}

function setUpCard({ params = {}, card: cardFields = {}, state = {}, selected = false }: SetUp = {}) {
  const card = makeGeneratorCard("gen_1", { ...cardFields, params: makeParams({ mainTitle: "", ...params }) });
  const rendered = renderCard(
    { type: "generatorCard", card },
    {
      snapshot: makeSnapshot("proj_a", { generatorCards: [card] }),
      state: { workflows: kWorkflows, productLogos: kLogos, ...state },
      selected,
    },
  );
  rendered.client.updateGeneratorCard.mockImplementation(async (id, workflowId, saved) => ({
    ...card,
    id,
    workflowId,
    params: saved,
  }));
  const user = userEvent.setup();
  const storedCard = () => rendered.store.getState().activeProject!.generatorCards[0];
  const lastSave = () => {
    const calls = rendered.client.updateGeneratorCard.mock.calls;
    const [cardId, workflowId, saved, markRatiosCustomized] = calls[calls.length - 1];
    return { cardId, workflowId, params: saved, markRatiosCustomized };
  };
  return { ...rendered, card, user, storedCard, lastSave, saves: () => rendered.client.updateGeneratorCard.mock.calls.length };
}

const mainTitle = () => screen.getByPlaceholderText("输入主标题（继承原模板字体配色/底框，底部主题图标动态更新）");
const subTitle = () => screen.getByPlaceholderText("选填副标题（留空则自动擦除原模板多余副标题与底条）");
const extraPrompt = () => screen.getByRole("textbox", { name: "扩展画面描述" });
const dispatchButton = () => screen.getByRole("button", { name: /立即生成|正在提交生图任务/ });

describe("generator card sections", () => {
  it("numbers the sections with a persona section in a persona workflow", () => {
    setUpCard();
    for (const title of ["1. 参考封面 / 爆款构图", "2. 你的出镜人像", "3. 封面标题文字", "4. 扩展画面描述 & 产品 Logo"]) {
      expect(screen.getByText(title)).toBeTruthy();
    }
    expect(screen.getByRole("region", { name: "出镜人像槽位（支持拖入照片）" })).toBeTruthy();
  });

  it("has no persona section where the workflow takes none, and the price counts no persona", () => {
    setUpCard({
      card: { workflowId: "cover_retitle_rebg_v1" },
      params: { modelId: "kling-4-0/image", personaImagePath: "/data/personas/me.png", aspectRatios: ["3:4"] },
    });
    expect(screen.queryByText("2. 你的出镜人像")).toBeNull();
    expect(screen.getByText("2. 封面标题文字")).toBeTruthy();
    expect(screen.getByText("3. 扩展画面描述 & 产品 Logo")).toBeTruthy();
    // One reference image on Kling: 16 + 0.8.
    expect(screen.getByText("16.8 积分 ≈ ¥0.60 / 张")).toBeTruthy();
  });

  it("prices the default model at 2K with a persona for three ratios", () => {
    setUpCard({ params: { personaImagePath: "/data/personas/me.png", aspectRatios: ["3:4", "4:3", "16:9"] } });
    expect(screen.getByText("10 积分 ≈ ¥0.36 / 张")).toBeTruthy();
    expect(dispatchButton().textContent).toBe("立即生成 · 共 3 张（预计 30 积分 ≈ ¥1.08）");
    expect(screen.getByText("已勾选 3 个尺寸")).toBeTruthy();
  });

  it("marks the derived card and shows the reference line by the stored fields", () => {
    setUpCard({ card: { sourceResultCardId: "res_9" }, params: { refTemplateTitle: null, refImageSource: "/data/uploads/a.png" } });
    expect(screen.getByText("衍生精修")).toBeTruthy();
    expect(screen.getByText("已选本地参考图")).toBeTruthy();
    expect(screen.getByRole("img", { name: "参考封面" }).getAttribute("draggable")).toBe("false");
  });

  it("shows the empty reference slot", () => {
    setUpCard({ params: { refTemplateTitle: null, refImageSource: "" } });
    expect(screen.getByText("未选图")).toBeTruthy();
    expect(screen.getByText("请选择模板或上传参考图")).toBeTruthy();
  });

  it("renders outside texts as text, never as markup", () => {
    const markup = '<img src="x" onerror="window.__owned=1">';
    setUpCard({
      params: { refTemplateTitle: markup, refImageSource: "" },
      state: { productLogos: [makeProductLogo("logo_x", { name: markup, keywords: ["pix"] })] },
    });
    act(() => void fireEvent.change(mainTitle(), { target: { value: "pix" } }));
    expect(screen.getByText(markup)).toBeTruthy();
    expect(screen.getByText(`自动带 ${markup} Logo`)).toBeTruthy();
    expect(document.querySelector('img[src="x"]')).toBeNull();
  });

  it("warns about Chinese titles on a Flux model as the title is typed", async () => {
    const { user, saves } = setUpCard({ params: { modelId: "flux-2/pro-image-to-image", mainTitle: "Launch" } });
    const warning = /Flux 系列直出中文汉字易乱码/;
    expect(screen.queryByText(warning)).toBeNull();
    await user.type(subTitle(), "新品");
    expect(screen.getByText(warning)).toBeTruthy();
    expect(saves()).toBe(0);
  });
});

describe("generator card texts", () => {
  it("matches logos and prices live while typing, and saves only when the field loses focus", async () => {
    const { user, saves, lastSave } = setUpCard({
      params: { modelId: "kling-4-0/image", aspectRatios: ["3:4"], personaImagePath: "/data/personas/me.png" },
    });
    expect(screen.getByText("17.6 积分 ≈ ¥0.63 / 张")).toBeTruthy(); // cover and persona
    await user.type(subTitle(), "用pix做图");
    expect(screen.getByText("自动带 Pix Logo")).toBeTruthy();
    expect(screen.getByText("18.4 积分 ≈ ¥0.66 / 张")).toBeTruthy();
    expect(saves()).toBe(0);

    await user.click(mainTitle());
    expect(saves()).toBe(1);
    expect(lastSave()).toMatchObject({
      cardId: "gen_1",
      workflowId: "viral_cover_recreate_v1",
      markRatiosCustomized: false,
      params: { subTitle: "用pix做图", mainTitle: "", titleMode: "ai_headline", titleStyle: "follow_template" },
    });
  });

  it("never saves a title half-composed, and saves the composed value when the composition ends", () => {
    const { saves, lastSave, store } = setUpCard({ params: { mainTitle: "旧" } });
    const field = mainTitle();
    act(() => void fireEvent.focus(field));
    fireEvent.compositionStart(field);
    fireEvent.change(field, { target: { value: "旧xin" } });
    fireEvent.change(field, { target: { value: "旧xinp" } });
    // A stored value that arrives meanwhile does not replace what is being typed.
    act(() => {
      const card = store.getState().activeProject!.generatorCards[0];
      store.setState({
        activeProject: makeSnapshot("proj_a", { generatorCards: [{ ...card, params: { ...card.params, mainTitle: "别处改的" } }] }),
      });
    });
    expect((field as HTMLInputElement).value).toBe("旧xinp");
    fireEvent.blur(field);
    expect(saves()).toBe(0);

    fireEvent.change(field, { target: { value: "旧新品" } });
    fireEvent.compositionEnd(field);
    expect(saves()).toBe(1);
    expect(lastSave().params.mainTitle).toBe("旧新品");
    expect((field as HTMLInputElement).value).toBe("旧新品");
  });

  it("takes a stored text that changes while no composition runs", () => {
    const { store } = setUpCard({ params: { subTitle: "原副标题" } });
    expect((subTitle() as HTMLInputElement).value).toBe("原副标题");
    act(() => {
      const card = store.getState().activeProject!.generatorCards[0];
      store.setState({
        activeProject: makeSnapshot("proj_a", { generatorCards: [{ ...card, params: { ...card.params, subTitle: "模板副标题" } }] }),
      });
    });
    expect((subTitle() as HTMLInputElement).value).toBe("模板副标题");
  });

  it("saves the extra description on blur and keeps unknown keys and the face mode", async () => {
    const { user, lastSave } = setUpCard({ params: { faceMode: "keep_face_swap_pose", futureKey: 7 } as never });
    await user.type(extraPrompt(), "海边日落");
    await user.tab();
    expect(lastSave().params).toMatchObject({ extraPrompt: "海边日落", faceMode: "keep_face_swap_pose", futureKey: 7 });
  });

  it("keeps the edit on the card when the backend refuses the save", async () => {
    const { user, client, store, storedCard } = setUpCard();
    client.updateGeneratorCard.mockRejectedValue({ code: "STORAGE_ERROR", message: "磁盘已满" });
    await user.type(mainTitle(), "新标题");
    await user.tab();
    await waitFor(() => expect(toastLines(store)).toEqual(["error:磁盘已满"]));
    expect(storedCard().params.mainTitle).toBe("新标题");
    expect((mainTitle() as HTMLInputElement).value).toBe("新标题");
  });
});

describe("generator card choices", () => {
  it("keeps the last ratio and remembers a ticked one as the preferred ratios", async () => {
    const { user, saves, lastSave, store } = setUpCard({ params: { aspectRatios: ["3:4"] } });
    const ratio = (value: string) => screen.getByRole("checkbox", { name: `输出尺寸 ${value}` });
    expect(ratio("3:4").getAttribute("aria-checked")).toBe("true");
    await user.click(ratio("3:4"));
    expect(saves()).toBe(0);

    await user.click(ratio("16:9"));
    expect(lastSave()).toMatchObject({ markRatiosCustomized: true, params: { aspectRatios: ["3:4", "16:9"] } });
    expect(store.getState().settings).toMatchObject({ preferredRatios: ["3:4", "16:9"], hasCustomizedRatios: true });
    expect(ratio("16:9").getAttribute("aria-checked")).toBe("true");

    await user.click(ratio("3:4"));
    expect(lastSave()).toMatchObject({ markRatiosCustomized: true, params: { aspectRatios: ["16:9"] } });
  });

  it("switches the model with the nearest resolution it offers, and the resolution by its buttons", async () => {
    const { user, lastSave } = setUpCard({ params: { modelId: "nano-banana-pro", qualityTier: "4K" } });
    expect(screen.getByRole("button", { name: "4K", pressed: true })).toBeTruthy();
    await user.selectOptions(screen.getByRole("combobox", { name: "选择生图模型" }), "seedream/5-5-image-to-image");
    expect(lastSave().params).toMatchObject({ modelId: "seedream/5-5-image-to-image", qualityTier: "2K" });
    expect(screen.queryByRole("button", { name: "4K" })).toBeNull();
    await user.click(screen.getByRole("button", { name: "1K" }));
    expect(lastSave().params).toMatchObject({ modelId: "seedream/5-5-image-to-image", qualityTier: "1K" });
  });

  it("lists every model priced at its own pick of the card's resolution", () => {
    setUpCard({ params: { qualityTier: "4K", personaImagePath: null } });
    const options = within(screen.getByRole("combobox", { name: "选择生图模型" })).getAllByRole("option");
    expect(options).toHaveLength(10);
    expect(options[0].textContent).toBe("[OpenAI · 主力默认] GPT Image 2.6 Sunburst（4K: 16积分 ≈ ¥0.58/张）");
    expect(options[4].textContent).toBe("[字节跳动 · 最新主力] 即梦 Seedream 5.5（2K: 6.3积分 ≈ ¥0.23/张）");
    expect(options[6].textContent).toBe("[快手可灵 · 旗舰主力] Kling Image 4.0（4K: 24.8积分 ≈ ¥0.89/张）");
  });

  it("saves the pop effect and the workflow", async () => {
    const { user, lastSave } = setUpCard();
    await user.selectOptions(screen.getByRole("combobox", { name: "主体网感增强" }), "dual_rim_light");
    expect(lastSave().params.subjectPopFx).toBe("dual_rim_light");
    await user.click(screen.getByRole("button", { name: "② 免传人像直接改模板" }));
    expect(lastSave()).toMatchObject({ workflowId: "cover_retitle_rebg_v1", params: { subjectPopFx: "dual_rim_light" } });
    expect(screen.getByRole("button", { name: "② 免传人像直接改模板", pressed: true })).toBeTruthy();
    expect(screen.queryByText("2. 你的出镜人像")).toBeNull();
  });

  it("chooses a saved persona, shows an unsaved one, and adds one from disk", async () => {
    const personas = [makePersona("per_1", { label: "正脸" }), makePersona("per_2", { label: "侧脸" })];
    const { user, lastSave, client } = setUpCard({
      params: { personaImagePath: "/data/uploads/other.png" },
      state: { personas },
    });
    expect(screen.getByRole("img", { name: "当前人像" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "+新增" })).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "侧脸" }));
    expect(lastSave().params.personaImagePath).toBe("/data/personas/per_2.png");
    expect(screen.getByRole("button", { name: "侧脸", pressed: true })).toBeTruthy();
    expect(screen.queryByRole("img", { name: "当前人像" })).toBeNull();

    const added = makePersona("per_3", { label: "新照" });
    client.pickAndAddPersona.mockResolvedValue(added);
    client.bootstrap.mockResolvedValue({ personas: [...personas, added] } as never);
    await user.click(screen.getByRole("button", { name: "+新增" }));
    await waitFor(() => expect(lastSave().params.personaImagePath).toBe("/data/personas/per_3.png"));
    expect(client.pickAndAddPersona).toHaveBeenCalledWith(false);
  });

  it("makes the first persona the default and leaves the card alone when the pick is cancelled", async () => {
    const { user, client, saves } = setUpCard({ state: { personas: [] } });
    client.pickAndAddPersona.mockResolvedValue(null);
    await user.click(screen.getByRole("button", { name: "上传本人照" }));
    expect(client.pickAndAddPersona).toHaveBeenCalledWith(true);
    expect(saves()).toBe(0);
  });
});

describe("generator card logos", () => {
  it("removes an automatic logo and brings it back", async () => {
    const { user, lastSave } = setUpCard({ params: { mainTitle: "青柚新品" } });
    expect(screen.getByText("自动带 青柚 Logo")).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "移除自动匹配的 青柚 Logo" }));
    expect(lastSave().params.excludedAutoLogoIds).toEqual(["logo_qy"]);
    expect(screen.queryByText("自动带 青柚 Logo")).toBeNull();
    await user.click(screen.getByRole("button", { name: "恢复已排除的自动Logo" }));
    expect(lastSave().params.excludedAutoLogoIds).toEqual([]);
    expect(screen.getByText("自动带 青柚 Logo")).toBeTruthy();
  });

  it("shows the restore button with the count of dismissed logos", () => {
    setUpCard({ params: { mainTitle: "青柚 Notion", excludedAutoLogoIds: ["logo_qy", "logo_notion"] } });
    expect(screen.getByRole("button", { name: "恢复已排除的自动Logo" }).textContent).toBe("恢复自动Logo (2)");
  });

  it("ticks, unticks and searches logos in the picker", async () => {
    const { user, lastSave } = setUpCard({ params: { mainTitle: "青柚" } });
    const toggle = screen.getByRole("button", { name: "从产品Logo库添加到卡片" });
    await user.click(toggle);
    expect(toggle.getAttribute("aria-expanded")).toBe("true");
    const panel = screen.getByRole("dialog", { name: "产品Logo选择面板" });
    expect(panel.className).toContain("nodrag");
    expect(panel.className).toContain("nowheel");
    const item = (name: string) => within(panel).getByRole("checkbox", { name: `选择产品Logo ${name}` });
    expect(item("青柚").getAttribute("aria-checked")).toBe("true");
    expect(within(item("青柚")).getByText("文案已自动匹配")).toBeTruthy();

    // Unticking the matched logo excludes it; ticking it again only lifts the exclusion.
    await user.click(item("青柚"));
    expect(lastSave().params).toMatchObject({ excludedAutoLogoIds: ["logo_qy"], selectedLogoIds: [] });
    await user.click(item("青柚"));
    expect(lastSave().params).toMatchObject({ excludedAutoLogoIds: [], selectedLogoIds: [] });

    // An unmatched logo is picked by hand and shown as such.
    await user.click(item("Notion"));
    expect(lastSave().params).toMatchObject({ selectedLogoIds: ["logo_notion"] });
    expect(screen.getByText("已选 Notion Logo")).toBeTruthy();
    expect(toggle.textContent).toBe("+选库内Logo (1)");

    const search = within(panel).getByRole("textbox", { name: "搜索库内产品Logo" });
    expect(search.getAttribute("placeholder")).toBe("搜索产品名或触发词（共 3 个）…");
    await user.type(search, "PIX");
    expect(within(panel).getAllByRole("checkbox").map((box) => box.getAttribute("aria-label"))).toEqual(["选择产品Logo Pix"]);
    await user.click(within(panel).getByRole("button", { name: "清空Logo搜索词" }));
    expect(within(panel).getAllByRole("checkbox")).toHaveLength(3);
    await user.type(search, "figma");
    expect(within(panel).getByText("未找到匹配的库内 Logo，可点右上角「传图」或「维护」新增")).toBeTruthy();

    await user.click(within(panel).getByRole("button", { name: "完成" }));
    expect(screen.queryByRole("dialog", { name: "产品Logo选择面板" })).toBeNull();
    // Opened again, the search starts empty.
    await user.click(toggle);
    expect((screen.getByRole("textbox", { name: "搜索库内产品Logo" }) as HTMLInputElement).value).toBe("");
  });

  it("closes the picker on Escape, on the toggle and on a press outside its header row", async () => {
    const { user } = setUpCard();
    const toggle = screen.getByRole("button", { name: "从产品Logo库添加到卡片" });
    const isOpen = () => screen.queryByRole("dialog", { name: "产品Logo选择面板" }) !== null;
    await user.click(toggle);
    await user.keyboard("{Escape}");
    expect(isOpen()).toBe(false);
    await user.click(toggle);
    await user.click(toggle);
    expect(isOpen()).toBe(false);
    await user.click(toggle);
    await user.click(screen.getByRole("checkbox", { name: "选择产品Logo Pix" }));
    expect(isOpen()).toBe(true);
    await user.click(mainTitle());
    expect(isOpen()).toBe(false);
  });

  it("shows a hand-picked logo that the texts match as an automatic chip only", () => {
    setUpCard({ params: { mainTitle: "Notion 模板", selectedLogoIds: ["logo_notion", "logo_pix"] } });
    expect(screen.getByText("自动带 Notion Logo")).toBeTruthy();
    expect(screen.queryByText("已选 Notion Logo")).toBeNull();
    expect(screen.getByText("已选 Pix Logo")).toBeTruthy();
  });

  it("removes a hand-picked logo", async () => {
    const { user, lastSave } = setUpCard({ params: { selectedLogoIds: ["logo_pix", "logo_notion"] } });
    await user.click(screen.getByRole("button", { name: "移除已选的 Pix Logo" }));
    expect(lastSave().params.selectedLogoIds).toEqual(["logo_notion"]);
  });

  it("adds a custom logo once, confirms it, and removes it", async () => {
    const { user, client, store, lastSave, saves } = setUpCard({ params: { customLogoPaths: ["/data/logos/a.png"] } });
    client.pickAndImportImageFile.mockResolvedValueOnce("/data/logos/b.png");
    await user.click(screen.getByRole("button", { name: "添加自定义产品Logo图" }));
    await waitFor(() => expect(lastSave().params.customLogoPaths).toEqual(["/data/logos/a.png", "/data/logos/b.png"]));
    await waitFor(() => expect(toastLines(store)).toEqual(["success:已附加自定义产品 Logo 参考图"]));
    expect(screen.getByRole("img", { name: "自定义Logo 2" })).toBeTruthy();

    client.pickAndImportImageFile.mockResolvedValueOnce("/data/logos/b.png");
    await user.click(screen.getByRole("button", { name: "添加自定义产品Logo图" }));
    client.pickAndImportImageFile.mockResolvedValueOnce(null);
    await user.click(screen.getByRole("button", { name: "添加自定义产品Logo图" }));
    await act(async () => {});
    expect(saves()).toBe(1);
    expect(toastLines(store)).toHaveLength(1);

    await user.click(screen.getAllByRole("button", { name: "移除自定义产品Logo" })[0]);
    expect(lastSave().params.customLogoPaths).toEqual(["/data/logos/b.png"]);
  });

  it("says so when the picked image is refused", async () => {
    const { user, client, store, saves } = setUpCard();
    client.pickAndImportImageFile.mockRejectedValue({ code: "VALIDATION_ERROR", message: "图片格式不受支持" });
    await user.click(screen.getByRole("button", { name: "添加自定义产品Logo图" }));
    await user.click(screen.getByRole("button", { name: "上传" }));
    await waitFor(() => expect(toastLines(store)).toEqual(["error:图片格式不受支持", "error:图片格式不受支持"]));
    expect(saves()).toBe(0);
  });

  it("opens the logo library, but never closes an open one", async () => {
    const { user, store } = setUpCard({ state: { activeRailTab: "templates", drawerOpen: true } });
    const maintain = screen.getByRole("button", { name: "打开产品Logo图库管理" });
    await user.click(maintain);
    expect(store.getState()).toMatchObject({ activeRailTab: "logos", drawerOpen: true });
    await user.click(maintain);
    expect(store.getState()).toMatchObject({ activeRailTab: "logos", drawerOpen: true });
  });
});

describe("generator card reference", () => {
  it("opens the template picker for this card", async () => {
    const { user, store } = setUpCard();
    await user.click(screen.getByRole("button", { name: /模板库选图/ }));
    expect(store.getState().templatePickerCardId).toBe("gen_1");
  });

  it("takes an uploaded reference, and nothing when the picker is cancelled", async () => {
    const { user, client, lastSave, saves, store } = setUpCard();
    client.pickAndImportImageFile.mockResolvedValueOnce(null);
    await user.click(screen.getByRole("button", { name: "上传" }));
    await act(async () => {});
    expect(saves()).toBe(0);
    client.pickAndImportImageFile.mockResolvedValueOnce("/data/uploads/ref.jpg");
    await user.click(screen.getByRole("button", { name: "上传" }));
    await waitFor(() =>
      expect(lastSave().params).toMatchObject({ refImageSource: "/data/uploads/ref.jpg", refTemplateTitle: "自定义参考封面" }),
    );
    expect(toastLines(store)).toEqual([]);
  });

  it("takes a pasted image as the reference, even from the focused title, and inserts no text", async () => {
    const { client, lastSave, store } = setUpCard();
    const file = new File([new Uint8Array([137, 80, 78, 71])], "image.png", { type: "image/png" });
    client.importClipboardBlob.mockResolvedValue("/data/uploads/pasted.png");
    const items = [
      { kind: "string", type: "text/plain", getAsFile: () => null },
      { kind: "file", type: "image/png", getAsFile: () => file },
      { kind: "file", type: "image/jpeg", getAsFile: () => file },
    ];
    const event = fireEvent.paste(mainTitle(), { clipboardData: { items } });
    expect(event).toBe(false); // the default paste was prevented
    await waitFor(() =>
      expect(lastSave().params).toMatchObject({ refImageSource: "/data/uploads/pasted.png", refTemplateTitle: "剪贴板粘贴参考图" }),
    );
    expect(client.importClipboardBlob).toHaveBeenCalledTimes(1);
    expect(client.importClipboardBlob).toHaveBeenCalledWith(file);
    await waitFor(() => expect(toastLines(store)).toEqual(["success:已粘贴剪贴板图片作为参考封面"]));
    expect((mainTitle() as HTMLInputElement).value).toBe("");
  });

  it("leaves a text paste to the field, and reports a refused image", async () => {
    const { client, store, saves } = setUpCard();
    const textItems = [{ kind: "string", type: "text/plain", getAsFile: () => null }];
    expect(fireEvent.paste(mainTitle(), { clipboardData: { items: textItems } })).toBe(true);
    expect(client.importClipboardBlob).not.toHaveBeenCalled();

    client.importClipboardBlob.mockRejectedValue({ code: "VALIDATION_ERROR", message: "图片过大" });
    const file = new File([new Uint8Array([1])], "big.png", { type: "image/png" });
    const slot = screen.getByLabelText("参考封面槽位（支持粘贴图片）");
    fireEvent.paste(slot, { clipboardData: { items: [{ kind: "file", type: "image/png", getAsFile: () => file }] } });
    await waitFor(() => expect(toastLines(store)).toEqual(["error:图片过大"]));
    expect(saves()).toBe(0);
  });

  it("gives no success toast for a paste whose save was refused", async () => {
    const { client, store } = setUpCard();
    client.importClipboardBlob.mockResolvedValue("/data/uploads/pasted.png");
    client.updateGeneratorCard.mockRejectedValue({ code: "STORAGE_ERROR", message: "写入失败" });
    const file = new File([new Uint8Array([1])], "a.png", { type: "image/png" });
    fireEvent.paste(mainTitle(), { clipboardData: { items: [{ kind: "file", type: "image/png", getAsFile: () => file }] } });
    await waitFor(() => expect(toastLines(store)).toEqual(["error:写入失败"]));
  });
});

describe("generator card dispatch and delete", () => {
  it("dispatches the save record, and is disabled while the dispatch runs", async () => {
    const { user, client, store } = setUpCard({
      params: { mainTitle: "旧标题", aspectRatios: ["3:4", "9:16"] },
      state: { apiKey: { configured: true, maskedKey: "sk-a••••1234" } },
    });
    const reply = deferred<never>();
    client.dispatchBatch.mockReturnValue(reply.promise);
    await user.clear(mainTitle());
    await user.type(mainTitle(), "新标题");
    await user.click(dispatchButton());
    expect(client.dispatchBatch).toHaveBeenCalledTimes(1);
    const [cardId, workflowId, params] = client.dispatchBatch.mock.calls[0];
    expect([cardId, workflowId]).toEqual(["gen_1", "viral_cover_recreate_v1"]);
    expect(params).toMatchObject({ mainTitle: "新标题", aspectRatios: ["3:4", "9:16"], titleMode: "ai_headline" });

    expect(dispatchButton().textContent).toBe("正在提交生图任务…");
    expect((dispatchButton() as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(dispatchButton());
    expect(client.dispatchBatch).toHaveBeenCalledTimes(1);

    await act(async () => reply.reject({ code: "NETWORK_ERROR", message: "网络不可用" }));
    expect(dispatchButton().textContent).toContain("立即生成");
    expect(toastLines(store)).toEqual(["error:网络不可用"]);
  });

  it("opens the key dialog instead of dispatching without a key", async () => {
    const { user, client, store } = setUpCard({ state: { apiKey: { configured: false, maskedKey: null } } });
    await user.click(dispatchButton());
    expect(client.dispatchBatch).not.toHaveBeenCalled();
    expect(store.getState().kieKeyModalOpen).toBe(true);
  });

  it.each([
    { what: "the live main title, trimmed", typed: "  新品发布 ", params: {}, label: "新品发布" },
    { what: "the reference title for a blank title", typed: "   ", params: { refTemplateTitle: "模板 A" }, label: "模板 A" },
    { what: "the card's name at last", typed: "", params: { refTemplateTitle: null }, label: "封面生成器卡" },
  ])("queues itself for deletion under $what, unselected", async ({ typed, params, label }) => {
    const { user, store, selectionRequests } = setUpCard({ params });
    if (typed) await user.type(mainTitle(), typed);
    const before = selectionRequests.length;
    await user.click(screen.getByRole("button", { name: "删除此生成器卡" }));
    expect(store.getState().pendingDeleteTargets).toEqual([{ id: "gen_1", kind: "generator", label }]);
    expect(selectionRequests.length).toBe(before);
    // A click elsewhere on the card does select it.
    await user.click(screen.getByText("封面生成器卡"));
    expect(selectionRequests.slice(before)).toEqual(["gen_1"]);
  });

  it("is highlighted while selected", () => {
    setUpCard({ selected: true });
    expect(document.querySelector(".pop-card")!.className).toContain("pop-card-selected");
  });
});

describe("generator card drop zones", () => {
  const fileDrag = (files: File[]) => ({ dataTransfer: { types: ["Files"], files, dropEffect: "none" } });

  it("targets the card or its persona slot, whichever the file is over", () => {
    const { store } = setUpCard();
    const card = document.querySelector('[data-drop-zone="generator-ref"]')!;
    const persona = screen.getByRole("region", { name: "出镜人像槽位（支持拖入照片）" });
    expect(card.getAttribute("data-card-id")).toBe("gen_1");
    expect(persona.getAttribute("data-card-id")).toBe("gen_1");

    expect(fireEvent.dragOver(persona, fileDrag([]))).toBe(false);
    expect(store.getState().activeDropTarget).toEqual({ zone: "generator-persona", cardId: "gen_1" });
    expect(screen.getByText("松手设为本卡出镜人像")).toBeTruthy();
    expect(card.className).not.toContain("pop-card-selected");

    fireEvent.dragOver(screen.getByText("封面生成器卡"), fileDrag([]));
    expect(store.getState().activeDropTarget).toEqual({ zone: "generator-ref", cardId: "gen_1" });
    expect(screen.getByText("松手替换此卡参考封面")).toBeTruthy();
    expect(card.className).toContain("pop-card-selected");

    fireEvent.dragLeave(card, { relatedTarget: document.body });
    expect(store.getState().activeDropTarget).toBeNull();
  });

  it("lets a template dragged from the drawer pass on to the canvas", () => {
    const { store } = setUpCard();
    const card = document.querySelector('[data-drop-zone="generator-ref"]')!;
    const template = { dataTransfer: { types: ["application/lumacrest-template-id"], files: [] } };
    expect(fireEvent.dragOver(card, template)).toBe(true);
    expect(fireEvent.drop(card, template)).toBe(true);
    expect(store.getState().activeDropTarget).toBeNull();
  });

  it("puts a dropped image into the slot it lands on, and refuses other files", async () => {
    const { client, store, lastSave } = setUpCard();
    const persona = screen.getByRole("region", { name: "出镜人像槽位（支持拖入照片）" });
    const photo = new File([new Uint8Array([1])], "me.PNG", { type: "" });
    client.importClipboardBlob.mockResolvedValue("/data/uploads/me.png");
    fireEvent.dragOver(persona, fileDrag([photo]));
    fireEvent.drop(persona, fileDrag([new File(["x"], "notes.txt", { type: "text/plain" }), photo]));
    expect(store.getState().activeDropTarget).toBeNull();
    await waitFor(() => expect(lastSave().params.personaImagePath).toBe("/data/uploads/me.png"));

    fireEvent.drop(screen.getByText("封面生成器卡"), fileDrag([new File(["x"], "notes.txt", { type: "text/plain" })]));
    await waitFor(() => expect(toastLines(store)).toContain("info:当前仅支持拖入 PNG / JPG / WebP 格式的图片文件"));
  });
});
