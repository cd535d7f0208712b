// The windows' webviews: the injected scripts, the page bridge's message handler and its replies,
// and the messages (events, channel messages) delivered to the pages in batches.
#include <memory>

#include "common/json.hpp"
#include "shell/asset_server.hpp"
#include "shell/gtk/gtk_app.hpp"
#include "shell/key_blocker.hpp"
#include "shell/scripts.hpp"
#include "shell/startup_marks.hpp"

namespace murvex::shell::gtk {
namespace {

// Answers one page call through WebKit's script message reply, on the main thread.
class ScriptReplyResponder : public Responder {
 public:
  ScriptReplyResponder(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~ScriptReplyResponder() override {
    // Every call gets its one answer, also when a handler dropped it.
    if (!answered()) reject("the command ended without an answer");
  }

 protected:
  void deliver(bool ok, Json value) override {
    std::string text = ipc::answer_text(ok, value);
    post([reply = reply_, context = context_, text = std::move(text)] {
      JSCValue* v = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, v);
      g_object_unref(v);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

// The start-up benchmark's marks: the end of each view's first page load and of its window's first map.
struct FirstMarks {
  std::string label;
  bool loaded = false, mapped = false;
};

void mark_first_load_and_map(GtkWebviewWindow& window) {
  auto* marks = new FirstMarks{window.label()};
  g_object_set_data_full(G_OBJECT(window.web_view()), "murvex-startup-marks", marks,
                         [](gpointer p) { delete static_cast<FirstMarks*>(p); });
  g_signal_connect(window.web_view(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer p) {
                     auto* m = static_cast<FirstMarks*>(p);
                     if (e != WEBKIT_LOAD_FINISHED || m->loaded) return;
                     m->loaded = true;
                     startup::end("page-load:" + m->label);
                   }),
                   marks);
  g_signal_connect(window.gtk_window(), "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer p) -> gboolean {
                     auto* m = static_cast<FirstMarks*>(p);
                     if (!m->mapped) startup::end("map");
                     m->mapped = true;
                     return FALSE;
                   }),
                   marks);
}

}  // namespace

void GtkApp::create_window(const config::WindowConfig& wc) {
  std::optional<WindowGeometry> saved;
  if (window_state_enabled_)
    if (auto it = saved_states_.find(wc.label); it != saved_states_.end()) saved = it->second;

  GtkWebviewWindow::Callbacks callbacks;
  callbacks.on_event = [this](GtkWebviewWindow& w, WindowEvent& ev) {
    if (ev.kind == WindowEvent::Kind::Focused && ev.focused) last_window_ = find(w.label());
    if (builder_.hooks().window_event) builder_.hooks().window_event(*this, w, ev);
  };
  callbacks.on_hidden = [this](GtkWebviewWindow&) { save_window_states_now(); };
  auto window = std::make_shared<GtkWebviewWindow>(wc, saved, std::move(callbacks));
  windows_.push_back(window);
}

void GtkApp::create_web_view(GtkWebviewWindow& window, const config::WindowConfig& wc) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  Json init = Json::object();
  init["label"] = wc.label;
  init["token"] = token_;
  Json keys = Json::array();
  for (const auto& k : blocked_keys(key_flags_))
    keys.push_back(Json{{"key", k.key}, {"ctrl", k.ctrl}, {"shift", k.shift}});
  init["blockedKeys"] = keys;
  init["blockContextMenu"] = blocks_context_menu(key_flags_);
  // The views draw without a compositor (the policy below), so nothing is kept drawn between two
  // paints: the page leaves out effects that would be drawn again at every change over them, such
  // as the blur of the page beneath a dialog.
  init["composited"] = false;
  std::string init_script = "window.__MURVEX_INIT__ = " + json_text(init) + ";";
  for (std::string_view source : {std::string_view(init_script), scripts::key_blocker_js(), scripts::ipc_js()}) {
    std::string text(source);
    WebKitUserScript* script = webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "murvex", nullptr);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, config_.automation_allowed);
  // The pages are flat documents that software rendering draws well; GL compositing would give the
  // web process a GL context and layer textures, tens of MiB (through llvmpipe where there is no GPU).
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Every window after the first is related to it: one web process renders both pages (they are
  // one origin with one storage), which saves a process's memory and start-up. Each view keeps its
  // own content manager, so its bridge, its label and the messages it posts stay its own. A related
  // view takes its web context and its automation flag from the view it is related to (WebKit
  // refuses the flag as an argument beside the related view).
  WebKitWebView* first = windows_.front()->web_view();
  auto* view = WEBKIT_WEB_VIEW(
      first ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first, "user-content-manager", content, "settings",
                           settings, nullptr)
            : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content, "settings",
                           settings, "is-controlled-by-automation", gboolean(config_.automation_allowed), nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  window.set_web_view(view);

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(content, "script-message-with-reply-received::murvex", G_CALLBACK(on_script_message), &window);
  g_object_set_data(G_OBJECT(view), "murvex-app", this);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer w) {
                     // A new document: listeners of the old one are gone with it.
                     if (e != WEBKIT_LOAD_COMMITTED) return;
                     auto* app = static_cast<GtkApp*>(g_object_get_data(G_OBJECT(v), "murvex-app"));
                     const std::string& label = static_cast<GtkWebviewWindow*>(w)->label();
                     app->router_->forget_window(label);
                     app->page_messages_.forget(label);
                   }),
                   &window);
  if (blocks_context_menu(key_flags_))
    g_signal_connect(view, "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                    gpointer) -> gboolean { return TRUE; }),
                     nullptr);
  std::string page = wc.page.empty() ? "/index.html" : wc.page;
  if (page.front() != '/') page.insert(page.begin(), '/');
  mark_first_load_and_map(window);
  startup::begin("page-load:" + wc.label);
  window.load(std::string(kAppOrigin) + page);
}

