// Temporary stand-ins for the application layer, until its own sources arrive.

#include "app/command_call.h"
#include "app/command_dispatch.h"
#include "app/native_file_drop.h"
#include "app/pushed_events.h"
#include "app/shell_event_sink.h"
#include "app/start_up.h"
#include "app/trusted_drop_set.h"
#include "util/files.h"

#include <filesystem>
#include <system_error>

namespace lumacrest {

// The outcome's text is pasted in unescaped, so it must already be JSON: a successful "[1]"
// becomes {"ok":[1]}.
std::string envelope_text(const CommandOutcome& outcome) {
    return std::string(outcome.ok ? "{\"ok\":" : "{\"err\":") + outcome.json + "}";
}

CommandResponder::CommandResponder(std::string command, Complete complete)
    : m_command(std::move(command)), m_complete(std::move(complete)) {}
// A moved-from std::function is left in an unspecified state, so the source is set to null
// explicitly. Otherwise its destructor could answer a call that now belongs to the new responder.
CommandResponder::CommandResponder(CommandResponder&& other) noexcept
    : m_command(std::move(other.m_command)), m_complete(std::exchange(other.m_complete, nullptr)) {}
// A responder destroyed while it still holds its callback answers with an error, so a command that
// forgets to reply does not leave its caller without an outcome.
CommandResponder::~CommandResponder() {
    if (m_complete) refuse("Command " + m_command + " ended without a reply");
}
void CommandResponder::reply_json(std::string json) { finish({true, std::move(json)}); }
void CommandResponder::fail(const StudioError& error) { finish({false, error.into_command_error()}); }
// Dumping the text as a JSON string quotes and escapes it, which keeps the envelope well formed
// whatever the message contains.
void CommandResponder::refuse(std::string_view text) { finish({false, json_dump(Json(std::string(text)))}); }
// The first reply wins: later ones find a null callback and do nothing. The callback is taken out
// of the member before it runs, so a reply made from inside it cannot run it a second time.
void CommandResponder::finish(CommandOutcome outcome) {
    if (!m_complete) return;
    auto complete = std::exchange(m_complete, nullptr);
    complete(std::move(outcome));
}

std::vector<std::string_view> command_names() { return {"bootstrap_studio"}; }
std::optional<CommandMode> command_mode(std::string_view name) {
    if (name == "bootstrap_studio") return CommandMode::Synchronous;
    return std::nullopt;
}
// The responder is owned by this call and is answered on both paths before the return. A known
// name without a published state takes the same route as an unknown one: a "not found" error and
// false.
bool dispatch_command(const CommandContext& context, CommandCall call, CommandResponder responder) {
    if (call.name == "bootstrap_studio" && context.state) {
        responder.reply_json("{\"stub\":true}");
        return true;
    }
    responder.refuse("Command " + call.name + " not found");
    return false;
}

bool is_valid_event_name(std::string_view name) {
    if (name.empty()) return false;
    // The cast matters because std::isalnum is undefined for negative values, which a plain char
    // holding a non-ASCII byte can have.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ':' || c == '_'))
            return false;
    return true;
}
EventQueue::EventQueue(std::function<void()> wake) : m_wake(std::move(wake)) {}
// The wake runs after the lock is released, so it may call `take_all` itself. Only the push that
// finds the queue empty wakes: three pushes before a drain cause one wake, and that drain returns
// all three events.
void EventQueue::push(PushedEvent event) {
    if (!is_valid_event_name(event.name)) return;
    bool was_empty = false;
    {
        std::lock_guard lock(m_mutex);
        was_empty = m_events.empty();
        m_events.push_back(std::move(event));
    }
    if (was_empty) m_wake();
}
// Moving the events out and clearing the queue happen under one lock, so a concurrent push lands
// wholly in this batch or in the next. The cleared queue also makes the next push wake the window
// again.
std::vector<PushedEvent> EventQueue::take_all() {
    std::lock_guard lock(m_mutex);
    std::vector<PushedEvent> out(std::make_move_iterator(m_events.begin()), std::make_move_iterator(m_events.end()));
    m_events.clear();
    return out;
}

void ShellEventSink::on_result_card_updated(const ResultCard& card) {
    m_queue->push({std::string(kCardUpdatedEvent), to_json_text(card)});
}
void ShellEventSink::on_history_cover_added(const HistoryCoverAddedEvent& event) {
    m_queue->push({std::string(kHistoryCoverAddedEvent), to_json_text(event)});
}

bool is_supported_image_path(const std::filesystem::path& path) {
    // `extension()` keeps the dot, hence the dotted names below. "A.PNG" gives ".png" after
    // lowering, while a file named just ".png" has no extension and is refused.
    auto ext = path.extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".webp";
}
void TrustedDropSet::record(std::span<const std::filesystem::path> paths) {
    std::lock_guard lock(m_mutex);
    for (const auto& p : paths) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(p, ec) || !is_supported_image_path(p)) continue;
        // Up to two entries per file: the delivered path tidied as text, and the resolved one. A
        // link "/a/./x.png" to "/b/y.png" adds "/a/x.png" and "/b/y.png"; where both forms agree,
        // the set keeps one.
        m_entries.insert(p.lexically_normal().string());
        auto canonical = std::filesystem::canonical(p, ec);
        if (!ec) m_entries.insert(canonical.string());
    }
}
std::size_t TrustedDropSet::size() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

