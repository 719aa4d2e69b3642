#pragma once

#include "backoffice/Json.h"

#include <optional>
#include <string>

namespace tillora {

// A typed or scanned code taken apart: the text as read, the product it names and, from an
// address's fragment, one of the product's labels. Identifiers begin with "#".
struct ScanCode {
    std::string raw;
    std::optional<std::string> productUuid;
    std::optional<std::string> labelUuid;

    [[nodiscard]] Json toJson() const; // raw, productUuid, labelUuid, in this order; null when unset
};

// decodeURIComponent: every %XX escape decoded as UTF-8; nothing when an escape is malformed.
[[nodiscard]] std::optional<std::string> decodeUriComponent(const std::string& text);

// Nothing for empty text; otherwise the ScanCode of the text.
[[nodiscard]] std::optional<ScanCode> extractCodeFromUrl(const std::string& text);

} // namespace tillora
