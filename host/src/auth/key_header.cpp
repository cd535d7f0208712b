/*
 * Appends the key as Authorization only after the URL parses and its path is not the key-issuing
 * one; each failure leaves headers unchanged.
 */
#include "auth/key_header.hpp"

#include "auth/secret_key_path.hpp"
#include "auth/url.hpp"

namespace murvex::auth {

Result<void> add_key_header(std::string_view url, std::string_view key,
                            std::vector<std::pair<std::string, std::string>>& headers) {
  auto parsed = parse_url(url);
  if (!parsed) return fail("非法的请求地址");
  if (is_secret_key_path(parsed->path)) return fail("该端点不允许经通用请求通道访问");
  // The explicit length 3 keeps the NUL in the searched set.
  if (key.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    return fail("请求失败：密钥含有非法字符");
  headers.emplace_back("Authorization", std::string(key));
  return {};
}

}  // namespace murvex::auth
