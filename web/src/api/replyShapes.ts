// Checks that a reply carrying card records has the shape the page draws from. A reply that does
// not (null, a text, a card without its params) would otherwise reach the canvas and take the whole
// page down while it renders; `requireReply` turns it into an ordinary failure of the call, which
// its flow shows like any refusal (the normaliser's unknown-error message).

import { kUnknownErrorCode, kUnknownErrorMessage } from "./errors";
import type {
  CanvasImageCard,
  DroppedImageImportResult,
  CanvasProjectSnapshot,
  DispatchBatchResponse,
  ErrorPayload,
  GeneratorCard,
  ResultCard,
} from "./types";

type Check = (value: unknown) => boolean;
type Shape = Readonly<Record<string, Check>>;

const text: Check = (value) => typeof value === "string";
const textOrNull: Check = (value) => value === null || typeof value === "string";
const finite: Check = (value) => typeof value === "number" && Number.isFinite(value);
const absentOr =
  (check: Check): Check =>
  (value) =>
    value === undefined || check(value);

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// Members not named in the shape are left alone: records may carry keys this page does not know.
function shaped(shape: Shape): Check {
  return (value) => isObject(value) && Object.entries(shape).every(([key, check]) => check(value[key]));
}

const listOf =
  (check: Check): Check =>
  (value) =>
    Array.isArray(value) && value.every(check);

// The card reads each parameter defensively (stored records may lack keys added later), so only
// the object itself is required.
const generatorParams: Check = isObject;

const placed = { id: text, projectId: text, posX: finite, posY: finite, createdAt: finite } as const;

const generatorCard = shaped({ ...placed, workflowId: text, sourceResultCardId: textOrNull, params: generatorParams });

const resultCard = shaped({
  ...placed,
  generatorCardId: text,
  batchId: text,
  batchIndex: finite,
  aspectRatio: text,
  titleSnapshot: text,
  attemptSeq: finite,
  revision: absentOr(finite),
  status: text,
  localFilePath: textOrNull,
  exportWarning: textOrNull,
  errorMessage: textOrNull,
  updatedAt: finite,
});

const imageCard = shaped({
  ...placed,
  title: text,
  aspectRatio: text,
  naturalWidth: finite,
  naturalHeight: finite,
  localFilePath: text,
});

const batch = shaped({ id: text, generatorCardId: text, batchIndex: finite });

const projectSnapshot = shaped({
  project: shaped({ id: text, name: text, generatorCount: finite, resultCount: finite }),
  viewport: shaped({ x: finite, y: finite, zoom: finite }),
  generatorCards: listOf(generatorCard),
  batches: listOf(batch),
  resultCards: listOf(resultCard),
  imageCards: listOf(imageCard),
});

export type ReplyCheck<T> = (value: unknown) => value is T;

export const isGeneratorCard = generatorCard as ReplyCheck<GeneratorCard>;
export const isResultCard = resultCard as ReplyCheck<ResultCard>;
export const isCanvasImageCard = imageCard as ReplyCheck<CanvasImageCard>;
export const isCanvasImageCardList = listOf(imageCard) as ReplyCheck<CanvasImageCard[]>;
export const isProjectSnapshot = projectSnapshot as ReplyCheck<CanvasProjectSnapshot>;
export const isDroppedImageImport = shaped({ localFilePath: text, title: text }) as ReplyCheck<DroppedImageImportResult>;
export const isDispatchBatchResponse = shaped({ batch, resultCards: listOf(resultCard) }) as ReplyCheck<
  DispatchBatchResponse
>;

export function malformedReplyError(): ErrorPayload {
  return { code: kUnknownErrorCode, message: kUnknownErrorMessage };
}

// The reply itself when it passes `check`; otherwise the call fails with the unknown error.
export function requireReply<T>(value: unknown, check: ReplyCheck<T>): T {
  if (!check(value)) throw malformedReplyError();
  return value;
}
