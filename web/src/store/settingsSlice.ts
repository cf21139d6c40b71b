// The service API key, the credit balance and the user's settings.

import type { AppSettings } from "../api/types";
import { maskApiKey } from "./apiKeyMask";
import { showFailure, type StoreContext } from "./storeContext";
import { applyTheme } from "./theme";

export interface SettingsActions {
  saveKieKey(key: string): Promise<boolean>;
  clearKieKey(): Promise<void>;
  refreshCredits(): Promise<void>;
  updateSettings(settings: AppSettings): Promise<boolean>;
  toggleTheme(): Promise<boolean>;
}

export function createSettingsSlice(ctx: StoreContext): SettingsActions {
  const { client, set, get } = ctx;
  return {
    async saveKieKey(key) {
      set({ creditsLoading: true });
      try {
        // The backend trims the key itself; it is sent exactly as typed.
        const balance = await client.saveKieApiKey(key);
        set({
          apiKey: { configured: true, maskedKey: maskApiKey(key) },
          credits: balance.credits,
          creditsLoading: false,
          kieKeyModalOpen: false,
        });
        get().pushToast("success", `Kie.ai 算力连接成功！当前可用积分：${balance.credits}`);
        return true;
      } catch (error) {
        set({ creditsLoading: false });
        showFailure(ctx, error);
        return false;
      }
    },
    async clearKieKey() {
      try {
        const status = await client.clearKieApiKey();
        set({ apiKey: status, credits: null });
        get().pushToast("info", "已从系统钥匙串移除 Kie API Key");
      } catch (error) {
        showFailure(ctx, error);
      }
    },
    async refreshCredits() {
      if (!get().apiKey.configured) return;
      set({ creditsLoading: true });
      try {
        const balance = await client.fetchKieCredits();
        set({ credits: balance.credits, creditsLoading: false });
      } catch (error) {
        set({ creditsLoading: false });
        showFailure(ctx, error);
      }
    },
    async updateSettings(settings) {
      try {
        const saved = await client.saveSettings(settings);
        applyTheme(saved.theme);
        set({ settings: saved });
        return true;
      } catch (error) {
        showFailure(ctx, error);
        return false;
      }
    },
    toggleTheme() {
      const settings = get().settings;
      return get().updateSettings({ ...settings, theme: settings.theme === "dark" ? "light" : "dark" });
    },
  };
}
