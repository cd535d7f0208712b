// Start at login as an XDG autostart entry: <config home>/autostart/<identifier>.desktop running the
// executable by its absolute path.
#pragma once
#include <filesystem>
#include <string>

#include "shell/plugins.hpp"

namespace murvex::shell {

class XdgAutostart : public Autostart {
 public:
  XdgAutostart(std::filesystem::path config_home, std::string identifier, std::string app_name,
               std::filesystem::path executable);
  Result<bool> is_enabled() override;
  Result<void> enable() override;
  Result<void> disable() override;

  const std::filesystem::path& entry_path() const { return entry_; }
  // The entry's text: the executable quoted as the desktop entry format asks.
  std::string entry_text() const;

 private:
  std::filesystem::path entry_;
  std::string app_name_;
  std::filesystem::path executable_;
};

}  // namespace murvex::shell
