// The tray as a StatusNotifierItem (libayatana-appindicator3) with a GtkMenu built from the spec.
#pragma once
#include <filesystem>
#include <memory>

#include "common/result.hpp"
#include "shell/tray.hpp"

namespace murvex::shell::gtk {

class TrayIndicator {
 public:
  // Main thread. The icon's pixels are written as a PNG into icon_dir, a private directory of this user.
  static Result<std::unique_ptr<TrayIndicator>> build(TrayIconSettings spec, const std::filesystem::path& icon_dir);
  ~TrayIndicator();

 private:
  TrayIndicator() = default;
  TrayIconSettings settings_;
  void* indicator_ = nullptr;  // AppIndicator*
  void* menu_ = nullptr;       // GtkWidget*
};

}  // namespace murvex::shell::gtk
