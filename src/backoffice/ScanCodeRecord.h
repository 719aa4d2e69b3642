#pragma once

#include <optional>
#include <string>

namespace tillora {

// A typed or scanned code taken apart: the text as read, the product it names and, from an
// address's fragment, one of the product's labels. Identifiers begin with "#".
struct ScanCode {
    std::string raw;
    std::optional<std::string> productUuid;
    std::optional<std::string> labelUuid;

    friend bool operator==(const ScanCode&, const ScanCode&) = default;
};

} // namespace tillora
