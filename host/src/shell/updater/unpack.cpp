/*
 * Extracts a gzip-compressed tar held in memory into an existing directory through the libarchive
 * functions that libarchive::load returns. Each member name is cleaned by safe_member_path, each
 * symlink target is checked by check_link_target, and hard-link targets are cleaned like names;
 * every path is then rewritten as absolute under the canonical target before the entry is written.
 * Unpacked regular-file data counts against one total cap. check_link_target also serves
 * install_bundle to recheck links against a narrower root.
 */
#include "shell/updater/unpack.hpp"

#include <memory>
#include <string>

#include "shell/updater/archive_library.hpp"

namespace murvex::shell::updater {
namespace fs = std::filesystem;
namespace {

// Unpacked bytes are capped so that a small archive cannot fill the disk.
constexpr std::int64_t kMaxUnpackedBytes = std::int64_t{4} << 30;

}  // namespace

// Empty and "." parts are dropped, so "./a//b/" becomes "a/b"; any ".." part is refused even when
// it would stay inside, and a name of only "." or "/" separators ends empty and is refused.
Result<fs::path> safe_member_path(std::string_view name) {
  if (name.empty()) return fail("归档中有空的路径");
  if (name.front() == '/') return fail("归档中有绝对路径：" + std::string(name));
  fs::path out;
  for (const auto& part : fs::path(name)) {
    if (part == "..") return fail("归档中的路径越界：" + std::string(name));
    if (part.empty() || part == ".") continue;
    out /= part;
  }
  if (out.empty()) return fail("归档中有空的路径");
  return out;
}

Result<void> check_link_target(const fs::path& link, std::string_view target) {
  auto refuse = [&] { return fail("归档中的链接指向目录之外：" + link.string() + " -> " + std::string(target)); };
  if (target.empty() || target.front() == '/') return refuse();
  // Every ".." must come first: after a link in the middle of the path, ".." would climb from
  // wherever that link leads rather than from where the name suggests.
  std::ptrdiff_t depth = 0;
  // depth counts the directories above the link: for "a/b/l" it is 2, so "../../x" passes while
  // "../../../x" drives depth below zero and "../c/../x" has a ".." after a name, and both are
  // refused.
  for (const auto& part : link.parent_path()) {
    if (!part.empty() && part != ".") ++depth;
  }
  bool descending = false;
  for (const auto& part : fs::path(target)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (descending || --depth < 0) return refuse();
    } else {
      descending = true;
    }
  }
  return {};
}

Result<void> unpack_tar_gz(std::string_view bytes, const fs::path& target) {
  std::error_code ec;
  // canonical requires the directory to exist and gives the absolute, link-free root that every
  // member path is joined to.
  fs::path root = fs::canonical(target, ec);
  if (ec) return fail("无法打开解包目录：" + ec.message());

  auto loaded = libarchive::load();
  if (!loaded) return fail("无法解包：" + loaded.error());
  const libarchive::Library& lib = **loaded;
  const auto archive_text = [&lib](archive* a) -> std::string {
    const char* s = lib.error_string(a);
    return s ? s : "未知错误";
  };

  std::unique_ptr<archive, decltype(lib.read_free)> in(lib.read_new(), lib.read_free);
  std::unique_ptr<archive, decltype(lib.write_free)> out(lib.write_disk_new(), lib.write_free);
  if (!in || !out) return fail("无法创建解包器");
  // Only gzip and tar are enabled, so other formats fail at open or at the first header.
  lib.read_support_filter_gzip(in.get());
  lib.read_support_format_tar(in.get());
  // Permissions are restored under the umask, never set-id bits or owners; writing through a link
  // that is already on disk and ".." in names are refused by libarchive as a second line.
  lib.write_disk_set_options(out.get(),
                             ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  if (lib.read_open_memory(in.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
    return fail("无法读取归档：" + archive_text(in.get()));

  // The total spans all regular files and is checked after each block, so the failing file is
  // already partly written when the cap is hit.
  std::int64_t total = 0;
  while (true) {
    archive_entry* entry = nullptr;
    int r = lib.read_next_header(in.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) return fail("无法读取归档：" + archive_text(in.get()));

    const char* raw_name = lib.entry_pathname(entry);
    auto name = safe_member_path(raw_name ? raw_name : "");
    MURVEX_TRY(name);
    auto type = lib.entry_filetype(entry);
    const char* hard = lib.entry_hardlink(entry);
    // Hard links pass whatever their type; other entries must be regular files, directories or
    // symlinks, so devices and FIFOs are refused.
    if (!hard && type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
      return fail("归档中有不支持的文件类型：" + name->string());
    if (type == AE_IFLNK) {
      const char* link_target = lib.entry_symlink(entry);
      // The link is checked against its cleaned name, so depth counts from the unpack root.
      if (auto ok = check_link_target(*name, link_target ? link_target : ""); !ok) return ok;
    }
    if (hard) {
      auto hard_path = safe_member_path(hard);
      MURVEX_TRY(hard_path);
      lib.entry_set_hardlink(entry, (root / *hard_path).c_str());
    }
    lib.entry_set_pathname(entry, (root / *name).c_str());
    // Masking to 0777 drops set-id and sticky bits before the header is written.
    lib.entry_set_perm(entry, lib.entry_perm(entry) & 0777);

    if (lib.write_header(out.get(), entry) != ARCHIVE_OK)
      return fail("无法写入 " + name->string() + "：" + archive_text(out.get()));
    // Only regular entries with a positive size carry data; directories, links and empty files go
    // straight to finishing the entry.
    if (type == AE_IFREG && lib.entry_size(entry) > 0) {
      const void* block = nullptr;
      std::size_t size = 0;
      la_int64_t offset = 0;
      // Each block is written at its own offset, so sparse gaps stay gaps.
      while ((r = lib.read_data_block(in.get(), &block, &size, &offset)) == ARCHIVE_OK) {
        total += static_cast<std::int64_t>(size);
        if (total > kMaxUnpackedBytes) return fail("归档解包后过大");
        if (lib.write_data_block(out.get(), block, size, offset) != ARCHIVE_OK)
          return fail("无法写入 " + name->string() + "：" + archive_text(out.get()));
      }
      // Any code other than end of data, a warning included, fails the unpack.
      if (r != ARCHIVE_EOF) return fail("无法读取归档：" + archive_text(in.get()));
    }
    if (lib.write_finish_entry(out.get()) != ARCHIVE_OK)
      return fail("无法写入 " + name->string() + "：" + archive_text(out.get()));
  }
  // A failure to close the disk writer fails the unpack even after every entry was written.
  if (lib.write_close(out.get()) != ARCHIVE_OK) return fail("无法完成解包：" + archive_text(out.get()));
  return {};
}

}  // namespace murvex::shell::updater
