/*
 * Takes the process from its first step to its end: the painting choice, the configuration built
 * on a thread of its own, the GTK loop around one window, then exit or restart. The configuration
 * must be complete before the window is made, since the window keeps a reference to it. The ways
 * out replace the process or leave through _exit, so the window's destructor does not run here.
 */
#include "shell/studio.h"

#include "shell/configuration_thread.h"
#include "shell/image_clipboard.h"
#include "shell/install_paths.h"
#include "shell/process_restart.h"
#include "shell/software_painting.h"
#include "shell/studio_window.h"

#include <gtk/gtk.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace lumacrest {

namespace {

// Outside test builds the arguments are ignored and the defaults stand.
LaunchOptions read_launch_options(int argc, char** argv) {
    LaunchOptions options;
#ifdef LUMACREST_TEST_BUILD
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--automation") options.automation = true;
#else
    (void)argc;
    (void)argv;
#endif
    return options;
}

void on_activate(GtkApplication* application, gpointer window) {
    static_cast<StudioWindow*>(window)->activate(application);
}

[[noreturn]] void restart(int argc, char** argv) {
    const auto executable = restart_executable(running_executable());
    // The lines after this call serve the failed restart: they report errno and end with status 1.
    exec_restart(executable, argc, argv);
    std::fprintf(stderr, "failed to restart as %s: %s\n", executable.c_str(), std::strerror(errno));
    std::fflush(stderr);
    _exit(1);
}

}  // namespace

void run(int argc, char** argv) {
    // Before the first thread: the environment is read by the web processes the window starts.
    prefer_cpu_painting_without_gpu();
    const auto options = read_launch_options(argc, argv);

    std::optional<HostConfiguration> configuration;
    // Two failures are told apart: false means the thread did not run, while an empty
    // configuration means that it ran but the build gave nothing.
    const bool ran = run_on_configuration_thread([&] {
        if (auto built = build_host_configuration()) configuration = std::move(*built);
    });
    if (!ran) exit_with_startup_failure("unable to create thread with 8MiB stack");
    if (!configuration) exit_with_startup_failure("failed to create the generated application context");

    StudioWindow window(*configuration, options);
    // Non-unique, so a second launch runs its own loop instead of activating the first process.
    GtkApplication* application = gtk_application_new(configuration->identifier.c_str(), G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "activate", G_CALLBACK(on_activate), &window);
    // The toolkit sees no arguments of ours.
    char program[] = "lumacrest-studio";
    // Only the program name is passed, closed by the null that ends an argument list; the fallback
    // name covers an empty argv.
    char* toolkit_argv[] = {argc > 0 && argv[0] ? argv[0] : program, nullptr};
    const int status = g_application_run(G_APPLICATION(application), 1, toolkit_argv);
    // A copied cover stays pastable after the studio has gone, where a clipboard manager runs.
    store_clipboard_for_exit();
    // Checked before the restart, so a loop that ended in failure exits with 101 even if a restart
    // was asked for.
    if (status != 0)
        exit_with_startup_failure("error while running the application: it ended with status " +
                                  std::to_string(status));
    if (window.restart_requested()) restart(argc, argv);

    // Job threads may still run: leave without static destructors.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

}  // namespace lumacrest
