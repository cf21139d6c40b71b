/*
 * Builds the studio's window and joins the page to the backend. The constructor only prepares
 * updates and the restart; the first activation makes the schemes, the web view with its command
 * bridge, the event delivery and the window, then starts the backend and loads the page. The shell
 * context, the listeners and the event queue are shared among these parts, so they are made before
 * whatever takes them. A start-up failure ends the process.
 */
#include "shell/studio_window.h"

#include "app/shell_event_sink.h"
#include "app/start_up.h"
#include "kie/http_kie_gateway.h"
#include "shell/automation.h"
#include "shell/gtk_window_services.h"
#include "shell/install_paths.h"
#include "shell/invoke_request.h"
#include "shell/main_window.h"
#include "shell/navigation_guard.h"
#include "shell/page_interface.h"
#include "shell/test_network.h"
#include "shell/test_updater.h"
#include "vault/keyring_vault.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace lumacrest {

namespace {

// Tells an unset variable (none) from one set to an empty text, and copies the value, since a
// later change of the environment may invalidate the pointer.
std::optional<std::string> environment_variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

// Production hosts, unless a test build was given the local service's.
KieNetworkConfig service_network() {
#ifdef LUMACREST_TEST_BUILD
    if (const auto text = environment_variable(kTestNetworkVariable)) {
        auto config = parse_test_network(*text);
        // A variable that is set but malformed ends the process; falling back would send a test to
        // the production hosts.
        if (!config) exit_with_startup_failure(config.error());
        return std::move(*config);
    }
#endif
    return {};
}

// The release feed and key of the build, unless a test build was given a local feed's.
UpdaterConfig updater_config(const HostConfiguration& configuration) {
    UpdaterConfig config{
        .feed_url = configuration.updater.feed_url,
        .public_key = configuration.updater.public_key,
        .running_version = configuration.version,
        .transport = {},
    };
#ifdef LUMACREST_TEST_BUILD
    if (const auto text = environment_variable(kTestUpdaterVariable)) {
        auto local = parse_test_updater(*text);
        if (!local) exit_with_startup_failure(local.error());
        // Address, key and transport are replaced together, while the running version stays that
        // of the build.
        config.feed_url = std::move(local->feed_url);
        config.public_key = std::move(local->public_key);
        config.transport = std::move(local->transport);
    }
#endif
    return config;
}

std::shared_ptr<const Updater> make_updater(const HostConfiguration& configuration) {
    // When the path of the executable is not known, Linux's own link to the running program stands
    // in.
    return std::make_shared<const Updater>(updater_config(configuration),
                                           running_executable().value_or("/proc/self/exe"));
}

// Gives the keyring vault out under its general interface, in the form the backend's start-up
// takes as its vault maker.
Result<std::shared_ptr<CredentialVault>> open_keyring_vault(const std::filesystem::path& data_root) {
    auto vault = KeyringVault::create(data_root);
    if (!vault) return fail(std::move(vault).error());
    return std::shared_ptr<CredentialVault>(std::move(*vault));
}

// The caller owns the settings and releases them once the web view holds its own reference.
WebKitSettings* web_view_settings() {
    WebKitSettings* settings = webkit_settings_new();
#ifdef LUMACREST_TEST_BUILD
    webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
    return settings;
}

}  // namespace

void exit_with_startup_failure(std::string_view message) {
    // The length is passed along because a string view need not end in a null character.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    // Job threads may already run; static destructors must not run under them.
    _exit(101);
}

// The updates take the shell context, which is declared before them and so already exists. The
// restart handler keeps `this`, so the object must stay where it was built.
StudioWindow::StudioWindow(const HostConfiguration& configuration, LaunchOptions options)
    : m_configuration(configuration), m_options(options), m_updates(m_shell, make_updater(configuration)) {
    m_updates.on_restart([this] {
        // Before the first activation there is no loop to end, and the request is dropped.
        if (!m_application) return;
        // Set before the quit is queued, so run() finds it once the loop has returned.
        m_restart_requested = true;
        // The loop ends once the restart's answer has gone out.
        g_idle_add(
            [](gpointer application) {
                g_application_quit(G_APPLICATION(application));
                return G_SOURCE_REMOVE;
            },
            m_application);
    });
}

