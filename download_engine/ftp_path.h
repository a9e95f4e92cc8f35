// Text helpers of the FTP path.
#pragma once

#include <string>
#include <string_view>

namespace dl {

// Percent escapes decoded; an escape without two hexadecimal digits stays as it is.
std::string DecodeUrl(std::string_view text);
// The three-digit code at the start of a reply; empty when it has none.
std::string GetFtpReplyCode(std::string_view reply);

}  // namespace dl
