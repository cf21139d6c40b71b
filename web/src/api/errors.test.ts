import { describe, expect, it } from "vitest";
import { normalizeError } from "./errors";

const unknown = { code: "UNKNOWN_ERROR", message: "操作发生未知异常" };

function cyclic() {
  const value: Record<string, unknown> = { code: 7 };
  value.self = value;
  return value;
}

const throwingGetters = {
  get code(): string {
    throw new Error("no code");
  },
  message: "m",
};

class CodedError extends Error {
  get code(): string {
    throw new Error("getter");
  }
}

const revoked = Proxy.revocable({}, {});
revoked.revoke();

describe("normalizeError", () => {
  it.each([
    ["a backend error object", { code: "NOT_FOUND", message: "未找到该工程" }, { code: "NOT_FOUND", message: "未找到该工程" }],
    [
      "an error object with more members",
      { code: "VALIDATION_ERROR", message: "工程名称不能为空", detail: 1 },
      { code: "VALIDATION_ERROR", message: "工程名称不能为空" },
    ],
    ["the JSON text of an error object", '{"code":"NOT_FOUND","message":"未找到该工程"}', { code: "NOT_FOUND", message: "未找到该工程" }],
    [
      "a shell refusal in plain text",
      "Command list_project not found",
      { code: "UNKNOWN_ERROR", message: "Command list_project not found" },
    ],
    ["the text null", "null", { code: "UNKNOWN_ERROR", message: "null" }],
    ["an empty text", "", { code: "UNKNOWN_ERROR", message: "" }],
    ["the text of a number", "42", unknown],
    ["the text of a JSON string", '"boom"', unknown],
    ["the text of an object without a message", '{"code":"X"}', unknown],
    ["an exception", new TypeError("Failed to fetch"), { code: "UNKNOWN_ERROR", message: "Failed to fetch" }],
    ["an exception without a message", new Error(), { code: "UNKNOWN_ERROR", message: "" }],
    ["an exception whose code getter throws", new CodedError("still readable"), { code: "UNKNOWN_ERROR", message: "still readable" }],
    ["a number", 42, unknown],
    ["null", null, unknown],
    ["undefined", undefined, unknown],
    ["a symbol", Symbol("x"), unknown],
    ["a big integer", 10n, unknown],
    ["a function", () => "x", unknown],
    ["an object with a numeric code", { code: 404, message: "Not Found" }, unknown],
    ["a cyclic object", cyclic(), unknown],
    ["an object whose getter throws", throwingGetters, unknown],
    ["a revoked proxy", revoked.proxy, unknown],
  ])("%s", (_name, value, expected) => {
    expect(normalizeError(value)).toEqual(expected);
  });

  it("hands out a fresh pair each time", () => {
    const first = normalizeError(1);
    first.message = "changed";
    expect(normalizeError(1)).toEqual(unknown);
  });
});
