// A private temporary directory for the files one fuzz process works on, removed at exit.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "check.hpp"

inline const std::filesystem::path& scratch_dir() {
  struct Dir {
    std::filesystem::path path;
    Dir() {
      std::string tmpl = (std::filesystem::temp_directory_path() / "murvex-fuzz.XXXXXX").string();
      FUZZ_CHECK(::mkdtemp(tmpl.data()) != nullptr);
      path = tmpl;
    }
    ~Dir() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Dir dir;
  return dir.path;
}
