#pragma once
#include <nlohmann/json.hpp>

namespace murvex {
// Key order is visible in answers, payloads and files, so every JSON value keeps insertion order.
using Json = nlohmann::ordered_json;
}  // namespace murvex
