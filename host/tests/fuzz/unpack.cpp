// Update archives as the unpacker takes them: whatever it makes of one, nothing it writes lies, or
// leads through a link, outside the directory it unpacks into.
#include "shell/updater/unpack.hpp"

#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "scratch_dir.hpp"

using namespace murvex::shell::updater;
namespace fs = std::filesystem;

namespace {

bool inside(const fs::path& path, const fs::path& root) {
  auto rel = path.lexically_relative(root);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path base = scratch_dir();
  const fs::path target = base / "unpacked";
  fs::remove_all(target);
  fs::create_directory(target);
  (void)unpack_tar_gz(std::string_view(reinterpret_cast<const char*>(data), size), target);

  // Nothing beside the target directory in the scratch directory...
  for (const auto& entry : fs::directory_iterator(base)) FUZZ_CHECK(entry.path() == target);
  // ...and every link inside it leads to a place inside it, by its text and on the disk.
  const fs::path root = fs::canonical(target);
  for (const auto& entry : fs::recursive_directory_iterator(target)) {
    if (!entry.is_symlink()) continue;
    FUZZ_CHECK(inside((entry.path().parent_path() / fs::read_symlink(entry.path())).lexically_normal(), target));
    std::error_code ec;
    auto resolved = fs::canonical(entry.path(), ec);  // fails for a dangling link or a loop
    if (!ec) FUZZ_CHECK(inside(resolved, root));
  }
  fs::remove_all(target);
  return 0;
}
