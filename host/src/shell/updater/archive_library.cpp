/*
 * libarchive is opened at the first load() call. resolve() fills each function pointer of the
 * Library table by its symbol name. The result, a table or an error text, is kept in g_archive,
 * and later calls answer that.
 */
#include "shell/updater/archive_library.hpp"

#include <string>

#include "common/shared_library.hpp"

namespace murvex::libarchive {
namespace {

// The process-wide holder whose get() runs fill and keeps the result.
shared_library::Loaded<Library> g_archive;

bool resolve(void* lib, Library& t) {
  // The lambda binds the handle, so each lookup names only a slot and a symbol. The slot's own
  // declared pointer type is what find fills.
  const auto find = [lib](auto& slot, const char* name) { return shared_library::find(lib, slot, name); };
  // The && chain stops at the first symbol not found and answers false, leaving later slots
  // unfilled.
  return find(t.read_new, "archive_read_new") && find(t.read_free, "archive_read_free") &&
         find(t.read_support_filter_gzip, "archive_read_support_filter_gzip") &&
         find(t.read_support_format_tar, "archive_read_support_format_tar") &&
         find(t.read_open_memory, "archive_read_open_memory") && find(t.read_next_header, "archive_read_next_header") &&
         find(t.read_data_block, "archive_read_data_block") && find(t.write_disk_new, "archive_write_disk_new") &&
         find(t.write_disk_set_options, "archive_write_disk_set_options") &&
         find(t.write_header, "archive_write_header") && find(t.write_data_block, "archive_write_data_block") &&
         find(t.write_finish_entry, "archive_write_finish_entry") && find(t.write_close, "archive_write_close") &&
         find(t.write_free, "archive_write_free") && find(t.error_string, "archive_error_string") &&
         find(t.entry_pathname, "archive_entry_pathname") && find(t.entry_set_pathname, "archive_entry_set_pathname") &&
         find(t.entry_filetype, "archive_entry_filetype") && find(t.entry_hardlink, "archive_entry_hardlink") &&
         find(t.entry_set_hardlink, "archive_entry_set_hardlink") && find(t.entry_symlink, "archive_entry_symlink") &&
         find(t.entry_perm, "archive_entry_perm") && find(t.entry_set_perm, "archive_entry_set_perm") &&
         find(t.entry_size, "archive_entry_size");
}

// The library is opened by its soname. The second argument is the name its errors carry.
std::string fill(Library& t) { return shared_library::load_table("libarchive.so.13", "libarchive", t, resolve); }

}  // namespace

// Each call goes through the same holder, so fill runs only when no result is kept yet.
Result<const Library*> load() { return g_archive.get(fill); }

}  // namespace murvex::libarchive
