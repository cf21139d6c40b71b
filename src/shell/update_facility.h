#pragma once

// The page's self-update: the check, the install of a found update with its progress pushed as
// events, the release of a found update, and the restart into the installed version. Checks and
// installs run on threads of their own and answer through the window's loop; the found updates
// and the one install in flight belong to the window's thread.

#include "app/command_call.h"
#include "app/pushed_events.h"
#include "shell/main_thread_services.h"
#include "shell/update_offers.h"
#include "updater/updater.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace lumacrest {

inline constexpr std::string_view kInstallInProgressMessage = "已有更新正在下载安装，请稍候";
inline constexpr std::string_view kUnknownUpdateMessage = "当前没有可安装的新版本";

class UpdateFacility {
public:
    UpdateFacility(ShellContext& context, std::shared_ptr<const Updater> updater);
    UpdateFacility(const UpdateFacility&) = delete;
    UpdateFacility& operator=(const UpdateFacility&) = delete;

    // Where progress events go; until it is set they are dropped.
    void attach_events(std::shared_ptr<EventQueue> queue) { m_events = std::move(queue); }
    // What a restart does once it has answered: the window ends its loop.
    void on_restart(std::function<void()> request) { m_request_restart = std::move(request); }

    const std::string& running_version() const { return m_updater->config().running_version; }

    // Answers null or the offer under a new handle.
    void check(CommandResponder responder);
    // Answers null once the handle's update is installed; one install at a time.
    void download_and_install(std::uint64_t rid, CommandResponder responder);
    // A handle that holds nothing is released all the same.
    void release(std::uint64_t rid) { m_offers.release(rid); }
    void restart(CommandResponder responder);

private:
    void push_progress(std::string payload) const;
    // The user's proxy settings, read off the window's thread.
    Result<NetworkSettings> network_settings() const;
    // False when no thread could be made; the task is dropped unrun.
    static bool run_detached(std::function<void()> task);

    ShellContext& m_context;
    std::shared_ptr<const Updater> m_updater;
    std::shared_ptr<EventQueue> m_events;
    std::function<void()> m_request_restart = [] {};
    UpdateOffers m_offers;
    bool m_installing = false;
};

}  // namespace lumacrest
