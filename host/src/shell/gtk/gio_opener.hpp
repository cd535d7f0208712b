// The opener through GIO: the default handler for a URL, the file manager's ShowItems for a reveal.
#pragma once
#include "shell/plugins.hpp"

namespace murvex::shell::gtk {

class GioOpener : public Opener {
 public:
  Result<void> open_url(const std::string& url) override;
  Result<void> reveal_item_in_dir(const std::filesystem::path& path) override;
};

}  // namespace murvex::shell::gtk
