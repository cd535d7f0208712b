// The yardstick of the start-up and memory benchmarks: the least a two-window WebKitGTK program does.
// Two windows, 440x640 shown and 1180x720 hidden, each with a webview loading a trivial page from a
// custom scheme; the page posts a script message and shows the reply. Never shipped. With
// MURVEX_STARTUP_MARKS set it writes the application's start-up marks (src/shell/startup_marks.hpp)
// for the phases it has, so that the benchmark can set them side by side.
//
//   bare_webkit [--related]   --related: the second view is related to the first (one web process)
#include <gtk/gtk.h>
#include <time.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void mark(const char* phase, const char* edge) {
  static const bool on = std::getenv("MURVEX_STARTUP_MARKS") != nullptr;
  if (!on) return;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  std::fprintf(stderr, "startup-mark %s %s %lld\n", phase, edge, ts.tv_sec * 1000000000LL + ts.tv_nsec);
}

constexpr const char* kPage =
    "<!doctype html><html><head><meta charset=utf-8><title>bare</title></head><body><p id=r>…</p>"
    "<script>window.webkit.messageHandlers.bare.postMessage('ping')"
    ".then((v) => { document.getElementById('r').textContent = v; });</script></body></html>";

void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, static_cast<gssize>(std::strlen(kPage)), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(kPage)), "text/html");
  g_object_unref(stream);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "pong");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

WebKitWebView* add_window(WebKitWebContext* context, WebKitWebView* related, const char* role, int width, int height,
                          bool show) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::bare", G_CALLBACK(on_message), nullptr);
  auto* view = WEBKIT_WEB_VIEW(
      related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", content, nullptr)
              : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  g_object_unref(content);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_role(GTK_WINDOW(window), role);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "delete-event", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show(GTK_WIDGET(view));
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer phase) {
                     if (e != WEBKIT_LOAD_FINISHED) return;
                     mark(static_cast<const char*>(phase), "end");
                     g_signal_handlers_disconnect_by_data(v, phase);
                   }),
                   const_cast<char*>(show ? "page-load:login" : "page-load:console"));
  mark(show ? "page-load:login" : "page-load:console", "begin");
  webkit_web_view_load_uri(view, "bare://localhost/index.html");
  if (show) {
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer) -> gboolean {
                       mark("map", "end");
                       g_signal_handlers_disconnect_by_data(w, nullptr);
                       return FALSE;
                     }),
                     nullptr);
    mark("map", "begin");
    gtk_widget_show(window);
  }
  return view;
}

}  // namespace

int main(int argc, char** argv) {
  mark("process-start", "end");
  const bool related = argc > 1 && std::strcmp(argv[1], "--related") == 0;
  mark("gtk-init", "begin");
  gtk_init(&argc, &argv);
  mark("gtk-init", "end");
  mark("web-views", "begin");
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "bare", on_scheme_request, nullptr, nullptr);
  WebKitWebView* first = add_window(context, nullptr, "login", 440, 640, true);
  add_window(context, related ? first : nullptr, "console", 1180, 720, false);
  mark("web-views", "end");
  gtk_main();
  return 0;
}
