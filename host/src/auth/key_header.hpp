// The account key on an outgoing request: the one place where the host puts it into headers.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace murvex::auth {

// Appends "Authorization" with the bare key to the headers of a request to `url`. The endpoint that
// hands out keys never receives one ("该端点不允许经通用请求通道访问"), and a key that would break
// the header line is not sent ("请求失败：密钥含有非法字符").
Result<void> add_key_header(std::string_view url, std::string_view key,
                            std::vector<std::pair<std::string, std::string>>& headers);

}  // namespace murvex::auth