void StudioWindow::activate(GtkApplication* application) {
    // A further activation only brings the existing window forward; nothing below runs twice.
    if (m_window) {
        gtk_window_present(m_window);
        return;
    }
    m_application = application;
    WebKitWebContext* context = webkit_web_context_get_default();
    // One page of local files: a memory cache of the images it no longer shows (decoded, at that)
    // buys nothing that the asset scheme's own copies do not, and costs the web process hundreds of
    // megabytes on a large canvas.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // The web view does not exist yet, so automation gets the address of the member, which is
    // filled a few lines below.
    if (m_options.automation) allow_automation(context, &m_web_view);
    // Both schemes are set up on the context before the view is created in it, and are told of the
    // view afterwards.
    m_app_scheme = std::make_unique<AppScheme>(context, m_shell, m_configuration.content_security_policy);
    // The task holds a reference to the services inside m_shell, which is declared before the
    // asset scheme and so outlives it.
    m_asset_scheme = std::make_unique<AssetScheme>(
        context, [&services = m_shell.services()](std::function<void()> task) { services.run_on_main(std::move(task)); });
    // This also creates m_bridge, so the page's commands have a receiver before anything is
    // loaded.
    m_web_view = create_web_view(context);
    m_app_scheme->serve_web_view(m_web_view);
    m_asset_scheme->serve_web_view(m_web_view);
    guard_navigation(m_web_view);
    // Made as soon as the view exists, because the updates, the file drop and the backend's event
    // sink all take its queue.
    m_events = std::make_unique<EventDelivery>(m_web_view, m_listeners);
    m_updates.attach_events(m_events->queue());
    m_file_drop = std::make_unique<OsFileDrop>(GTK_WIDGET(m_web_view), m_shell, m_events->queue());
    g_signal_connect(m_web_view, "load-changed", G_CALLBACK(on_load_changed), this);
    m_window = create_main_window(application, m_configuration.window, GTK_WIDGET(m_web_view));
    m_shell.services().attach_window(std::make_unique<GtkWindowServices>(m_window, GTK_WIDGET(m_web_view)));
    if (m_options.automation) close_window_with_session(m_web_view, m_window);

    // The page is loaded only once the state is published, so its first message finds it.
    set_up_backend();
    // The configured address is appended to the origin as it stands; no slash is added between
    // them.
    const std::string page = std::string(kAppOrigin) + m_configuration.window.url;
    webkit_web_view_load_uri(m_web_view, page.c_str());
}

// Puts the interface script and the command bridge on the content manager before the view is built
// around it, so the first document already has both. The view is returned with no window yet.
WebKitWebView* StudioWindow::create_web_view(WebKitWebContext* context) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const std::string script(page_interface_script());
    // Injected at document start so the page's own scripts find the interface in place, and into
    // the top frame only, so embedded frames do not get it.
    WebKitUserScript* interface_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, interface_script);
    webkit_user_script_unref(interface_script);
    m_bridge = std::make_unique<CommandBridge>(content, m_shell, m_listeners, m_updates);

    WebKitSettings* settings = web_view_settings();
    // The context, the content manager and the automation flag can only be given at construction,
    // hence g_object_new with a property list ended by null. The view takes its own references, so
    // ours are released below.
    auto* web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                                  content, "settings", settings, "is-controlled-by-automation",
                                                  m_options.automation, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    return web_view;
}

// Needs m_events and m_asset_scheme, so it runs late in activate(). It works on the window's
// thread and returns only once the state is published and the asset scheme has its scope.
void StudioWindow::set_up_backend() {
    // The lookup is passed as a function, so the folder is chosen from the environment as it is
    // now.
    const auto data_root = resolve_data_root(environment_variable);
    if (!data_root) exit_with_startup_failure("failed to resolve app_data_dir: neither XDG_DATA_HOME nor HOME is set");
    auto builtin_root = resolve_builtin_root(resource_directory());
    auto state = setup_studio(SetupInputs{
        .data_root = *data_root,
        .builtin_root = builtin_root,
        .event_sink = std::make_shared<ShellEventSink>(m_events->queue()),
        .gateway = std::make_shared<HttpKieGateway>(service_network()),
        .make_vault = open_keyring_vault,
    });
    // The failure is checked before the state is moved from, so a half-started backend is never
    // published.
    if (!state) exit_with_startup_failure(state.error().message);
    m_shell.publish(std::move(*state));
    // The scope is built from the same two folders the backend was given, so both agree on where
    // local files lie.
    m_asset_scheme->set_scope(AssetScope(*data_root, builtin_root));
}

void StudioWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    // A new document subscribes afresh; the old one's listeners are gone with it.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<StudioWindow*>(self)->m_listeners.clear();
}

}  // namespace lumacrest
