// The units a catalogue fetch reads from a queued sale's text without decoding it must be, for any
// text, what the whole decoding gives. An input starting with an even byte is taken as the
// choices of a sale made of the members that matter (ids, quantities and lines of every type,
// nested look-alikes, members written twice); any other input is taken as the text itself.
#include "backoffice/SaleCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

class Choices {
public:
    Choices(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size) {}
    unsigned next(unsigned options) {
        if (m_at == m_size)
            return 0;
        return m_data[m_at++] % options;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

const char* const Keys[] = {"transaction_id", "products", "id",   "quantity",
                            "price",          "discount", "name", "labels"};
const char* const Scalars[] = {"null",
                               "true",
                               "0",
                               "7",
                               "-2",
                               "1.5",
                               "0.25",
                               "1e400",
                               "18446744073709551615",
                               "\"\"",
                               "\"7\"",
                               "\"cart-1\"",
                               "\"caf\\u00e9\""};

std::string value(Choices& choices, const std::string& key, int depth);

std::string object(Choices& choices, int depth) {
    std::string text = "{";
    const unsigned members = choices.next(6);
    for (unsigned i = 0; i < members; ++i) {
        const std::string key = Keys[choices.next(std::size(Keys))];
        text += (i ? ",\"" : "\"") + key + "\":" + value(choices, key, depth + 1);
    }
    return text + "}";
}

std::string array(Choices& choices, const std::string& key, int depth) {
    std::string text = "[";
    const unsigned elements = choices.next(5);
    for (unsigned i = 0; i < elements; ++i)
        text += (i ? "," : "") + value(choices, key == "products" ? "line" : "", depth + 1);
    return text + "]";
}

std::string value(Choices& choices, const std::string& key, int depth) {
    // The lists of lines and the lines are what is read: they come more often than chance would.
    if ((key == "products" && choices.next(4) != 0) || depth > 5)
        return depth > 5 ? Scalars[choices.next(std::size(Scalars))] : array(choices, key, depth);
    if (key == "line" && choices.next(4) != 0)
        return object(choices, depth);
    switch (choices.next(4)) {
    case 0:
        return object(choices, depth);
    case 1:
        return array(choices, key, depth);
    default:
        return Scalars[choices.next(std::size(Scalars))];
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::string made;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        Choices choices(data + 1, size - 1);
        made = object(choices, 0);
        text = made;
    }
    const auto queued = tillora::queuedSaleFromText(text);
    const auto whole = queued ? std::optional(tillora::unitsOf(queued->sale)) : std::nullopt;
    if (tillora::queuedSaleUnitsFromText(text) != whole) {
        std::fprintf(stderr, "the units read alone differ from the whole sale's: %.*s\n",
                     static_cast<int>(text.size()), text.data());
        std::abort();
    }
    return 0;
}
