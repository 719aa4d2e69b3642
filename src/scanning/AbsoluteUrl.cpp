/*
 * Decides whether a text is an absolute URL and, if it is, returns its fragment percent-encoded.
 * The text is trimmed and split at its first colon into a lower-cased scheme and a rest, and the
 * scheme decides how the rest is read. Where there is an authority, user info and port are cut
 * off, and the host is checked as a bracketed IPv6 address, an opaque host, or a domain converted
 * to ASCII. Such a domain must also be a valid IPv4 address when its last label looks like a
 * number. No state is kept between calls.
 */
#include "AbsoluteUrl.h"

#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace tillora {
namespace {

bool isAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller must have checked the digit first. Setting bit 0x20 turns an upper-case letter into
// its lower-case form, so 'B' and 'b' both give 11.
int hexValue(char c) {
    if (isAsciiDigit(c))
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Expects the scheme already in lower case, as parseAbsoluteUrl builds it.
bool isSpecial(const std::string& scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
           scheme == "file";
}

// The percent sign is left out because a non-special host is tested with this set as written and
// may carry percent escapes.
bool isForbiddenHostCodePoint(char c) {
    switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
        return true;
    default:
        return false;
    }
}

// The host has been percent-decoded before this runs, so a '%' still present comes from a broken
// escape or from a decoded %25, and either makes the domain invalid.
bool isForbiddenDomainCodePoint(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return isForbiddenHostCodePoint(c) || byte <= 0x1F || c == '%' || byte == 0x7F;
}

// The input as the parser sees it: no leading or trailing C0 control or space, no tab or newline.
std::string cleaned(std::string_view input) {
    std::size_t first = 0;
    std::size_t last = input.size();
    // Compared as unsigned bytes: where char is signed, the bytes of a UTF-8 character would be
    // negative and be trimmed as if they were controls.
    while (first < last && static_cast<unsigned char>(input[first]) <= 0x20)
        ++first;
    while (last > first && static_cast<unsigned char>(input[last - 1]) <= 0x20)
        --last;
    std::string text;
    for (std::size_t i = first; i < last; ++i)
        if (input[i] != '\t' && input[i] != '\n' && input[i] != '\r')
            text.push_back(input[i]);
    return text;
}

// A '%' without two hex digits after it is copied as it stands. Decoding happens once only: %2541
// becomes %41, not A.
std::string percentDecoded(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2])) {
            bytes.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

// An IPv4 number: decimal, octal with a leading 0, hexadecimal with 0x.
std::optional<std::uint64_t> ipv4Number(std::string_view part) {
    if (part.empty())
        return std::nullopt;
    int radix = 10;
    // A prefix with nothing after it counts as zero, so "0x" gives 0. A single "0" does not reach
    // the octal branch and stays decimal.
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        radix = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        radix = 8;
        part.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (const char c : part) {
        // One digit outside the radix voids the whole part: "08" is read as octal and refused.
        const bool fits = radix == 16 ? isHexDigit(c) : radix == 8 ? (c >= '0' && c <= '7') : isAsciiDigit(c);
        if (!fits)
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(hexValue(c));
        if (value > (1ULL << 40)) // far past any address; keeps the arithmetic bounded
            value = 1ULL << 40;
    }
    return value;
}

// Gives at least one part, even for an empty text, so callers may use back() unchecked. Empty
// labels are kept: "a..b" gives "a", "" and "b". The parts are views into the text and must not
// outlive it.
std::vector<std::string_view> splitOnDots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

// Tells whether the domain has to be read as an IPv4 address. One trailing dot is ignored, so
// "1.2.3.4." is judged by its "4".
bool endsInANumber(std::string_view domain) {
    auto parts = splitOnDots(domain);
    if (parts.back().empty()) {
        if (parts.size() == 1)
            return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), isAsciiDigit))
        return true;
    return ipv4Number(last).has_value();
}

bool isValidIpv4(std::string_view domain) {
    auto parts = splitOnDots(domain);
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    if (parts.size() > 4)
        return false;
    std::vector<std::uint64_t> numbers;
    for (const std::string_view part : parts) {
        const auto number = ipv4Number(part);
        if (!number)
            return false;
        numbers.push_back(*number);
    }
    // Only the last part may exceed 255, because it fills all the bytes that the parts before it
    // leave over.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255)
            return false;
    // With n parts the last one covers 5 - n bytes. "1.256" has two parts, so its limit is 2^24
    // and 256 fits; with four parts the limit is 256.
    return numbers.back() < (1ULL << (8 * (5 - numbers.size())));
}

