#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tillora {

// What reading a code needs of the URL Standard's URL parser, run with no base URL: whether the
// text is an absolute URL at all (scheme, authority and host rules included), and its fragment as
// the URL keeps it (percent-encoded). Paths and queries never make a URL invalid, so they are only
// skipped.
struct AbsoluteUrl {
    std::string fragment; // empty when there is none
};

[[nodiscard]] std::optional<AbsoluteUrl> parseAbsoluteUrl(std::string_view input);

} // namespace tillora
