import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CanvasProjectSummary } from "../api/types";
import { LibraryPanel } from "../library/LibraryPanel";
import { fakeClient, resetStudio, testStore } from "../library/testing/mockedStudio";
import { deferred } from "../store/testing/fakeStudioClient";
import { makeSnapshot, makeSummary } from "../store/testing/studioFixtures";

vi.mock("../store/useStudioStore", async () => (await import("../library/testing/mockedStudio")).storeModule());
vi.mock("../api/commandClient", async () => (await import("../library/testing/mockedStudio")).clientModule());

afterEach(cleanup);
beforeEach(() => resetStudio());

const alpha = makeSummary("proj_a", { name: "科技号选题", generatorCount: 2, resultCount: 5 });
const beta = makeSummary("proj_b", { name: "美妆号", generatorCount: 0, resultCount: 0 });

function showProjects(projects: CanvasProjectSummary[] = [alpha, beta]) {
  resetStudio({ projects, activeProject: makeSnapshot("proj_a"), activeRailTab: "projects" });
  render(<LibraryPanel />);
}

const rowOf = (name: string) => screen.getByText(name).closest("li") as HTMLElement;
const nameInput = () => screen.getByPlaceholderText("新选题/账号画布名称…") as HTMLInputElement;

describe("the projects drawer", () => {
  it("lists the projects with their counts, the open one in the amber look", () => {
    showProjects();
    expect(screen.getByRole("heading").textContent).toBe("多画布工程归档");
    expect(within(rowOf("科技号选题")).getByText("生成卡 2 · 结果卡 5")).toBeTruthy();
    expect(rowOf("科技号选题").className).toContain("lc-amber-chip");
    expect(rowOf("美妆号").className).not.toContain("lc-amber-chip");
  });

  it("opens a project by a click on its row, the open one too", async () => {
    showProjects();
    fakeClient.loadProject.mockResolvedValue(makeSnapshot("proj_b"));
    fireEvent.click(screen.getByText("生成卡 0 · 结果卡 0"));
    fireEvent.click(rowOf("科技号选题"));
    expect(fakeClient.loadProject.mock.calls).toEqual([["proj_b"], ["proj_a"]]);
    await act(async () => {});
  });

  it("offers deletion only while more than one project is listed, and deletes at once", async () => {
    showProjects([alpha]);
    expect(screen.queryByRole("button", { name: "删除画布工程" })).toBeNull();
    cleanup();

    showProjects();
    fakeClient.deleteProject.mockResolvedValue([beta]);
    fakeClient.loadProject.mockResolvedValue(makeSnapshot("proj_b"));
    const remove = within(rowOf("科技号选题")).getByRole("button", { name: "删除画布工程" });
    expect(remove.getAttribute("title")).toBe("删除画布工程（不影响历史成片库）");
    fireEvent.click(remove);
    await act(async () => {});
    expect(fakeClient.deleteProject).toHaveBeenCalledWith("proj_a");
    // The deleted project was open: the store opens the first one left; the click itself opened nothing.
    expect(fakeClient.loadProject.mock.calls).toEqual([["proj_b"]]);
    expect(testStore.getState().activeProject?.project.id).toBe("proj_b");
  });

  it.each([
    ["an empty text under the default name", "", "新建选题画布"],
    ["spaces as typed", "   ", "   "],
    ["a name as typed", " 数码号 ", " 数码号 "],
  ])("creates a project from %s and empties the field before the reply", async (_case, typed, sent) => {
    showProjects();
    const reply = deferred<ReturnType<typeof makeSnapshot>>();
    fakeClient.createProject.mockImplementation(() => reply.promise);
    fireEvent.change(nameInput(), { target: { value: typed } });
    fireEvent.click(screen.getByRole("button", { name: "新建" }));
    expect(fakeClient.createProject).toHaveBeenCalledWith(sent);
    expect(nameInput().value).toBe("");
    await act(async () => reply.resolve(makeSnapshot("proj_new")));
  });

  it("renames in place without opening the project, once per Enter", async () => {
    showProjects();
    fakeClient.renameProject.mockResolvedValue({ ...beta, name: "美妆二号" });
    fireEvent.click(within(rowOf("美妆号")).getByRole("button", { name: "重命名工程" }));
    const input = screen.getByDisplayValue("美妆号") as HTMLInputElement;
    expect(document.activeElement).toBe(input);
    fireEvent.click(input);
    fireEvent.change(input, { target: { value: " 美妆二号 " } });
    fireEvent.submit(input);
    fireEvent.blur(input);
    await act(async () => {});
    expect(fakeClient.renameProject.mock.calls).toEqual([["proj_b", "美妆二号"]]);
    expect(fakeClient.loadProject).not.toHaveBeenCalled();
    expect(screen.getByText("美妆二号")).toBeTruthy();
  });

  it("keeps one project in rename mode at a time, committing the one it leaves", () => {
    showProjects();
    fakeClient.renameProject.mockResolvedValue({ ...beta, name: "美妆三号" });
    fireEvent.click(within(rowOf("美妆号")).getByRole("button", { name: "重命名工程" }));
    const first = screen.getByDisplayValue("美妆号");
    fireEvent.change(first, { target: { value: "美妆三号" } });
    // Pressing the other rename button takes the focus first.
    fireEvent.blur(first);
    fireEvent.click(within(rowOf("科技号选题")).getByRole("button", { name: "重命名工程" }));
    expect(screen.getAllByRole("textbox").map((box) => (box as HTMLInputElement).value)).toEqual(["", "科技号选题"]);
    expect(fakeClient.renameProject.mock.calls).toEqual([["proj_b", "美妆三号"]]);
  });
});
