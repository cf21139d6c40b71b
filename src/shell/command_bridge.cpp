/*
 * Carries a page message from the script handler to its answer. The text is parsed, then the name
 * decides between the shell's facilities and the command table, and both get a responder that
 * leads back to the same reply handle. Work that finishes later takes the responder with it, so
 * the handler returns without waiting.
 */
#include "shell/command_bridge.h"

#include "app/command_dispatch.h"
#include "shell/browser_opener.h"
#include "shell/shell_facilities.h"

#include <memory>
#include <variant>

namespace lumacrest {

namespace {

// The reply handle and the script context of one message, kept until the answer is sent.
class PendingScriptReply {
public:
    // Both objects are only lent for the length of the signal, so each gets a reference here that
    // the destructor gives back.
    PendingScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : m_reply(webkit_script_message_reply_ref(reply)), m_context(JSC_CONTEXT(g_object_ref(context))) {}
    // A copy would release the same two references a second time.
    PendingScriptReply(const PendingScriptReply&) = delete;
    PendingScriptReply& operator=(const PendingScriptReply&) = delete;
    ~PendingScriptReply() {
        g_object_unref(m_context);
        webkit_script_message_reply_unref(m_reply);
    }

    void send(const std::string& text) {
        JSCValue* value = jsc_value_new_string(m_context, text.c_str());
        webkit_script_message_reply_return_value(m_reply, value);
        g_object_unref(value);
    }

private:
    WebKitScriptMessageReply* m_reply;
    JSCContext* m_context;
};

template <typename... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};

}  // namespace

CommandBridge::CommandBridge(WebKitUserContentManager* manager, ShellContext& context, EventListeners& listeners,
                             UpdateFacility& updates)
    : m_context(context), m_listeners(listeners), m_updates(updates) {
    // The handler is connected before the name is registered, so no message finds it missing.
    const std::string signal = "script-message-with-reply-received::" + std::string(kBridgeHandlerName);
    // The signal holds the bare `this` pointer, so the bridge must outlive the messages of this
    // manager.
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandlerName.data(), nullptr);
}

gboolean CommandBridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                   gpointer self) {
    // Shared because the answer is stored in a std::function, which needs a copyable callable; the
    // last copy releases the reply.
    auto pending = std::make_shared<PendingScriptReply>(reply, jsc_value_get_context(value));
    auto answer = [pending](CommandOutcome outcome) { pending->send(envelope_text(outcome)); };
    if (!jsc_value_is_string(value)) {
        answer(refusal_outcome("malformed command message: expected a JSON text"));
        // TRUE tells WebKit that the message is handled, and that holds for a refusal as well as
        // for an answer still to come.
        return TRUE;
    }
    gchar* text = jsc_value_to_string(value);
    static_cast<CommandBridge*>(self)->handle(text ? text : "", answer);
    // The text is freed as soon as handle returns, so nothing that runs later may keep a view of
    // it; the parsed message holds its own strings.
    g_free(text);
    return TRUE;
}

void CommandBridge::handle(std::string_view text, std::function<void(CommandOutcome)> answer) {
    auto message = parse_bridge_message(text);
    if (!message) {
        answer(refusal_outcome(message.error()));
        return;
    }
    // Built before the name is moved into the call below. From here on, answers go through
    // complete_on_main, while the malformed message above is answered directly.
    CommandResponder responder(message->command, complete_on_main(m_context.services(), std::move(answer)));
    if (is_facility_name(message->command)) {
        serve_facility(*message, std::move(responder));
        return;
    }
    dispatch_command(m_context.command_context(),
                     CommandCall{.name = std::move(message->command), .args = std::move(message->args), .body = {}},
                     std::move(responder));
}

void CommandBridge::serve_facility(const BridgeMessage& message, CommandResponder responder) {
    auto call = parse_facility_call(message.command, message.args);
    // Two layers of failure: an empty outer value means the name is no known facility, an error
    // inside means the name is known but its arguments are not acceptable.
    if (!call) {
        responder.refuse("Command " + message.command + " not found");
        return;
    }
    if (!*call) {
        responder.refuse(call->error());
        return;
    }
    // The visitor needs a case for each kind of call, so a new kind without one does not compile.
    // A case either replies at once or hands the responder on.
    std::visit(
        Overloaded{
            [&](const AppVersionQuery&) { responder.reply_json(json_dump(Json(m_updates.running_version()))); },
            [&](const EventListen& listen) { responder.reply_json(std::to_string(m_listeners.listen(listen.event))); },
            [&](const EventUnlisten& unlisten) {
                // The reply is the JSON text null, which stands for success without a value.
                m_listeners.unlisten(unlisten.event, unlisten.event_id);
                responder.reply_json("null");
            },
            // The only handles are found updates; releasing one that holds nothing is done as well.
            [&](const ResourceClose& close) {
                m_updates.release(close.rid);
                responder.reply_json("null");
            },
            [&](const OpenUrl& open) {
                // The browser's result arrives after this function has returned, so the responder
                // moves into shared ownership and lives as long as the callback.
                auto pending = std::make_shared<CommandResponder>(std::move(responder));
                open_in_browser(open.url, [pending](std::string reason) {
                    if (reason.empty())
                        pending->reply_json("null");
                    else
                        pending->refuse("Could not open the address: " + reason);
                });
            },
            [&](const UpdateCheck&) { m_updates.check(std::move(responder)); },
            [&](const UpdateInstall& install) { m_updates.download_and_install(install.rid, std::move(responder)); },
            [&](const ProcessRestart&) { m_updates.restart(std::move(responder)); },
        },
        **call);
}

}  // namespace lumacrest
