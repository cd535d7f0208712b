// The page, compiled into the executable as brotli streams found through a perfect hash.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace murvex::config {

struct AssetEntry {
  const char* key;
  const std::uint8_t* data;  // one brotli stream
  std::size_t size;
};

struct PageHashes {
  const char* key;
  const char* const* hashes;
  std::size_t count;
};

struct PhfIndex {
  std::uint64_t seed;
  const std::uint32_t* disps;  // pairs (d1, d2), one per bucket
  std::size_t buckets;
  const std::uint32_t* slots;  // slot -> entry index
};

class EmbeddedAssetTable {
 public:
  // The decompressed bytes of the file at exactly this key, or nothing.
  std::optional<std::string> get(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // Every (key, compressed bytes) pair in table order.
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> iter() const;
  // The global script hashes, then those stored for this page.
  std::vector<std::string> csp_hashes(std::string_view key) const;

  static const EmbeddedAssetTable& embedded();

  std::span<const AssetEntry> entries;
  PhfIndex entry_index;
  std::span<const char* const> global_hashes;
  std::span<const PageHashes> pages;
  PhfIndex page_index;

 private:
  const AssetEntry* find(std::string_view key) const;
};

// The page path a request resolves to: the exact key, then with ".html" appended, then "/index.html".
std::string resolve_asset_key(const EmbeddedAssetTable& table, std::string_view path);
// Content type by extension.
std::string_view content_type_for(std::string_view key);
// Brotli decoding in 4 KiB steps; nothing when the stream is broken.
std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> stream);

}  // namespace murvex::config
