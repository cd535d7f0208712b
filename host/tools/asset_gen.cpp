// Build-time generator of the embedded asset table: every file of the built page becomes a
// brotli stream under its absolute path; each HTML file's inline scripts are hashed for the
// content security policy; the shell's own injected scripts give the global hashes.
//
//   murvex_asset_gen --dist DIR --out FILE.cpp [shell-script.js ...]
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "../src/config/phf.hpp"

namespace fs = std::filesystem;
using murvex::config::phf::hash;
using murvex::config::phf::slot;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string base64(const unsigned char* d, size_t n) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < n; i += 3) {
    uint32_t v = d[i] << 16 | (i + 1 < n ? d[i + 1] << 8 : 0) | (i + 2 < n ? d[i + 2] : 0);
    out += a[v >> 18 & 63];
    out += a[v >> 12 & 63];
    out += i + 1 < n ? a[v >> 6 & 63] : '=';
    out += i + 2 < n ? a[v & 63] : '=';
  }
  return out;
}

std::string csp_hash(const std::string& text) {
  unsigned char md[32];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr);
  return "'sha256-" + base64(md, len) + "'";
}

std::string compress(const std::string& in) {
  size_t out_size = BrotliEncoderMaxCompressedSize(in.size());
  if (out_size == 0) out_size = in.size() + 1024;
  std::string out(out_size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                             reinterpret_cast<const uint8_t*>(in.data()), &out_size,
                             reinterpret_cast<uint8_t*>(out.data())))
    throw std::runtime_error("brotli compression failed");
  out.resize(out_size);
  return out;
}

// The text of every <script> element without a src attribute, exactly as written.
std::vector<std::string> inline_scripts(const std::string& html) {
  std::vector<std::string> out;
  size_t pos = 0;
  while ((pos = html.find("<script", pos)) != std::string::npos) {
    size_t tag_end = html.find('>', pos);
    if (tag_end == std::string::npos) break;
    std::string tag = html.substr(pos, tag_end - pos);
    size_t close = html.find("</script>", tag_end);
    if (close == std::string::npos) break;
    if (tag.find(" src=") == std::string::npos) out.push_back(html.substr(tag_end + 1, close - tag_end - 1));
    pos = close + 9;
  }
  return out;
}

struct Phf {
  uint64_t seed = 0;
  std::vector<uint32_t> disps;
  std::vector<uint32_t> slots;
};

Phf build_phf(const std::vector<std::string>& keys) {
  const uint32_t n = static_cast<uint32_t>(keys.size());
  const uint32_t buckets = std::max<uint32_t>(1, (n + 4) / 5);
  for (uint64_t seed = 1; seed < 100000; ++seed) {
    std::vector<std::vector<uint32_t>> members(buckets);
    for (uint32_t i = 0; i < n; ++i) members[hash(keys[i], seed).g % buckets].push_back(i);
    std::vector<uint32_t> order(buckets);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return members[a].size() > members[b].size(); });
    Phf phf{seed, std::vector<uint32_t>(2 * buckets, 0), std::vector<uint32_t>(n, UINT32_MAX)};
    bool ok = true;
    for (uint32_t b : order) {
      bool placed = false;
      for (uint32_t d1 = 0; d1 < n && !placed; ++d1) {
        for (uint32_t d2 = 0; d2 < n && !placed; ++d2) {
          std::vector<uint32_t> taken;
          bool fits = true;
          for (uint32_t i : members[b]) {
            uint32_t s = slot(hash(keys[i], seed), d1, d2, n);
            if (phf.slots[s] != UINT32_MAX || std::find(taken.begin(), taken.end(), s) != taken.end()) {
              fits = false;
              break;
            }
            taken.push_back(s);
          }
          if (!fits) continue;
          for (size_t k = 0; k < taken.size(); ++k) phf.slots[taken[k]] = members[b][k];
          phf.disps[2 * b] = d1;
          phf.disps[2 * b + 1] = d2;
          placed = true;
        }
      }
      if (!placed) {
        ok = false;
        break;
      }
    }
    if (ok) return phf;
  }
  throw std::runtime_error("no perfect hash found");
}

