/*
 * Tests the embedded page server. policy_with_hashes adds script hashes to a content security
 * policy's script-src. serve_asset answers a path from the embedded asset table with a body and a
 * content type, and for HTML also with the policy carrying that page's hashes. resolve_asset_key
 * and content_type_for map request paths to table keys and types, and is_app_origin accepts only
 * the app's own scheme and host. The policy is the one build_app_config produces, so the first
 * test pins its exact text.
 */
#include "shell/asset_server.hpp"

#include <gtest/gtest.h>

#include "config/app_config.hpp"
#include "config/assets.hpp"

namespace murvex::shell {
namespace {

TEST(AssetServer, PolicyGetsHashesInScriptSrc) {
  const std::string policy = config::build_app_config().content_security_policy;
  // The hashes go at the end of the existing script-src, after 'self', in the order given; every
  // other directive keeps its place and text.
  EXPECT_EQ(policy_with_hashes(policy, {"'sha256-A'", "'sha256-B'"}),
            "default-src 'self'; script-src 'self' 'sha256-A' 'sha256-B'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: https:; font-src 'self' data:; object-src 'none'; base-uri 'self'; "
            "frame-ancestors 'none'");
  // With no script-src in the policy, a new script-src 'self' with the hashes is appended at the
  // end; script-src-elem is a different directive and stays as it is.
  EXPECT_EQ(policy_with_hashes("default-src 'self'; script-src-elem 'none'", {"'h'"}),
            "default-src 'self'; script-src-elem 'none'; script-src 'self' 'h'");
  // An empty hash list leaves the policy exactly as it was, with no trailing space or empty
  // directive.
  EXPECT_EQ(policy_with_hashes("script-src 'self'", {}), "script-src 'self'");
}

TEST(AssetServer, ServesPagesWithPolicyAndTypes) {
  const auto& table = config::EmbeddedAssetTable::embedded();
  const std::string policy = config::build_app_config().content_security_policy;

  auto index = serve_asset(table, policy, "/index.html");
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.content_type, "text/html");
  EXPECT_NE(index.body.find("<div id=\"root\">"), std::string::npos);
  ASSERT_TRUE(index.content_security_policy);
  // The page's policy is derived rather than fixed: the configured policy plus the table's hashes
  // for this key, so a change to the inline scripts changes it without touching this test.
  EXPECT_EQ(*index.content_security_policy, policy_with_hashes(policy, table.csp_hashes("/index.html")));
  // The inline theme script's hash is the last one and appears inside script-src.
  auto hashes = table.csp_hashes("/index.html");
  ASSERT_FALSE(hashes.empty());
  // Cuts from the first script-src up to its closing semicolon, so the check below fails if the
  // hash sits only in some other directive.
  auto script_src = index.content_security_policy->substr(index.content_security_policy->find("script-src"));
  script_src = script_src.substr(0, script_src.find(';'));
  EXPECT_NE(script_src.find(hashes.back()), std::string::npos);

  // Unknown paths fall back to the page; the root too.
  for (const char* path : {"/", "/console", "/no/such/file.js"}) {
    // Fallback answers are HTML, so each one must carry a policy as well as the page's body.
    auto r = serve_asset(table, policy, path);
    EXPECT_EQ(r.body, index.body) << path;
    EXPECT_TRUE(r.content_security_policy) << path;
  }

  // Every embedded key is served exactly as stored, with its extension's type, and only text/html
  // answers carry a policy.
  for (const auto& [key, _] : table.iter()) {
    auto r = serve_asset(table, policy, key);
    EXPECT_EQ(r.content_type, config::content_type_for(key)) << key;
    EXPECT_EQ(r.content_security_policy.has_value(), r.content_type == "text/html") << key;
    EXPECT_EQ(r.body, *table.get(key)) << key;
  }
}

TEST(AssetServer, PathRuleAndContentTypes) {
  const auto& table = config::EmbeddedAssetTable::embedded();
  EXPECT_EQ(config::resolve_asset_key(table, "/index.html"), "/index.html");
  // A key without an extension resolves with .html appended, and the next line shows that the
  // match ignores case.
  EXPECT_EQ(config::resolve_asset_key(table, "/index"), "/index.html");  // ".html" appended
  EXPECT_EQ(config::resolve_asset_key(table, "/INDEX.html"), "/index.html");
  EXPECT_EQ(config::resolve_asset_key(table, "/murvex.svg"), "/murvex.svg");
  EXPECT_EQ(config::content_type_for("/a/b.js"), "text/javascript");
  EXPECT_EQ(config::content_type_for("/f.woff2"), "font/woff2");
  EXPECT_EQ(config::content_type_for("/x.css"), "text/css");
  EXPECT_EQ(config::content_type_for("/x.svg"), "image/svg+xml");
  EXPECT_EQ(config::content_type_for("/x.webp"), "image/webp");
  // A path with no known extension falls back to the generic binary type.
  EXPECT_EQ(config::content_type_for("/x"), "application/octet-stream");
}

TEST(AssetServer, AppOrigin) {
  // Accepted: the bare origin, or the origin with a trailing slash, a path and fragment, or a
  // query.
  for (const char* uri : {"murvex://localhost", "murvex://localhost/", "murvex://localhost/index.html#/console",
                          "murvex://localhost?x=1"})
    EXPECT_TRUE(is_app_origin(uri)) << uri;
  // Refused: a longer host that merely starts with localhost, an explicit port, another host,
  // another scheme, file and about pages, and the empty string.
  for (const char* uri : {"murvex://localhost.evil.com/", "murvex://localhost:80/", "murvex://other/",
                          "https://localhost/", "file:///tmp/x.html", "about:blank", ""})
    EXPECT_FALSE(is_app_origin(uri)) << uri;
}

}  // namespace
}  // namespace murvex::shell
