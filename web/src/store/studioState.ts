// The fields of the studio store, their values when the page starts, and the whole store type
// (fields plus the actions of every slice).

import { defaultSettings } from "../api/defaultSettings";
import type {
  ApiKeyStatus,
  AppSettings,
  CanvasProjectSnapshot,
  CanvasProjectSummary,
  CoverTemplateRecord,
  HistoryCover,
  PersonaPhoto,
  ProductLogoRecord,
  TemplateGroup,
  WorkflowRow,
} from "../api/types";
import type { AppUpdateActions } from "./appUpdateSlice";
import type { CardRemovalActions } from "./cardRemovalSlice";
import type { FrameActions } from "./frameSlice";
import type { GenerationActions } from "./generationSlice";
import type { GeneratorCardActions } from "./generatorCardSlice";
import type { HistoryActions } from "./historySlice";
import { EMPTY_ID_SET, type IdSet } from "./idSets";
import type { ImageCardActions } from "./imageCardSlice";
import type { PersonaActions } from "./personaSlice";
import type { ProductLogoActions } from "./productLogoSlice";
import type { ProjectLoadActions } from "./projectLoadSlice";
import type { ProjectActions } from "./projectSlice";
import type { ResultCardActions } from "./resultCardSlice";
import type { SettingsActions } from "./settingsSlice";
import type { StartupActions } from "./startupSlice";
import type { TemplateLibraryActions } from "./templateLibrarySlice";
import type { ToastActions } from "./toastSlice";

export type RailTab = "templates" | "logos" | "projects" | "personas" | "history";

export type ToastKind = "info" | "success" | "error";

export interface Toast {
  id: string;
  kind: ToastKind;
  text: string;
}

export type DeleteTargetKind = "generator" | "result" | "image";

// One card waiting for the delete confirmation; label is what the dialog shows for it.
export interface DeleteTarget {
  id: string;
  kind: DeleteTargetKind;
  label: string;
}

// The drop zone under a running file drag; cardId only for the two zones of a generator card.
export interface DropTarget {
  zone: string;
  cardId?: string;
}

export type DroppedImageSource = { kind: "path"; path: string } | { kind: "file"; file: File };

export interface AvailableUpdate {
  version: string;
  body: string;
  date: string | null;
}

export interface StudioFields {
  ready: boolean;
  initError: string | null;
  workflows: WorkflowRow[];
  templateGroups: TemplateGroup[];
  templates: CoverTemplateRecord[];
  productLogos: ProductLogoRecord[];
  apiKey: ApiKeyStatus;
  credits: number | null;
  creditsLoading: boolean;
  settings: AppSettings;
  projects: CanvasProjectSummary[];
  activeProject: CanvasProjectSnapshot | null;
  personas: PersonaPhoto[];
  historyCovers: HistoryCover[];
  submittingCardIds: IdSet;
  retryingCardIds: IdSet;
  deletedResultCardIds: IdSet;
  deletedGeneratorCardIds: IdSet;
  notifiedHistoryCoverIds: IdSet;
  activeRailTab: RailTab;
  drawerOpen: boolean;
  sidebarCollapsed: boolean;
  canvasMaximized: boolean;
  pendingDeleteTargets: DeleteTarget[];
  selectedTemplateGroupId: string;
  templatePickerModalGroupId: string;
  activeDropTarget: DropTarget | null;
  kieKeyModalOpen: boolean;
  settingsModalOpen: boolean;
  templatePickerCardId: string | null;
  lightboxImageSrc: string | null;
  appVersion: string;
  updateChecking: boolean;
  updateInstalling: boolean;
  updateProgress: number | null;
  availableUpdate: AvailableUpdate | null;
  updateStatusNote: string | null;
  toasts: Toast[];
}

export type StudioActions = ToastActions &
  FrameActions &
  StartupActions &
  SettingsActions &
  ProjectActions &
  ProjectLoadActions &
  GeneratorCardActions &
  GenerationActions &
  CardRemovalActions &
  ImageCardActions &
  ResultCardActions &
  HistoryActions &
  TemplateLibraryActions &
  ProductLogoActions &
  PersonaActions &
  AppUpdateActions;

export type StudioState = StudioFields & StudioActions;

export function initialStudioFields(): StudioFields {
  return {
    ready: false,
    initError: null,
    workflows: [],
    templateGroups: [],
    templates: [],
    productLogos: [],
    apiKey: { configured: false, maskedKey: null },
    credits: null,
    creditsLoading: false,
    settings: defaultSettings(),
    projects: [],
    activeProject: null,
    personas: [],
    historyCovers: [],
    submittingCardIds: EMPTY_ID_SET,
    retryingCardIds: EMPTY_ID_SET,
    deletedResultCardIds: EMPTY_ID_SET,
    deletedGeneratorCardIds: EMPTY_ID_SET,
    notifiedHistoryCoverIds: EMPTY_ID_SET,
    activeRailTab: "templates",
    drawerOpen: true,
    sidebarCollapsed: false,
    canvasMaximized: false,
    pendingDeleteTargets: [],
    selectedTemplateGroupId: "grp_default",
    templatePickerModalGroupId: "all",
    activeDropTarget: null,
    kieKeyModalOpen: false,
    settingsModalOpen: false,
    templatePickerCardId: null,
    lightboxImageSrc: null,
    appVersion: "0.1.2",
    updateChecking: false,
    updateInstalling: false,
    updateProgress: null,
    availableUpdate: null,
    updateStatusNote: null,
    toasts: [],
  };
}
