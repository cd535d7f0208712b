/*
 * Looks up and unpacks the embedded page files. Both tables, the files and the per-page script
 * hashes, use the same perfect-hash lookup. That lookup yields exactly one candidate per key, then
 * compares the stored key to reject names not in the table. Files are stored brotli-compressed and
 * are decoded again on each get.
 */
#include "config/assets.hpp"

#include <brotli/decode.h>

#include <cstring>

#include "config/phf.hpp"

namespace murvex::config {
namespace {

template <class T, class KeyOf>
const T* phf_find(std::span<const T> items, const PhfIndex& index, std::string_view key, KeyOf key_of) {
  // An empty table or index has no slot to probe, and the modulo below would otherwise divide by
  // zero.
  if (items.empty() || index.buckets == 0) return nullptr;
  auto h = phf::hash(key, index.seed);
  std::size_t bucket = h.g % index.buckets;
  // The bucket's displacement pair (d1, d2) picks one slot among items.size(), and slots maps that
  // slot to the item's index.
  auto s = phf::slot(h, index.disps[2 * bucket], index.disps[2 * bucket + 1], static_cast<std::uint32_t>(items.size()));
  const T& item = items[index.slots[s]];
  // Every key lands on some slot, so the stored key must match exactly or the answer is nothing.
  return key == std::string_view(key_of(item)) ? &item : nullptr;
}

}  // namespace

const AssetEntry* EmbeddedAssetTable::find(std::string_view key) const {
  return phf_find(entries, entry_index, key, [](const AssetEntry& e) { return e.key; });
}

std::optional<std::string> EmbeddedAssetTable::get(std::string_view key) const {
  const AssetEntry* e = find(key);
  if (!e) return std::nullopt;
  return brotli_decompress({e->data, e->size});
}

std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> EmbeddedAssetTable::iter() const {
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> out;
  for (const auto& e : entries) out.emplace_back(e.key, std::span<const std::uint8_t>(e.data, e.size));
  return out;
}

std::vector<std::string> EmbeddedAssetTable::csp_hashes(std::string_view key) const {
  std::vector<std::string> out(global_hashes.begin(), global_hashes.end());
  if (const PageHashes* p = phf_find(pages, page_index, key, [](const PageHashes& p) { return p.key; }))
    out.insert(out.end(), p->hashes, p->hashes + p->count);
  return out;
}

std::string resolve_asset_key(const EmbeddedAssetTable& table, std::string_view path) {
  // Traced: "" becomes "/" and "app" becomes "/app". If "/app" is absent but "/app.html" exists,
  // that is the key; every other unknown path falls back to "/index.html".
  std::string key(path.empty() ? "/" : path);
  if (key.front() != '/') key.insert(key.begin(), '/');
  if (table.contains(key)) return key;
  std::string with_html = key + ".html";
  if (table.contains(with_html)) return with_html;
  return "/index.html";
}

std::string_view content_type_for(std::string_view key) {
  struct Type {
    std::string_view ext, type;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html"},        {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},          {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},         {".webp", "image/webp"},       {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},       {".ico", "image/x-icon"},      {".woff2", "font/woff2"},
      {".woff", "font/woff"},        {".ttf", "font/ttf"},          {".txt", "text/plain"},
      {".wasm", "application/wasm"}, {".map", "application/json"},
  };
  // Suffixes are matched in table order and case-sensitively, so "a.JS" gets
  // application/octet-stream.
  for (const auto& t : kTypes)
    if (key.size() >= t.ext.size() && key.substr(key.size() - t.ext.size()) == t.ext) return t.type;
  return "application/octet-stream";
}

std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> stream) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  std::size_t avail_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::uint8_t chunk[4096];
  BrotliDecoderResult r;
  // The output is taken 4096 bytes at a time and appended, looping while the decoder asks for more
  // output room.
  do {
    std::size_t avail_out = sizeof chunk;
    std::uint8_t* next_out = chunk;
    r = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - avail_out);
  } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(state);
  // The whole input is given at once, so a truncated stream stops at NEEDS_MORE_INPUT and, like
  // any decoder error, is answered as nothing.
  if (r != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

}  // namespace murvex::config