namespace {
struct PageMessageDelivery {
  GtkApp* app;
  std::string label;
};
}  // namespace

void GtkApp::deliver_page_messages(const std::string& label) {
  auto batch = page_messages_.take(label);
  if (!batch) return;
  auto w = find(label);
  // No such window, or none of its pages yet (its first document would drop them anyway): nothing
  // takes these messages, and the window is no longer delivering.
  if (!w || !w->web_view()) {
    page_messages_.forget(label);
    (void)page_messages_.take(label);
    return;
  }
  // One constant function body, compiled once; the batch travels as its argument (JSON text), so
  // a delivery leaves no script of its own behind in the page.
  static constexpr std::string_view kDeliver = "if (window.__MURVEX_IPC__) window.__MURVEX_IPC__.dispatch(batch);";
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "batch", g_variant_new_string(batch->c_str()));
  // WebKit takes the arguments without consuming a floating reference: ours is sunk and dropped here.
  GVariant* arguments = g_variant_ref_sink(g_variant_builder_end(&args));
  webkit_web_view_call_async_javascript_function(w->web_view(), kDeliver.data(), static_cast<gssize>(kDeliver.size()),
                                                 arguments, nullptr, nullptr, nullptr, on_page_messages_delivered,
                                                 new PageMessageDelivery{this, label});
  g_variant_unref(arguments);
}

void GtkApp::on_page_messages_delivered(GObject* view, GAsyncResult* result, gpointer p) {
  std::unique_ptr<PageMessageDelivery> delivery(static_cast<PageMessageDelivery*>(p));
  GError* error = nullptr;
  // A page that went away or threw ends the evaluation with an error; the next batch goes anyway.
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error))
    g_object_unref(value);
  if (error) g_error_free(error);
  delivery->app->deliver_page_messages(delivery->label);
}

gboolean GtkApp::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                   gpointer w) {
  auto* window = static_cast<GtkWebviewWindow*>(w);
  auto* self = static_cast<GtkApp*>(g_object_get_data(G_OBJECT(window->web_view()), "murvex-app"));
  auto responder = std::make_shared<ScriptReplyResponder>(reply, jsc_value_get_context(value));
  std::string body;
  if (jsc_value_is_string(value)) {
    gchar* s = jsc_value_to_string(value);
    body = s ? s : "";
    g_free(s);
  }
  ipc::Sender sender;
  sender.label = window->label();
  // The bridge and its token exist only in the top frame (the scripts are injected there alone).
  sender.main_frame = true;
  const char* uri = webkit_web_view_get_uri(window->web_view());
  sender.uri = uri ? uri : "";
  self->router_->handle(sender, body, std::move(responder));
  return TRUE;
}

}  // namespace murvex::shell::gtk
