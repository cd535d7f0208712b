// libarchive, loaded when an update is unpacked rather than with the executable: it and the
// libraries it pulls in (nettle, acl, lz4 and others) would otherwise be loaded and relocated at
// every start for a step that most runs never take.
#pragma once
#include <archive.h>
#include <archive_entry.h>

#include "common/result.hpp"

namespace murvex::libarchive {

// The entry points of libarchive this program calls.
struct Library {
  decltype(&::archive_read_new) read_new;
  decltype(&::archive_read_free) read_free;
  decltype(&::archive_read_support_filter_gzip) read_support_filter_gzip;
  decltype(&::archive_read_support_format_tar) read_support_format_tar;
  decltype(&::archive_read_open_memory) read_open_memory;
  decltype(&::archive_read_next_header) read_next_header;
  decltype(&::archive_read_data_block) read_data_block;
  decltype(&::archive_write_disk_new) write_disk_new;
  decltype(&::archive_write_disk_set_options) write_disk_set_options;
  decltype(&::archive_write_header) write_header;
  decltype(&::archive_write_data_block) write_data_block;
  decltype(&::archive_write_finish_entry) write_finish_entry;
  decltype(&::archive_write_close) write_close;
  decltype(&::archive_write_free) write_free;
  decltype(&::archive_error_string) error_string;
  decltype(&::archive_entry_pathname) entry_pathname;
  decltype(&::archive_entry_set_pathname) entry_set_pathname;
  decltype(&::archive_entry_filetype) entry_filetype;
  decltype(&::archive_entry_hardlink) entry_hardlink;
  decltype(&::archive_entry_set_hardlink) entry_set_hardlink;
  decltype(&::archive_entry_symlink) entry_symlink;
  decltype(&::archive_entry_perm) entry_perm;
  decltype(&::archive_entry_set_perm) entry_set_perm;
  decltype(&::archive_entry_size) entry_size;
};

// Loads libarchive once for the process; later calls answer the same library, or the same error
// ("libarchive: …") when it could not be loaded.
Result<const Library*> load();

}  // namespace murvex::libarchive