static std::vector<std::string> texts(std::span<const std::filesystem::path> paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(path_to_text(p));
    return out;
}
NativeFileDropPayload drag_enter_payload(std::span<const std::filesystem::path> paths, double x, double y) {
    NativeFileDropPayload payload{"enter", x, y, texts(paths), {}};
    for (const auto& p : paths)
        if (is_supported_image_path(p)) payload.image_paths.push_back(path_to_text(p));
    return payload;
}
NativeFileDropPayload drag_over_payload(double x, double y) { return {"over", x, y, {}, {}}; }
NativeFileDropPayload drop_payload(TrustedDropSet* set, std::span<const std::filesystem::path> paths, double x,
                                   double y) {
    // Recording comes before the payload is built, so a listed image has already been offered to
    // the set. A null set skips this step and the payload is still complete.
    if (set) set->record(paths);
    NativeFileDropPayload payload{"drop", x, y, texts(paths), {}};
    for (const auto& p : paths) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec) && is_supported_image_path(p))
            payload.image_paths.push_back(path_to_text(p));
    }
    return payload;
}
NativeFileDropPayload drag_leave_payload() { return {"leave", -1, -1, {}, {}}; }

std::optional<std::filesystem::path> resolve_data_root(
    const std::function<std::optional<std::string>(const char*)>& getenv) {
    // A relative value is passed over, not resolved: "/data" gives "/data/com.lumacrest.studio",
    // whereas "data" with HOME "/home/u" gives "/home/u/.local/share/com.lumacrest.studio".
    if (auto xdg = getenv("XDG_DATA_HOME"); xdg && !xdg->empty() && (*xdg)[0] == '/')
        return std::filesystem::path(*xdg) / kApplicationId;
    if (auto home = getenv("HOME"); home && !home->empty())
        return std::filesystem::path(*home) / ".local/share" / kApplicationId;
    return std::nullopt;
}
// The error_code overloads turn a directory that cannot be examined into "not found", so the
// search moves on to the next candidate instead of throwing.
std::filesystem::path resolve_builtin_root(const std::optional<std::filesystem::path>& resource_dir) {
    std::error_code ec;
    if (resource_dir && std::filesystem::exists(*resource_dir / "builtin", ec)) return *resource_dir;
    auto cwd = std::filesystem::current_path(ec);
    // Without a readable working directory the remaining candidates become relative paths.
    if (ec) cwd = ".";
    if (std::filesystem::exists(cwd / "public" / "builtin", ec)) return cwd / "public";
    return cwd / "../public";
}
// The order follows what each step needs: the engine is created from the opened store and the
// vault. The first failure returns at once with its step's text, and the state is built only after
// all three exist, so a caller never receives a partly filled one.
std::expected<std::shared_ptr<AppState>, StartupFailure> setup_studio(SetupInputs inputs) {
    auto store = WorkspaceStore::open(inputs.data_root);
    if (!store) return std::unexpected(StartupFailure{"failed to open workspace db: " + store.error().debug_string()});
    auto vault = inputs.make_vault(inputs.data_root);
    if (!vault)
        return std::unexpected(
            StartupFailure{"failed to initialize secure OS KeyringVault: " + vault.error().debug_string()});
    auto orchestrator = GenerationOrchestrator::create(*store, *vault, inputs.gateway, inputs.event_sink,
                                                       inputs.builtin_root);
    if (!orchestrator)
        return std::unexpected(
            StartupFailure{"failed to init GenerationOrchestrator: " + orchestrator.error().debug_string()});
    auto state = std::make_shared<AppState>();
    state->store = *store;
    state->orchestrator = *orchestrator;
    return state;
}

}  // namespace lumacrest
