// The app root: starts the studio once and shows the loading, error or main screen. While it is
// mounted it also routes the operating system's file drops and keeps stray file drops out of the
// page.

import { ReactFlowProvider } from "@xyflow/react";
import { useEffect } from "react";
import { InfiniteCanvas } from "./canvas/InfiniteCanvas";
import { nodeTypes } from "./cards/nodeTypes";
import { ApiKeyDialog } from "./dialogs/ApiKeyDialog";
import { DeleteConfirmDialog } from "./dialogs/DeleteConfirmDialog";
import { SettingsDialog } from "./dialogs/SettingsDialog";
import { TemplatePickerDialog } from "./dialogs/TemplatePickerDialog";
import { ErrorScreen } from "./frame/ErrorScreen";
import { Lightbox } from "./frame/Lightbox";
import { LoadingScreen } from "./frame/LoadingScreen";
import { selectScreen } from "./frame/screenChoice";
import { StudioHeader } from "./frame/StudioHeader";
import { Toasts } from "./frame/Toasts";
import { useNativeFileDropRouting } from "./frame/useNativeFileDropRouting";
import { useWindowFileDragGuards } from "./frame/useWindowFileDragGuards";
import { LibraryPanel } from "./library/LibraryPanel";
import { useStudioStore } from "./store/useStudioStore";

export default function App() {
  const initStudio = useStudioStore((state) => state.initStudio);
  const screen = useStudioStore(selectScreen);
  // Strict mode runs this twice on mount; the store answers the second call with the pending run.
  useEffect(() => {
    void initStudio();
  }, [initStudio]);
  useNativeFileDropRouting();
  useWindowFileDragGuards();

  if (screen === "error") return <ErrorScreen />;
  if (screen === "loading") return <LoadingScreen />;
  return <MainScreen />;
}

function MainScreen() {
  const maximized = useStudioStore((state) => state.canvasMaximized);
  // The dialogs, the lightbox and the toasts sit beside the frame, not in it: a full-window layer that
  // appears among the frame's children makes WebKit paint the whole canvas again, which over
  // hundreds of cards freezes the window for seconds.
  return (
    <>
      <div className="flex h-screen w-screen flex-col overflow-hidden">
        {!maximized && <StudioHeader />}
        <div className="flex min-h-0 flex-1 overflow-hidden">
          {!maximized && <LibraryPanel />}
          <main className="relative min-w-0 flex-1 overflow-hidden">
            <ReactFlowProvider>
              <InfiniteCanvas nodeTypes={nodeTypes} />
            </ReactFlowProvider>
          </main>
        </div>
      </div>
      <ApiKeyDialog />
      <SettingsDialog />
      <TemplatePickerDialog />
      <DeleteConfirmDialog />
      <Lightbox />
      <Toasts />
    </>
  );
}
