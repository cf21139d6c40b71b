#pragma once

// The page's command channel: a script message handler with reply named "lumacrest". Each message
// is one JSON text; each answer one envelope text. Names beginning with "plugin:" are the shell's
// own facilities; every other name goes to the command table.

#include "app/command_call.h"
#include "shell/bridge_message.h"
#include "shell/event_listeners.h"
#include "shell/main_thread_services.h"
#include "shell/update_facility.h"

#include <webkit2/webkit2.h>

namespace lumacrest {

class CommandBridge {
public:
    CommandBridge(WebKitUserContentManager* manager, ShellContext& context, EventListeners& listeners,
                  UpdateFacility& updates);
    CommandBridge(const CommandBridge&) = delete;
    CommandBridge& operator=(const CommandBridge&) = delete;

    // Answers one message text; `answer` runs exactly once, on the window's thread.
    void handle(std::string_view text, std::function<void(CommandOutcome)> answer);

private:
    static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer self);
    void serve_facility(const BridgeMessage& message, CommandResponder responder);

    ShellContext& m_context;
    EventListeners& m_listeners;
    UpdateFacility& m_updates;
};

}  // namespace lumacrest
