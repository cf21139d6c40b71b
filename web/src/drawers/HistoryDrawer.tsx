// Every finished cover across projects, newest first: searched and filtered by the backend, each
// copied, saved, dragged out, enlarged or deleted for good.

import { useCallback } from "react";
import { useShallow } from "zustand/react/shallow";
import { ChoiceChip } from "../frame/ChoiceChip";
import { DrawerHeader } from "../library/DrawerHeader";
import { DrawerSearchField } from "../library/DrawerSearchField";
import type { HistoryDrawerUi, LocalRecord } from "../library/railLocalState";
import { useStudioStore } from "../store/useStudioStore";
import { HistoryEntry } from "./HistoryEntry";
import { useGrowingList } from "./growingList";

export const HISTORY_RATIO_FILTERS: readonly { value: string; label: string }[] = [
  { value: "all", label: "全部" },
  { value: "3:4", label: "3:4" },
  { value: "4:3", label: "4:3" },
  { value: "16:9", label: "16:9" },
  { value: "9:16", label: "9:16" },
];

type HistoryFilters = Pick<HistoryDrawerUi, "search" | "projectFilter" | "ratioFilter">;

export function HistoryDrawer({ local }: { local: LocalRecord<HistoryDrawerUi> }) {
  const { ui, patch } = local;
  const { covers, projects } = useStudioStore(
    useShallow((state) => ({ covers: state.historyCovers, projects: state.projects })),
  );
  const list = useGrowingList(covers.length);

  // The three filters always travel together; the backend trims the search and ignores case.
  const reload = (change: Partial<HistoryFilters>) => {
    const filters: HistoryFilters = {
      search: ui.search,
      projectFilter: ui.projectFilter,
      ratioFilter: ui.ratioFilter,
      ...change,
    };
    patch(filters);
    list.restart();
    void useStudioStore.getState().loadHistoryGallery(filters.ratioFilter, filters.projectFilter, filters.search);
  };
  const setConfirming = useCallback((coverId: string | null) => patch({ confirmingDeleteId: coverId }), [patch]);

  return (
    <>
      <DrawerHeader title="本地历史成片库" subtitle="跨画布永久保留" closeTooltip="收起历史成片面板">
        <DrawerSearchField
          placeholder="按标题或工程名搜索…"
          value={ui.search}
          onChange={(search) => reload({ search })}
        />
        <select
          aria-label="按画布工程筛选历史记录"
          className="pop-input rounded-md px-2 py-1.5 text-[11px]"
          value={ui.projectFilter}
          onChange={(event) => reload({ projectFilter: event.target.value })}
        >
          <option value="all">全部画布工程</option>
          {projects.map((project) => (
            <option key={project.id} value={project.id}>
              {project.name}
            </option>
          ))}
        </select>
        <div className="flex gap-1">
          {HISTORY_RATIO_FILTERS.map((ratio) => (
            <ChoiceChip
              key={ratio.value}
              pressed={ratio.value === ui.ratioFilter}
              className="flex-1 rounded-md py-1 text-[10px] font-black"
              onClick={() => reload({ ratioFilter: ratio.value })}
            >
              {ratio.label}
            </ChoiceChip>
          ))}
        </div>
      </DrawerHeader>
      <div ref={list.scrollRef} className="min-h-0 flex-1 overflow-y-auto" onScroll={list.onScroll}>
        {covers.length === 0 ? (
          <p className="p-3 text-[12px] opacity-50">暂无匹配的已生成封面记录</p>
        ) : (
          <ul className="flex flex-col gap-2.5 p-3">
            {covers.slice(0, list.shownCount).map((cover) => (
              <HistoryEntry
                key={cover.id}
                cover={cover}
                confirming={ui.confirmingDeleteId === cover.id}
                onConfirmDelete={setConfirming}
              />
            ))}
          </ul>
        )}
      </div>
    </>
  );
}