// Walks the text between the brackets, counting 16-bit pieces in pieceIndex. compress stays -1
// until a "::" is met, which may happen once and stands for the pieces left out.
bool isValidIpv6(std::string_view input) {
    std::array<unsigned, 8> address{};
    int pieceIndex = 0;
    int compress = -1;
    std::size_t pointer = 0;
    // Reading past the end yields a NUL, which is neither digit, dot nor colon, so the lookaheads
    // below need no bounds checks.
    const auto at = [&input](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
    // A leading colon is valid only as the first half of "::".
    if (at(pointer) == ':') {
        if (at(pointer + 1) != ':')
            return false;
        pointer += 2;
        compress = ++pieceIndex;
    }
    while (pointer < input.size()) {
        if (pieceIndex == 8)
            return false;
        // The colon that closed the previous piece is already consumed, so a colon here is the
        // second one of a "::".
        if (at(pointer) == ':') {
            if (compress != -1)
                return false;
            ++pointer;
            compress = ++pieceIndex;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        while (length < 4 && isHexDigit(at(pointer))) {
            value = value * 16 + static_cast<unsigned>(hexValue(at(pointer)));
            ++pointer;
            ++length;
        }
        if (at(pointer) == '.') {
            if (length == 0)
                return false;
            // The digits just read as hexadecimal belong to a dotted IPv4 tail, so step back and
            // read them again as decimal.
            pointer -= static_cast<std::size_t>(length);
            // The IPv4 tail takes two pieces, so at most six may come before it.
            if (pieceIndex > 6)
                return false;
            int numbersSeen = 0;
            while (pointer < input.size()) {
                int ipv4Piece = -1;
                if (numbersSeen > 0) {
                    if (at(pointer) == '.' && numbersSeen < 4)
                        ++pointer;
                    else
                        return false;
                }
                if (!isAsciiDigit(at(pointer)))
                    return false;
                while (isAsciiDigit(at(pointer))) {
                    const int number = at(pointer) - '0';
                    // -1 means no digit has been read yet. A part that is already 0 takes no
                    // further digit, which refuses leading zeros such as "01".
                    if (ipv4Piece == -1)
                        ipv4Piece = number;
                    else if (ipv4Piece == 0)
                        return false;
                    else
                        ipv4Piece = ipv4Piece * 10 + number;
                    if (ipv4Piece > 255)
                        return false;
                    ++pointer;
                }
                address[static_cast<std::size_t>(pieceIndex)] =
                    address[static_cast<std::size_t>(pieceIndex)] * 0x100 + static_cast<unsigned>(ipv4Piece);
                ++numbersSeen;
                // Two IPv4 bytes fill one 16-bit piece, so the index moves on after the second and
                // the fourth.
                if (numbersSeen == 2 || numbersSeen == 4)
                    ++pieceIndex;
            }
            if (numbersSeen != 4)
                return false;
            break;
        }
        if (at(pointer) == ':') {
            ++pointer;
            // A single colon at the end promises a piece that does not follow: "1:" is refused,
            // while "1::" goes on to the compress branch.
            if (pointer >= input.size())
                return false;
        } else if (pointer < input.size()) {
            return false;
        }
        address[static_cast<std::size_t>(pieceIndex)] = value;
        ++pieceIndex;
    }
    // With a "::" fewer than eight pieces are enough; without one there must be exactly eight.
    if (compress != -1)
        return true;
    return pieceIndex == 8;
}

// UTS #46 ToASCII as URL parsers in use apply it (not strict): hyphen and length rules off, joiner
// rules on, non-transitional. The bidi rule is left off as Node's parser leaves it: a label that
// such parsers read must not lose its code here.
std::optional<std::string> domainToAscii(const std::string& domain) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(
        UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    std::string ascii(domain.size() * 4 + 64, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), ascii.data(),
                               static_cast<int32_t>(ascii.size()), &info, &status);
    // Closed before the result is judged, so that no return below leaks the handle.
    uidna_close(idna);
    // Label problems are reported in info.errors and not in status, so both are checked. The bits
    // listed here are the rules that are switched off; any other bit refuses the domain.
    constexpr uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                 UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                 UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    if (U_FAILURE(status) || (info.errors & ~ignored) != 0 || length <= 0)
        return std::nullopt;
    ascii.resize(static_cast<std::size_t>(length));
    return ascii;
}

bool isValidHost(std::string_view input, bool special) {
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2)
            return false;
        return isValidIpv6(input.substr(1, input.size() - 2));
    }
    if (!special)
        return std::none_of(input.begin(), input.end(), isForbiddenHostCodePoint);
    // Decoding comes before the conversion and the character check after it, so an escaped slash
    // (%2F) is caught as a forbidden character. The IPv4 test also needs the converted form, in
    // which full-width digits have become ASCII ones.
    const auto ascii = domainToAscii(percentDecoded(input));
    if (!ascii || std::any_of(ascii->begin(), ascii->end(), isForbiddenDomainCodePoint))
        return false;
    return !endsInANumber(*ascii) || isValidIpv4(*ascii);
}

