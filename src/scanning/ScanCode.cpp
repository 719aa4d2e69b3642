/*
 * Turns scanned or typed text into a ScanCode. The text is trimmed and percent-decoded up to
 * twice, then read as an absolute URL whose fragment has the form product/label. Text without a
 * fragment is taken whole as the product id. Ids are stored with a leading '#', whether or not the
 * text had one.
 */
#include "ScanCode.h"

#include "AbsoluteUrl.h"

#include <QString>

namespace tillora {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Walks the bytes one character at a time: the lead byte gives the length, and the bytes after it
// must have the form 10xxxxxx. A stray continuation byte or a character cut off at the end fails.
bool validUtf8(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        if (length == 0 || i + length > bytes.size())
            return false;
        // Keeps the payload bits of the lead byte. For 0xC3 0x97 the length is 2, the mask 0x1F
        // leaves 3, and the next byte adds 0x17: (3 << 6) | 0x17 = 0xD7.
        unsigned codePoint = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next >> 6) != 0x2)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Smallest code point for each length, so overlong forms fail: 0xC0 0x80 decodes to 0,
        // below 0x80. Surrogates and values above 0x10FFFF fail too.
        const unsigned minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < minimum[length] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

std::string withoutOneHash(const std::string& text) {
    return text.rfind('#', 0) == 0 ? text.substr(1) : text;
}

} // namespace

std::optional<std::string> decodeUriComponent(const std::string& text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded.push_back(text[i]);
            continue;
        }
        // An escape cut short by the end of the text, such as "%4", yields -1 here and fails like
        // a non-hex digit.
        const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    // Escapes must spell whole UTF-8 characters; the text itself already was valid.
    if (!validUtf8(decoded))
        return std::nullopt;
    return decoded;
}

std::optional<ScanCode> extractCodeFromUrl(const std::string& input) {
    if (input.empty())
        return std::nullopt;
    std::string text = trimmed(input);
    // Text that does not decode is kept as it was, so a plain code with a lone '%' still works.
    // The second round handles links encoded twice: "%2523" becomes "%23", then "#".
    if (auto once = decodeUriComponent(text)) {
        text = *once;
        if (text.find('%') != std::string::npos)
            if (auto twice = decodeUriComponent(text))
                text = *twice;
    }
    ScanCode code;
    code.raw = text;
    const auto url = parseAbsoluteUrl(text);
    const std::string fragment = url ? url->fragment : "";
    if (!fragment.empty()) {
        const std::size_t slash = fragment.find('/');
        const std::string first = fragment.substr(0, slash);
        // For the fragment "a/b/c" this is "b"; anything after a second slash is dropped. Without
        // a second slash the count is huge and substr stops at the end.
        const std::string second =
            slash == std::string::npos
                ? ""
                : fragment.substr(slash + 1, fragment.find('/', slash + 1) - slash - 1);
        if (!first.empty())
            code.productUuid = "#" + withoutOneHash(first);
        if (!second.empty())
            code.labelUuid = "#" + withoutOneHash(second);
        return code;
    }
    code.productUuid = "#" + withoutOneHash(text);
    return code;
}

} // namespace tillora
