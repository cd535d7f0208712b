// The egress allow-list and the URL reading it rests on; no network.
#include <gtest/gtest.h>

#include "auth/http.hpp"
#include "auth/url.hpp"

namespace murvex::auth {
namespace {

const char* const kInvalid = "非法的请求地址";
std::string refused(const std::string& scheme, const std::string& host) {
  return "出口被拒：仅允许 https 发往 Murvex 域名（" + scheme + "://" + host + "）";
}

struct AllowCase {
  const char* url;
  std::optional<std::string> error;  // nullopt: allowed
};

TEST(AllowList, Table) {
  // The dev build's API host is api.murvex.localhost, its domain murvex.localhost.
  const AllowCase cases[] = {
      {"https://api.murvex.localhost/user/info", std::nullopt},
      {"https://api.murvex.localhost:8443/x?y=1#z", std::nullopt},
      {"HTTPS://API.MURVEX.LOCALHOST/Path", std::nullopt},
      {"https://api.murvex.localhost:443", std::nullopt},
      {"https://user:pw@api.murvex.localhost/", std::nullopt},
      {"https://dash.murvex.localhost/", std::nullopt},
      {"https://a.b.c.murvex.localhost/", std::nullopt},
      {"https://b\xC3\xBC"
       "cher.murvex.localhost/",
       std::nullopt},
      // Backslash ends the authority for https: the host is the API host, "@evil.example" is path.
      {"https://api.murvex.localhost\\@evil.example/", std::nullopt},
      {"http://api.murvex.localhost/", refused("http", "api.murvex.localhost")},
      {"https://murvex.localhost/", refused("https", "murvex.localhost")},
      {"https://evilmurvex.localhost/", refused("https", "evilmurvex.localhost")},
      {"https://api.murvex.localhost./", refused("https", "api.murvex.localhost.")},
      {"https://api.murvex.localhost.evil.example/", refused("https", "api.murvex.localhost.evil.example")},
      {"https://api.murvex.localhost%2eevil.example/", refused("https", "api.murvex.localhost.evil.example")},
      {"https://evil.example\\@api.murvex.localhost/", refused("https", "evil.example")},
      {"https://evil.example#@api.murvex.localhost/", refused("https", "evil.example")},
      {"https://evil.example?@api.murvex.localhost/", refused("https", "evil.example")},
      {"https://api.murvex.localhost@evil.example/", refused("https", "evil.example")},
      {"https://b\xC3\xBC"
       "cher.example/",
       refused("https", "xn--bcher-kva.example")},
      {"https://0x7f.1/", refused("https", "127.0.0.1")},
      {"https://[0:0::1]/", refused("https", "[::1]")},
      {"mailto:someone@api.murvex.localhost", refused("mailto", "")},
      {"javascript:alert(1)", refused("javascript", "")},
      {"ftp://api.murvex.localhost/", refused("ftp", "api.murvex.localhost")},
      {"wss://api.murvex.localhost/", refused("wss", "api.murvex.localhost")},
      {"", kInvalid},
      {"/user/info", kInvalid},
      {"api.murvex.localhost/user", kInvalid},
      {"https://", kInvalid},
      {"https://api.murvex.localhost:99999/", kInvalid},
      {"https://api.murvex.localhost:12a/", kInvalid},
      {"https://api murvex.localhost/", kInvalid},
      {"https://[::1/", kInvalid},
      {"https://user@/", kInvalid},
      {"https://1.2.3.4.5/", kInvalid},
  };
  for (const auto& c : cases) {
    auto r = ensure_allowed_url(c.url);
    if (c.error) {
      ASSERT_FALSE(r.has_value()) << c.url;
      EXPECT_EQ(r.error(), *c.error) << c.url;
    } else {
      EXPECT_TRUE(r.has_value()) << c.url << ": " << (r ? "" : r.error());
    }
  }
}

TEST(Url, SerialisationIsWhatGoesOnTheWire) {
  const std::pair<const char*, const char*> cases[] = {
      {"  https://API.murvex.localhost:443/a/../b/./c?q=1 2#frag\n", "https://api.murvex.localhost/b/c?q=1%202"},
      {"https://api.murvex.localhost\\@evil.example/", "https://api.murvex.localhost/@evil.example/"},
      {"https:api.murvex.localhost/x", "https://api.murvex.localhost/x"},
      {"https://api.murvex.localhost/a/%2e%2E/b/%2e", "https://api.murvex.localhost/b/"},
      {"https://api.murvex.localhost/\xE4\xBB\xB7 <x>?k='v'",
       "https://api.murvex.localhost/%E4%BB%B7%20%3Cx%3E?k=%27v%27"},
      {"https://us@r:p:w@api.murvex.localhost:8443", "https://us%40r:p%3Aw@api.murvex.localhost:8443/"},
      {"https://api.murvex.local\thost/x\r\ny", "https://api.murvex.localhost/xy"},
  };
  for (const auto& [input, expected] : cases) {
    auto u = parse_url(input);
    ASSERT_TRUE(u.has_value()) << input;
    EXPECT_EQ(u->href_without_fragment(), expected) << input;
  }
}

TEST(Url, FormEncodingAndDecoding) {
  EXPECT_EQ(form_urlencode("http://127.0.0.1:5/callback"), "http%3A%2F%2F127.0.0.1%3A5%2Fcallback");
  EXPECT_EQ(form_urlencode("a b*-._~"), "a+b*-._%7E");
  EXPECT_EQ(percent_decode("%73ecret%zz%4"), "secret%zz%4");
}

}  // namespace
}  // namespace murvex::auth
