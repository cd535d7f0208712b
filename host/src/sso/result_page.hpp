// The pages the browser shows at the sign-in port: self-contained, fixed texts only.
#pragma once
#include <string>

namespace murvex::sso {

enum class ResultPage {
  Success,  // the callback brought a code: the exchange has started
  Failure,  // the callback ended the sign-in without one
  Expired,  // a start address or callback of a sign-in that was replaced or has ended
};

std::string render_result_page(ResultPage page);

// The content security policy the pages are sent with: their one script and their style by digest,
// their icon as a data: image, nothing else. The copy of itself that a page moves its tab to keeps
// this policy.
const std::string& result_page_policy();

}  // namespace murvex::sso
