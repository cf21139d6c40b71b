/*
 * Runs checks and installs on detached threads and posts their outcomes back with run_on_main, so
 * the handle table and the install flag are changed on the window's thread alone. A check stores
 * its find under a handle and an install looks that handle up, so a check has to come first.
 * Progress takes a shorter way: the worker pushes it straight into the event queue.
 */
#include "shell/update_facility.h"

#include "kie/generation_orchestrator.h"
#include "shell/update_wire.h"

#include <system_error>
#include <thread>

namespace lumacrest {

UpdateFacility::UpdateFacility(ShellContext& context, std::shared_ptr<const Updater> updater)
    : m_context(context), m_updater(std::move(updater)) {}

bool UpdateFacility::run_detached(std::function<void()> task) {
    try {
        std::thread([task = std::move(task)] {
            try {
                task();
            } catch (...) {
                // Whatever the task held answers its call as it goes.
            }
        }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

Result<NetworkSettings> UpdateFacility::network_settings() const {
    const auto state = m_context.state();
    // Before there is a state, the default settings stand in, so this is no failure.
    if (!state) return NetworkSettings{};
    return network_settings_of(TRY(state->store->get_settings()));
}

void UpdateFacility::push_progress(std::string payload) const {
    if (m_events) m_events->push(PushedEvent{std::string(kUpdateProgressEvent), std::move(payload)});
}

void UpdateFacility::check(CommandResponder responder) {
    // std::function needs a copyable callable, which a shared pointer keeps possible whatever the
    // responder allows.
    auto pending = std::make_shared<CommandResponder>(std::move(responder));
    run_detached([this, pending] {
        // TRY returns from the function around it, so this inner lambda gives it one that returns
        // a Result.
        auto offer = [&]() -> Result<std::optional<UpdateOffer>> {
            return m_updater->check(TRY(network_settings()));
        }();
        m_context.services().run_on_main([this, pending, offer = std::move(offer)]() mutable {
            // Two layers: no outer value means the check failed, no inner value means it found
            // nothing newer to offer.
            if (!offer) return pending->refuse(offer.error().message());
            if (!*offer) return pending->reply_json("null");
            const std::uint64_t rid = m_offers.hold(**offer);
            pending->reply_json(update_offer_reply(rid, running_version(), **offer));
        });
    });
}

void UpdateFacility::download_and_install(std::uint64_t rid, CommandResponder responder) {
    if (m_installing) return responder.refuse(kInstallInProgressMessage);
    auto offer = m_offers.find(rid);
    if (!offer) return responder.refuse(kUnknownUpdateMessage);
    // Set before the thread starts, so a second call is refused from here until the posted end
    // clears it.
    m_installing = true;
    auto pending = std::make_shared<CommandResponder>(std::move(responder));
    const bool started = run_detached([this, pending, offer = std::move(*offer)] {
        const UpdateProgress progress{
            .started = [this](std::optional<std::uint64_t> total) { push_progress(update_started_payload(total)); },
            .chunk = [this](std::uint64_t length) { push_progress(update_chunk_payload(length)); },
            .finished = [this] { push_progress(update_finished_payload()); },
        };
        // The window's thread learns of the end whatever happens here, or no install could follow.
        Result<std::filesystem::path> installed = fail(StudioError::storage("更新安装意外中止"));
        try {
            installed = [&]() -> Result<std::filesystem::path> {
                return m_updater->download_and_install(offer, TRY(network_settings()), progress);
            }();
        } catch (...) {}
        m_context.services().run_on_main([this, pending, installed = std::move(installed)] {
            m_installing = false;
            if (!installed) return pending->refuse(installed.error().message());
            pending->reply_json("null");
        });
    });
    // No thread means no posted end, so the flag is cleared here; this second reference to the
    // responder still gives the answer.
    if (!started) {
        m_installing = false;
        pending->refuse("无法启动更新安装");
    }
}

void UpdateFacility::restart(CommandResponder responder) {
    // Answer first, because the request may end the loop.
    responder.reply_json("null");
    m_request_restart();
}

}  // namespace lumacrest