// The authority from `start` to its end: user info, host and port as the host state reads them.
bool isValidAuthority(std::string_view authority, bool special) {
    // The last '@' ends the user info, so earlier ones belong to it: "a@b@host" has the host
    // "host". User info with nothing after it is refused.
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
        if (authority.empty())
            return false;
    }
    // Colons inside brackets belong to an IPv6 address: in "[::1]:80" only the one after the
    // bracket starts the port.
    bool insideBrackets = false;
    std::size_t colon = std::string_view::npos;
    for (std::size_t i = 0; i < authority.size(); ++i) {
        if (authority[i] == '[')
            insideBrackets = true;
        else if (authority[i] == ']')
            insideBrackets = false;
        else if (authority[i] == ':' && !insideBrackets) {
            colon = i;
            break;
        }
    }
    const std::string_view host = authority.substr(0, colon);
    if (colon != std::string_view::npos && host.empty())
        return false;
    if (special && host.empty())
        return false;
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        // An empty port passes, as in "host:".
        if (!std::all_of(port.begin(), port.end(), isAsciiDigit))
            return false;
        std::uint64_t value = 0;
        for (const char c : port) {
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
            // Checked after each digit, so a long run of digits cannot overflow the value, while
            // leading zeros do no harm.
            if (value > 65535)
                return false;
        }
    }
    return host.empty() || isValidHost(host, special);
}

bool isWindowsDriveLetter(std::string_view text) {
    return text.size() == 2 && isAsciiAlpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

// A backslash ends the authority for special schemes only; elsewhere it stays in the host, where
// isValidHost refuses it.
std::size_t authorityEnd(std::string_view rest, bool special) {
    for (std::size_t i = 0; i < rest.size(); ++i)
        if (rest[i] == '/' || rest[i] == '?' || rest[i] == '#' || (special && rest[i] == '\\'))
            return i;
    return rest.size();
}

bool isValidAfterScheme(const std::string& scheme, std::string_view rest) {
    const auto isSlash = [](char c) { return c == '/' || c == '\\'; };
    if (scheme == "file") {
        if (rest.size() < 2 || !isSlash(rest[0]) || !isSlash(rest[1]))
            return true; // a path
        rest.remove_prefix(2);
        const std::string_view host = rest.substr(0, authorityEnd(rest, true));
        if (isWindowsDriveLetter(host) || host.empty() || host == "localhost")
            return true;
        // A file URL has no port or user info: the whole text is taken as the host, and a ':' or
        // '@' in it makes it invalid.
        return isValidHost(host, true);
    }
    if (isSpecial(scheme)) {
        while (!rest.empty() && isSlash(rest.front()))
            rest.remove_prefix(1);
        return isValidAuthority(rest.substr(0, authorityEnd(rest, true)), true);
    }
    if (rest.size() >= 2 && rest[0] == '/' && rest[1] == '/') {
        rest.remove_prefix(2);
        return isValidAuthority(rest.substr(0, authorityEnd(rest, false)), false);
    }
    return true; // a path or an opaque path
}

// The fragment percent-encode set: C0 controls, space, ", <, >, ` and everything past ~.
std::string encodedFragment(std::string_view fragment) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : fragment) {
        // Works byte by byte, so a UTF-8 character becomes several escapes: é is C3 A9 and gives
        // %C3%A9. A '%' is copied as it is, which keeps escapes already in the text from being
        // encoded twice.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte > 0x7E || c == '"' || c == '<' || c == '>' || c == '`') {
            encoded.push_back('%');
            encoded.push_back(digits[byte >> 4]);
            encoded.push_back(digits[byte & 0xF]);
        } else {
            encoded.push_back(c);
        }
    }
    return encoded;
}

} // namespace

std::optional<AbsoluteUrl> parseAbsoluteUrl(std::string_view input) {
    const std::string text = cleaned(input);
    if (text.empty() || !isAsciiAlpha(text[0]))
        return std::nullopt;
    std::size_t colon = 1;
    while (colon < text.size() && (isAsciiAlpha(text[colon]) || isAsciiDigit(text[colon]) ||
                                   text[colon] == '+' || text[colon] == '-' || text[colon] == '.'))
        ++colon;
    if (colon >= text.size() || text[colon] != ':')
        return std::nullopt; // no scheme, and there is no base URL to be relative to
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i)
        scheme.push_back(lower(text[i]));
    const std::string_view rest = std::string_view(text).substr(colon + 1);
    if (!isValidAfterScheme(scheme, rest))
        return std::nullopt;
    AbsoluteUrl url;
    // The first '#' starts the fragment and later ones are part of it. A '#' with nothing after it
    // gives the same empty fragment as none at all.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos)
        url.fragment = encodedFragment(rest.substr(hash + 1));
    return url;
}

} // namespace tillora
