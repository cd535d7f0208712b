/*
 * Walks a directory tree by descriptors. list_directory_at reads one directory's entries with
 * their types, and tree_size_at and remove_tree_at recurse through them, opening each subdirectory
 * relative to its parent with O_NOFOLLOW so that a link is never entered.
 */
#include "common/directory_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "common/regular_file.hpp"

namespace murvex {
namespace {

constexpr int kSubdirectory = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

}  // namespace

bool list_directory_at(int dir, const std::function<void(const char* name, unsigned char type)>& each) {
  // A descriptor of its own: reading moves its position, and closedir closes it.
  const int own = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return false;
  DIR* listing = ::fdopendir(own);
  if (!listing) {
    ::close(own);
    return false;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    // Some filesystems report no type in the listing. The entry is then examined itself, without
    // following a link, and one that vanished in the meantime is skipped; anything other than a
    // file, a directory or a link stays DT_UNKNOWN.
    if (type == DT_UNKNOWN) {
      struct stat st{};
      if (::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
    }
    each(entry->d_name, type);
  }
  ::closedir(listing);
  return true;
}

std::uint64_t tree_size_at(int dir) {
  std::uint64_t total = 0;
  list_directory_at(dir, [&](const char* name, unsigned char type) {
    if (type == DT_DIR) {
      FileDescriptor sub(::openat(dir, name, kSubdirectory));
      if (sub.get() >= 0) total += tree_size_at(sub.get());
    } else if (type == DT_REG) {
      struct stat st{};
      // The type is checked again because the entry may have been replaced since it was listed.
      if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        total += static_cast<std::uint64_t>(st.st_size);
    }
  });
  return total;
}

bool remove_tree_at(int parent, const char* name) {
  FileDescriptor dir(::openat(parent, name, kSubdirectory));
  if (dir.get() < 0) return false;
  // The names first: the listing is not read while it changes.
  std::vector<std::pair<std::string, bool>> entries;
  if (!list_directory_at(dir.get(),
                         [&](const char* entry, unsigned char type) { entries.emplace_back(entry, type == DT_DIR); }))
    return false;
  bool all = true;
  // Every entry is tried even after a failure, so that as much as possible is removed.
  for (const auto& [entry, is_dir] : entries)
    if (!(is_dir ? remove_tree_at(dir.get(), entry.c_str()) : ::unlinkat(dir.get(), entry.c_str(), 0) == 0))
      all = false;
  // The directory itself goes last, after its entries. Removing it fails while anything remains
  // inside, and the result is false then, or when any entry failed.
  return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 && all;
}

}  // namespace murvex
