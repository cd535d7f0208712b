// A tunnel's log files as the tail reader takes them. The first two bytes choose how many records
// are asked for, the third where the rest is cut between the rotated file and the current one. The
// rest, as a message, also goes through the writer's escapes and back.
#include "frpc/tunnel_log.hpp"

#include <fcntl.h>

#include <cstdint>
#include <fstream>
#include <string_view>

#include "check.hpp"
#include "common/encoding.hpp"
#include "common/regular_file.hpp"
#include "scratch_dir.hpp"

using namespace murvex;

namespace {

void put(const std::filesystem::path& path, std::string_view text) {
  if (text.empty()) {
    std::filesystem::remove(path);
    return;
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint64_t want = (data[0] | (data[1] << 8)) % (frpc::kTailMax + 1);
  const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::size_t cut = text.size() * data[2] / 256;

  const auto current = scratch_dir() / "tunnel.log";
  put(frpc::rotated_log_path(current), text.substr(0, cut));
  put(current, text.substr(cut));
  FileDescriptor dir(::open(scratch_dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  auto records = frpc::read_tail(dir.get(), current.filename().string(), want);
  FUZZ_CHECK(records.size() <= want);
  for (const auto& r : records) FUZZ_CHECK(is_valid_utf8(r.lv) && is_valid_utf8(r.m));
  // Whatever a message holds, the writer's escapes give it back exactly.
  FUZZ_CHECK(unescape_control_characters(escape_control_characters_reversibly(text)) == text);
  return 0;
}
