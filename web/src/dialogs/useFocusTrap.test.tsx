import { act, cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useRef, useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { useFocusTrap } from "./useFocusTrap";

afterEach(cleanup);

function Layer({ holding, name }: { holding: boolean; name: string }) {
  const ref = useRef<HTMLDivElement>(null);
  useFocusTrap(ref, holding);
  return (
    <div ref={ref} role="dialog" aria-label={name} tabIndex={-1}>
      <button type="button">{`${name} 一`}</button>
      <input aria-label={`${name} 输入`} />
      <button type="button" disabled>
        {`${name} 禁用`}
      </button>
      <button type="button">{`${name} 三`}</button>
    </div>
  );
}

function Page({ initial = { open: true, covered: false } }) {
  const [state, setState] = useState(initial);
  return (
    <>
      <button type="button" onClick={() => setState({ ...state, open: true })}>
        背后的按钮
      </button>
      {state.open && <Layer name="下层" holding={!state.covered} />}
      {state.covered && <Layer name="上层" holding />}
      <button type="button" onClick={() => setState({ open: false, covered: false })}>
        关闭全部
      </button>
      <button type="button" onClick={() => setState({ ...state, covered: !state.covered })}>
        切换上层
      </button>
    </>
  );
}

const focusedName = () => (document.activeElement as HTMLElement | null)?.getAttribute("aria-label") ?? document.activeElement?.textContent;

describe("the focus trap", () => {
  it("moves the focus in, cycles Tab and Shift+Tab inside, skipping disabled controls", async () => {
    const user = userEvent.setup();
    render(<Layer name="对话框" holding />);
    expect(focusedName()).toBe("对话框");
    await user.tab();
    expect(focusedName()).toBe("对话框 一");
    await user.tab();
    await user.tab();
    expect(focusedName()).toBe("对话框 三");
    await user.tab();
    expect(focusedName()).toBe("对话框 一");
    await user.tab({ shift: true });
    expect(focusedName()).toBe("对话框 三");
  });

  it("brings a focus that lands outside back in", () => {
    render(<Page />);
    screen.getByRole("button", { name: "背后的按钮" }).focus();
    expect(focusedName()).toBe("下层");
  });

  it("leaves the keyboard to the layer on top, takes it back when that one closes, and hands it back at the end", async () => {
    const user = userEvent.setup();
    const opener = document.createElement("button");
    opener.textContent = "打开者";
    document.body.append(opener);
    opener.focus();
    const view = render(<Page initial={{ open: false, covered: false }} />);
    act(() => screen.getByRole("button", { name: "背后的按钮" }).click());
    expect(focusedName()).toBe("下层");

    act(() => screen.getByRole("button", { name: "切换上层", hidden: true }).click());
    expect(focusedName()).toBe("上层");
    await user.tab();
    await user.tab();
    expect(focusedName()).toBe("上层 输入");
    act(() => screen.getByRole("button", { name: "切换上层", hidden: true }).click());
    expect(focusedName()).toBe("下层");

    act(() => screen.getByRole("button", { name: "关闭全部", hidden: true }).click());
    // The focus was on the opener when the lower layer opened (a scripted click moves no focus).
    expect(focusedName()).toBe("打开者");
    view.unmount();
    opener.remove();
  });
});
