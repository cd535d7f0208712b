/*
 * Checks the embedded asset table against the built front-end directory on disk. Every regular
 * file under it must be found under its "/"-prefixed relative path with the same bytes, and every
 * stored entry must brotli-decompress. The tests also pin exact-key lookup, the fallback of page
 * routes to /index.html, content types by extension, and the Content-Security-Policy hash list
 * each page gets. table() hands every test the one embedded instance, and read_all supplies the
 * bytes to compare with.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "common/crypto.hpp"
#include "common/encoding.hpp"
#include "config/assets.hpp"

namespace murvex::config {
namespace {
namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk, so they compare exactly with what get returns.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const EmbeddedAssetTable& table() { return EmbeddedAssetTable::embedded(); }

TEST(AssetTable, HoldsEveryBuiltFileCompressed) {
  size_t files = 0;
  // The count is compared with iter().size() below, so an entry in the table with no file on disk
  // also fails the test.
  for (auto& e : fs::recursive_directory_iterator(MURVEX_DIST_DIR)) {
    if (!e.is_regular_file()) continue;
    ++files;
    // For example, dist/assets/a.js becomes the key "/assets/a.js".
    std::string key = "/" + fs::relative(e.path(), MURVEX_DIST_DIR).generic_string();
    auto bytes = table().get(key);
    ASSERT_TRUE(bytes) << key;
    EXPECT_EQ(*bytes, read_all(e.path())) << key;
  }
  EXPECT_EQ(table().iter().size(), files);
  for (auto& [key, compressed] : table().iter()) EXPECT_TRUE(brotli_decompress(compressed)) << key;
}

TEST(AssetTable, LookupIsExact) {
  EXPECT_TRUE(table().get("/index.html"));
  for (const char* miss : {"index.html", "/Index.html", "/index.htm", "/index.html/", "", "/"})
    EXPECT_FALSE(table().get(miss)) << miss;
}

TEST(AssetTable, PolicyHashesAreGlobalThenThePagesInlineScripts) {
  auto html = read_all(fs::path(MURVEX_DIST_DIR) / "index.html");
  std::smatch m;
  // The non-greedy match takes only the body of the first inline script.
  ASSERT_TRUE(std::regex_search(html, m, std::regex("<script>([\\s\\S]*?)</script>")));
  auto digest = sha256(m[1].str());
  std::string expected = "'sha256-" + base64_encode(digest) + "'";

  auto globals = table().csp_hashes("/assets/none.js");
  auto page = table().csp_hashes("/index.html");
  // A path with no inline script gets only the global hashes, and index.html gets those plus one
  // for its inline script, placed last.
  ASSERT_EQ(page.size(), globals.size() + 1);
  EXPECT_EQ(page.back(), expected);
  EXPECT_FALSE(globals.empty()) << "the shell's injected scripts";
  // 53 is "'sha256-" (8 characters), plus 44 base64 characters for a 32-byte digest, plus the
  // closing quote (1).
  for (auto& h : page) EXPECT_EQ(h.size(), 53u) << h;
}

TEST(AssetTable, PathRuleAndContentTypes) {
  EXPECT_EQ(resolve_asset_key(table(), "/index.html"), "/index.html");
  // Paths with no extension, including "/" and deeper routes, fall back to /index.html; an
  // existing file resolves to itself.
  EXPECT_EQ(resolve_asset_key(table(), "/index"), "/index.html");
  EXPECT_EQ(resolve_asset_key(table(), "/"), "/index.html");
  EXPECT_EQ(resolve_asset_key(table(), "/console/tunnels"), "/index.html");
  EXPECT_EQ(resolve_asset_key(table(), "/murvex.svg"), "/murvex.svg");
  EXPECT_EQ(content_type_for("/index.html"), "text/html");
  EXPECT_EQ(content_type_for("/assets/a.js"), "text/javascript");
  EXPECT_EQ(content_type_for("/assets/a.woff2"), "font/woff2");
  EXPECT_EQ(content_type_for("/assets/a.webp"), "image/webp");
  EXPECT_EQ(content_type_for("/x.unknown"), "application/octet-stream");
}

}  // namespace
}  // namespace murvex::config
