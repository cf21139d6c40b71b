// The least a host of the page can be: one GTK window, one web view, one script message handler
// with reply that answers every message with a fixed short JSON text, and the page's folder served
// under app://localhost/, where a POST is read to its end and answered with its length. The shell
// benchmarks measure the studio against it.
//
//   bare_webview [--automation] [PAGE_DIR]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string.h>

// Set once in main before the main loop starts and read later by hand_over_view, whose signal
// arguments do not carry the view.
static GtkWidget* view;

// Returning TRUE tells WebKit that the message has been handled. The answer is a JavaScript string
// holding JSON text, not an object, so the page has to parse it.
static gboolean reply(WebKitUserContentManager* m, JSCValue* message, WebKitScriptMessageReply* r, gpointer u) {
    (void)m, (void)message, (void)u;
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(message), "{\"ok\":[]}");
    webkit_script_message_reply_return_value(r, answer);
    g_object_unref(answer);
    return TRUE;
}

// Only the text after the last dot counts and case matters: "/a.min.js" gives text/javascript,
// while "/A.JS" or a name without a dot falls through to text/html.
static const char* content_type(const char* path) {
    const char* dot = strrchr(path, '.');
    if (dot && !strcmp(dot, ".js")) return "text/javascript";
    if (dot && !strcmp(dot, ".css")) return "text/css";
    if (dot && !strcmp(dot, ".json")) return "application/json";
    if (dot && !strcmp(dot, ".svg")) return "image/svg+xml";
    if (dot && !strcmp(dot, ".png")) return "image/png";
    if (dot && !strcmp(dot, ".webp")) return "image/webp";
    return "text/html";
}

// The body is read in chunks and thrown away, so memory use does not grow with its size. A 2.5 MiB
// body takes reads of 1048576, 1048576 and 524288 bytes, then an empty read ends the loop and the
// answer is {"ok":2621440}. A request without a body gets {"ok":0}.
static void answer_post(WebKitURISchemeRequest* request) {
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    // Static because 1 MiB is a lot to put on the stack. Calls therefore share the buffer and must
    // not overlap.
    static char chunk[1 << 20];
    gsize total = 0, got = 0;
    while (body && g_input_stream_read_all(body, chunk, sizeof chunk, &got, NULL, NULL) && got > 0) total += got;
    char* text = g_strdup_printf("{\"ok\":%" G_GSIZE_FORMAT "}", total);
    // The stream now owns the text and frees it with g_free, so the strlen below is valid only
    // while our stream reference is held.
    GInputStream* stream = g_memory_input_stream_new_from_data(text, (gssize)strlen(text), g_free);
    webkit_uri_scheme_request_finish(request, stream, (gint64)strlen(text), "application/json");
    g_object_unref(stream);
    if (body) g_object_unref(body);
}

static void serve(WebKitURISchemeRequest* request, gpointer page_dir) {
    if (!g_strcmp0(webkit_uri_scheme_request_get_http_method(request), "POST")) {
        answer_post(request);
        return;
    }
    // The path may be repointed twice below, and its final value also picks the content type.
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (!strcmp(path, "/") || !*path) path = "/index.html";
    char* file_path = g_build_filename(page_dir, path, NULL);
    char* contents = NULL;
    gsize length = 0;
    // A path containing ".." skips the file read, leaving contents NULL, and gets the same
    // built-in page as a file that cannot be read.
    if (strstr(path, "..") || !g_file_get_contents(file_path, &contents, &length, NULL)) {
        contents = g_strdup("<!doctype html><title>bare</title><body></body>");
        length = strlen(contents);
        // Without this, a missing "/app.js" would send the HTML fallback labelled as JavaScript.
        path = "/index.html";
    }
    GInputStream* stream = g_memory_input_stream_new_from_data(contents, (gssize)length, g_free);
    webkit_uri_scheme_request_finish(request, stream, (gint64)length, content_type(path));
    g_object_unref(stream);
    g_free(file_path);
}

static WebKitWebView* hand_over_view(WebKitAutomationSession* session, gpointer u) {
    (void)session, (void)u;
    return WEBKIT_WEB_VIEW(view);
}

static void automation_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer u) {
    (void)context, (void)u;
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "lumacrest-bare-webview");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // The session asks for a view through this signal, and it is given the existing one instead of
    // a new one.
    g_signal_connect(session, "create-web-view", G_CALLBACK(hand_over_view), NULL);
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    gboolean automation = argc > 1 && !strcmp(argv[1], "--automation");
    // The flag shifts the folder by one place: with "--automation DIR" argc is 3 and argv[2] is
    // used. Without a folder, GET requests are answered with the built-in page.
    const char* page_dir = argc > 1 + automation ? argv[1 + automation] : "/nonexistent";

    WebKitWebContext* context = webkit_web_context_get_default();
    // The folder string is a literal or belongs to argv and outlives the loop, so no destroy
    // function is passed.
    webkit_web_context_register_uri_scheme(context, "app", serve, (gpointer)page_dir, NULL);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "app");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context),
                                                                "app");
    webkit_web_context_set_automation_allowed(context, automation);
    g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), NULL);

    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    // The detail after "::" must match the name registered below, and connecting first means no
    // message can arrive unheard.
    g_signal_connect(manager, "script-message-with-reply-received::bare", G_CALLBACK(reply), NULL);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bare", NULL);
    // These properties can be set only at construction, so the context and manager must exist by
    // now.
    view = g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager,
                        "is-controlled-by-automation", automation, NULL);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://localhost/index.html");
    gtk_main();
    return 0;
}
