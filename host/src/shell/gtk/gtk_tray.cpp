// The tray of the GTK application. Its icon is made once something on the desktop can show it: a
// StatusNotifier host, or an XEmbed system tray, which the indicator's fallback icon docks into.
// With neither, the indicator would still make that fallback icon, a few MiB of GTK widgets and
// icon-theme data for a window that no tray takes; the tray is then built when one comes.
#include <gtk/gtkx.h>

#include <utility>

#include "common/private_directory.hpp"
#include "shell/gtk/gtk_app.hpp"
#include "shell/log.hpp"

namespace murvex::shell::gtk {
namespace fs = std::filesystem;

Result<void> GtkApp::build_tray(TrayIconSettings spec) {
  return call_on_main<void>([this, spec = std::move(spec)]() mutable -> Result<void> {
    waiting_tray_ = std::move(spec);
    return tray_can_show() ? build_waiting_tray() : Result<void>{};
  });
}

namespace {

// The indicator's fallback icon is a plug, the only one this application makes, which an XEmbed
// system tray embeds when it docks the icon.
bool fallback_icon_docked() {
  GList* windows = gtk_window_list_toplevels();
  bool docked = false;
  for (GList* w = windows; w; w = w->next)
    if (GTK_IS_PLUG(w->data) && gtk_plug_get_embedded(GTK_PLUG(w->data))) docked = true;
  g_list_free(windows);
  return docked;
}

}  // namespace

bool GtkApp::tray_visible() {
  if (!tray_built_.load()) return false;
  if (tray_host_ && tray_host_->host_registered()) return true;
  auto docked = call_on_main<bool>(
      [this]() -> Result<bool> { return xembed_tray_ && xembed_tray_->tray_present() && fallback_icon_docked(); });
  return docked && *docked;
}

bool GtkApp::tray_can_show() const {
  return (tray_host_ && tray_host_->host_registered()) || (xembed_tray_ && xembed_tray_->tray_present());
}

Result<void> GtkApp::build_waiting_tray() {
  if (!waiting_tray_ || tray_) return {};
  MURVEX_TRY_VALUE(icon_dir, tray_icon_dir());
  auto tray = TrayIndicator::build(*waiting_tray_, icon_dir);
  MURVEX_TRY(tray);
  tray_ = std::move(*tray);
  tray_built_ = true;
  waiting_tray_.reset();
  return {};
}

void GtkApp::on_tray_appeared() {
  if (auto built = build_waiting_tray(); !built)
    log::logger(log::kLib)->error("[tray] 托盘无法创建：{}", built.error());
}

void GtkApp::on_tray_host_answer(bool registered) {
  if (registered) on_tray_appeared();
  const bool first = !tray_answered_;
  tray_answered_ = true;
  for (auto& then : std::exchange(waiting_tray_answer_, {})) then();
  if (!registered && !first && tray_built_ && builder_.hooks().run_event)
    builder_.hooks().run_event(*this, RunEvent::TrayGone);
}

void GtkApp::on_xembed_tray_gone() {
  const bool shown_by_host = tray_host_ && tray_host_->host_registered();
  if (tray_built_ && !shown_by_host && builder_.hooks().run_event)
    builder_.hooks().run_event(*this, RunEvent::TrayGone);
}

void GtkApp::when_tray_known(std::function<void()> then) {
  post([this, then = std::move(then)]() mutable {
    if (tray_host_ && !tray_answered_)
      waiting_tray_answer_.push_back(std::move(then));
    else
      then();
  });
}

// The tray's icon file is written only inside the runtime directory that the single-instance guard
// found private to this user; when it was not, inside the user's own cache directory instead.
Result<fs::path> GtkApp::tray_icon_dir() {
  fs::path parent = runtime_dir_;
  if (!runtime_dir_private_) {
    parent = fs::path(g_get_user_cache_dir()) / config_.identifier;
    MURVEX_TRY(create_private_directory(parent));
  }
  auto dir = parent / "tray";
  MURVEX_TRY(claim_private_directory(dir));
  return dir;
}

}  // namespace murvex::shell::gtk
