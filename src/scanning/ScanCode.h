#pragma once

#include "backoffice/ScanCodeRecord.h"

#include <optional>
#include <string>

namespace tillora {

// decodeURIComponent: every %XX escape decoded as UTF-8; nothing when an escape is malformed.
[[nodiscard]] std::optional<std::string> decodeUriComponent(const std::string& text);

// Nothing for empty text; otherwise the ScanCode of the text.
[[nodiscard]] std::optional<ScanCode> extractCodeFromUrl(const std::string& text);

} // namespace tillora