std::string c_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void write_phf(std::ostream& out, const std::string& name, const Phf& phf) {
  out << "const std::uint32_t " << name << "_disps[] = {";
  for (auto d : phf.disps) out << d << "u,";
  out << "};\nconst std::uint32_t " << name << "_slots[] = {";
  for (auto s : phf.slots) out << s << "u,";
  out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  try {
    fs::path dist, out_path;
    std::vector<fs::path> shell_scripts;
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      if (a == "--dist" && i + 1 < argc)
        dist = argv[++i];
      else if (a == "--out" && i + 1 < argc)
        out_path = argv[++i];
      else
        shell_scripts.emplace_back(a);
    }
    if (dist.empty() || out_path.empty()) throw std::runtime_error("usage: --dist DIR --out FILE [scripts...]");
    if (!fs::exists(dist / "index.html")) throw std::runtime_error("no index.html in " + dist.string());

    std::vector<std::string> keys;
    std::map<std::string, std::string> files;  // key -> compressed
    std::map<std::string, std::vector<std::string>> page_hashes;
    std::vector<fs::path> paths;
    for (auto& e : fs::recursive_directory_iterator(dist))
      if (e.is_regular_file()) paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    for (auto& p : paths) {
      std::string key = "/" + fs::relative(p, dist).generic_string();
      std::string bytes = read_file(p);
      keys.push_back(key);
      files[key] = compress(bytes);
      if (p.extension() == ".html") {
        auto& hashes = page_hashes[key];
        for (auto& s : inline_scripts(bytes)) hashes.push_back(csp_hash(s));
        if (hashes.empty()) page_hashes.erase(key);
      }
    }
    std::vector<std::string> globals;
    std::sort(shell_scripts.begin(), shell_scripts.end());
    for (auto& s : shell_scripts) globals.push_back(csp_hash(read_file(s)));

    Phf entry_phf = build_phf(keys);
    std::vector<std::string> page_keys;
    for (auto& [k, _] : page_hashes) page_keys.push_back(k);
    Phf page_phf = page_keys.empty() ? Phf{} : build_phf(page_keys);

    std::ostringstream out;
    out << "// Generated by murvex_asset_gen from " << dist.filename().string() << "; do not edit.\n"
        << "#include \"config/assets.hpp\"\n\nnamespace murvex::config {\nnamespace {\n";
    for (size_t i = 0; i < keys.size(); ++i) {
      const std::string& c = files[keys[i]];
      out << "alignas(16) const std::uint8_t asset_" << i << "[] = {";
      for (size_t k = 0; k < c.size(); ++k) {
        out << static_cast<unsigned>(static_cast<unsigned char>(c[k])) << ',';
        if (k % 40 == 39) out << '\n';
      }
      out << "};\n";
    }
    out << "const AssetEntry k_entries[] = {\n";
    for (size_t i = 0; i < keys.size(); ++i)
      out << "  {" << c_string(keys[i]) << ", asset_" << i << ", sizeof asset_" << i << "},\n";
    out << "};\n";
    write_phf(out, "entry", entry_phf);
    out << "const char* const k_global_hashes[] = {";
    for (auto& g : globals) out << c_string(g) << ",";
    if (globals.empty()) out << "nullptr";
    out << "};\n";
    for (size_t i = 0; i < page_keys.size(); ++i) {
      out << "const char* const page_hashes_" << i << "[] = {";
      for (auto& h : page_hashes[page_keys[i]]) out << c_string(h) << ",";
      out << "};\n";
    }
    out << "const PageHashes k_pages[] = {";
    for (size_t i = 0; i < page_keys.size(); ++i)
      out << "{" << c_string(page_keys[i]) << ", page_hashes_" << i << ", " << page_hashes[page_keys[i]].size() << "},";
    if (page_keys.empty()) out << "{\"\", nullptr, 0}";
    out << "};\n";
    if (!page_keys.empty()) write_phf(out, "page", page_phf);
    out << "}  // namespace\n\n"
        << "const EmbeddedAssetTable& EmbeddedAssetTable::embedded() {\n"
        << "  static const EmbeddedAssetTable table{\n"
        << "      .entries = k_entries,\n"
        << "      .entry_index = {" << entry_phf.seed << "ull, entry_disps, " << entry_phf.disps.size() / 2
        << ", entry_slots},\n"
        << "      .global_hashes = std::span<const char* const>(k_global_hashes, " << globals.size() << "),\n"
        << "      .pages = std::span<const PageHashes>(k_pages, " << page_keys.size() << "),\n";
    if (page_keys.empty())
      out << "      .page_index = {0, nullptr, 0, nullptr},\n";
    else
      out << "      .page_index = {" << page_phf.seed << "ull, page_disps, " << page_phf.disps.size() / 2
          << ", page_slots},\n";
    out << "  };\n  return table;\n}\n\n}  // namespace murvex::config\n";

    fs::path tmp = out_path;
    tmp += ".tmp";
    {
      std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
      f << out.str();
      if (!f) throw std::runtime_error("cannot write " + tmp.string());
    }
    fs::rename(tmp, out_path);
    std::size_t total = 0;
    for (auto& [_, c] : files) total += c.size();
    std::cout << "embedded " << keys.size() << " files, " << total << " compressed bytes\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "murvex_asset_gen: " << e.what() << "\n";
    return 1;
  }
}
