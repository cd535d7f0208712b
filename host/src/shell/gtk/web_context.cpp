// The web context both windows share: one persistent website-data manager, the app scheme served
// from the embedded assets with the content security policy, the navigation policy, and WebKit
// automation in development builds.
#include <libsoup/soup.h>

#include <cstdio>

#include "common/private_directory.hpp"
#include "shell/asset_server.hpp"
#include "shell/gtk/gtk_app.hpp"

namespace murvex::shell::gtk {
namespace fs = std::filesystem;

void GtkApp::create_context() {
  WebKitWebsiteDataManager* manager;
  if (data_dir_) {
    fs::path web_data = *data_dir_ / "webview";
    fs::path cache = fs::path(g_get_user_cache_dir()) / config_.identifier;
    fs::path web_cache = cache / "webview";
    // The engine makes its folders with the process's file-creation mask (0777 under a mask of 0):
    // they, and the application's cache folder that holds the engine's, are 0700 before it starts.
    (void)create_private_directory(web_data);
    (void)create_private_directory(cache);
    (void)create_private_directory(web_cache);
    // The persistent manager keeps data under the data directory's webview folder and cache under
    // the user cache directory, in identifier/webview. The directory-creation results are ignored,
    // so the manager is created even if they fail.
    manager = webkit_website_data_manager_new("base-data-directory", web_data.c_str(), "base-cache-directory",
                                              web_cache.c_str(), nullptr);
  } else {
    // No data directory: the page's storage lives as long as the process.
    manager = webkit_website_data_manager_new_ephemeral();
  }
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  // The context holds its own reference to the manager, so this one is released.
  g_object_unref(manager);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  // Every app-scheme request goes to on_scheme_request with this GtkApp, so the app must outlive
  // the context.
  webkit_web_context_register_uri_scheme(context_, std::string(kAppScheme).c_str(), on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // Marking the scheme secure and CORS-enabled lets its pages count as a secure origin and make
  // cross-origin requests to it.
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kAppScheme).c_str());

  if (config_.automation_allowed) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }
}

void GtkApp::on_scheme_request(WebKitURISchemeRequest* request, gpointer p) {
  auto* self = static_cast<GtkApp*>(p);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Requests outside the app origin get a not-found error and no asset lookup.
  if (!uri || !is_app_origin(uri)) {
    GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, err);
    g_error_free(err);
    return;
  }
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  // The path is percent-decoded before lookup, with "/" used when it is missing or cannot be
  // decoded; for example, "/a%20b.js" becomes "/a b.js".
  gchar* path = g_uri_unescape_string(raw_path ? raw_path : "/", nullptr);
  AssetResponse r = serve_asset(self->assets_, self->config_.content_security_policy, path ? path : "/");
  g_free(path);

  // The body is copied into the GBytes, so the stream does not depend on r after this function
  // returns.
  GBytes* bytes = g_bytes_new(r.body.data(), r.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(r.body.size()));
  webkit_uri_scheme_response_set_status(response, r.status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, r.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", r.content_type.c_str());
  // The policy header is sent only when serve_asset supplies one.
  if (r.content_security_policy)
    soup_message_headers_append(headers, "Content-Security-Policy", r.content_security_policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  // The request now holds what it needs, so the local references are dropped.
  g_bytes_unref(bytes);
}

gboolean GtkApp::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer) {
  // Requests to open a new window are always refused.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Only the application's own origin; a dropped file (file://) or a link elsewhere never navigates.
    if (!uri || !is_app_origin(uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  // FALSE leaves other decisions, and same-origin navigations, to WebKit's default handling.
  return FALSE;
}

void GtkApp::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto* app = static_cast<GtkApp*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->config_.product_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  // Missing version parts stay 0, so "2.5" gives 2.5.0 and an unparsable version gives 0.0.0.
  std::sscanf(app->config_.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), self);
  g_signal_connect(session, "will-close", G_CALLBACK(on_automation_will_close), self);
}

// Automation takes the first window that has a webview and is visible, otherwise the first
// window's webview, which may be null or absent when there are no windows.
WebKitWebView* GtkApp::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
  auto* app = static_cast<GtkApp*>(self);
  for (auto& w : app->windows_)
    if (w->web_view() && gtk_widget_get_visible(GTK_WIDGET(w->gtk_window()))) return w->web_view();
  return app->windows_.empty() ? nullptr : app->windows_.front()->web_view();  // made before the loop runs
}

// Closing the automation session ends the application with status 0.
void GtkApp::on_automation_will_close(WebKitAutomationSession*, gpointer self) { static_cast<GtkApp*>(self)->exit(0); }

}  // namespace murvex::shell::gtk
