/*
 * Packs products into two buffers: m_entries holds one fixed-size Entry of numbers per product,
 * and m_texts holds the texts of all products end to end, each behind its length. append() writes
 * a product's texts in the order of the Text enum, and text(), row() and holdsItsTexts() walk them
 * in that same order, so the order is part of the format. The bits in Entry::present tell an
 * absent value from a zero or an empty text. image() and fromImage() copy both buffers whole, and
 * fromImage() checks each entry before handing the table out, because the later reads check no
 * bounds.
 */
#include "ProductTable.h"

#include "backoffice/ProductCodec.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace tillora {
namespace {

// The view borrows the string inside the optional, so that optional must outlive it.
std::optional<std::string_view> viewOf(const std::optional<std::string>& text) {
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

std::optional<std::string> ownedOf(std::optional<std::string_view> text) {
    return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}

// Reads one length (7 bits a byte, low first) and moves past it.
std::size_t readLength(const char*& at) {
    std::size_t length = 0;
    // The high bit of a byte says that another follows. The bytes 0xAC 0x02 give 44 + (2 << 7) =
    // 300. There is no bound here: the loop trusts that a whole length was written at this place.
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
            return length;
    }
}

// A length that must end before `end`; nothing when it runs past it or is too long to be one.
std::optional<std::size_t> readLengthWithin(const char*& at, const char* end) {
    std::size_t length = 0;
    // Shifts run 0, 7, 14, 21 and 28, so at most five bytes are read. A fifth byte that still
    // announces another, or reaching the end first, gives nothing.
    for (int shift = 0; shift < 35 && at < end; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
            return length;
    }
    return std::nullopt;
}

// What an image begins with: what it is, and the layout of the build that wrote it (byte order,
// entry size), so that a store carried to another machine reads as nothing rather than nonsense.
struct ImageHeader {
    char magic[8] = {'T', 'I', 'L', 'L', 'P', 'T', 'B', '1'};
    std::uint32_t byteOrder = 0x01020304;
    std::uint32_t entryBytes = 0;
    std::uint64_t products = 0;
    std::uint64_t textBytes = 0;
};
// The header is copied as raw bytes, and 8 + 4 + 4 + 8 + 8 = 32 shows that no padding goes with
// it.
static_assert(std::is_trivially_copyable_v<ImageHeader> && sizeof(ImageHeader) == 32);

// Holds only while Other is the last enumerator; a text added after it would be missed by the
// check in holdsItsTexts.
constexpr int TextsPerProduct = static_cast<int>(ProductTable::Text::Other) + 1;

} // namespace

std::string ProductTable::image() const {
    // Seven members of 8 bytes make 56. Padding would put indeterminate bytes into the image.
    static_assert(std::is_trivially_copyable_v<Entry> && sizeof(Entry) == 56, "an entry has no padding");
    ImageHeader header;
    header.entryBytes = sizeof(Entry);
    header.products = m_entries.size();
    header.textBytes = m_texts.size();
    // Header, entries, texts, with nothing between them: two products with 40 bytes of text take
    // 32 + 112 + 40 = 184 bytes.
    std::string bytes(sizeof header + m_entries.size() * sizeof(Entry) + m_texts.size(), '\0');
    char* at = bytes.data();
    std::memcpy(at, &header, sizeof header);
    at += sizeof header;
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!m_entries.empty())
        std::memcpy(at, m_entries.data(), m_entries.size() * sizeof(Entry));
    at += m_entries.size() * sizeof(Entry);
    if (!m_texts.empty())
        std::memcpy(at, m_texts.data(), m_texts.size());
    return bytes;
}

std::optional<ProductTable> ProductTable::fromImage(std::string_view image) {
    ImageHeader header;
    const ImageHeader expected;
    if (image.size() < sizeof header)
        return std::nullopt;
    // Copied out rather than read through a cast, since the image's bytes need not be aligned for
    // an ImageHeader.
    std::memcpy(&header, image.data(), sizeof header);
    if (std::memcmp(header.magic, expected.magic, sizeof header.magic) != 0 ||
        header.byteOrder != expected.byteOrder || header.entryBytes != sizeof(Entry))
        return std::nullopt;
    // Dividing the rest, instead of multiplying the claimed count, keeps a huge count from
    // overflowing. With 152 bytes left, at most 152 / 56 = 2 products fit, and two of them require
    // exactly 40 bytes of text.
    const std::size_t rest = image.size() - sizeof header;
    // Sizes are checked against what is there before anything is allocated from them.
    if (header.products > rest / sizeof(Entry) || header.textBytes != rest - header.products * sizeof(Entry))
        return std::nullopt;
    ProductTable table;
    table.m_entries.resize(header.products);
    if (header.products != 0)
        std::memcpy(table.m_entries.data(), image.data() + sizeof header, header.products * sizeof(Entry));
    table.m_texts.assign(image.substr(sizeof header + header.products * sizeof(Entry)));
    // The loop below checks nothing when there are no entries, so texts that belong to no product
    // are turned down here.
    if (table.m_entries.empty() && !table.m_texts.empty())
        return std::nullopt;
    // A product's texts end where the next one's begin, and the last one's at the end of the
    // buffer. As the first must begin at 0, the entries together account for every byte of text.
    for (std::size_t i = 0; i < table.m_entries.size(); ++i) {
        const std::size_t end =
            i + 1 < table.m_entries.size() ? table.m_entries[i + 1].texts : table.m_texts.size();
        if (!table.holdsItsTexts(i, end))
            return std::nullopt;
    }
    return table;
}

// Whether the entry at `index` is one this table could have written: known members only, numbers
// that are numbers, and its texts exactly filling the bytes up to `end`. Every read of the table
// then stays inside its buffer.
bool ProductTable::holdsItsTexts(std::size_t index, std::size_t end) const {
    const Entry& entry = m_entries[index];
    // These offsets are compared before pointers are made from them below.
    if ((index == 0 && entry.texts != 0) || entry.texts > end || end > m_texts.size())
        return false;
    if ((entry.present & ~std::uint64_t{AllPresent}) != 0)
        return false;
    for (const double number : {entry.id, entry.salePrice, entry.availableStock, entry.sold, entry.discount})
        if (!std::isfinite(number))
            return false;
    const char* at = m_texts.data() + entry.texts;
    const char* const stop = m_texts.data() + end;
    for (int field = 0; field < TextsPerProduct; ++field) {
        // The length is compared with the bytes that remain, so `at` is never moved beyond `stop`.
        const auto length = readLengthWithin(at, stop);
        if (!length || *length > static_cast<std::size_t>(stop - at))
            return false;
        at += *length;
    }
    // Bytes left over after the last text fail too, not just texts that run out.
    return at == stop;
}

// The bit for an optional text, or 0 for one that each product has; has() takes 0 to mean present.
std::uint64_t ProductTable::presenceOf(Text field) {
    switch (field) {
    case Text::SubTitle:
        return HasSubTitle;
    case Text::Description:
        return HasDescription;
    case Text::Category:
        return HasCategory;
    case Text::Barcode:
        return HasBarcode;
    case Text::Image:
        return HasImage;
    case Text::Emoji:
        return HasEmoji;
    case Text::Labels:
        return HasLabels;
    case Text::SaleUnits:
        return HasSaleUnits;
    case Text::Uuid:
    case Text::Name:
    case Text::Other:
        break;
    }
    return 0;
}

bool ProductTable::has(const Entry& entry, Text field) const {
    const std::uint64_t bit = presenceOf(field);
    return bit == 0 || (entry.present & bit) != 0;
}

ProductTable ProductTable::of(const std::vector<Product>& products) {
    ProductTable table;
    // The size of the texts is not known yet, so only the entries are reserved and m_texts grows
    // as it fills.
    table.reserve(products.size(), 0);
    for (const Product& product : products)
        table.append(product);
    table.shrinkToFit();
    return table;
}

void ProductTable::shrinkToFit() {
    // A copy of the whole table: only worth it for real slack.
    if (m_entries.capacity() > m_entries.size() + m_entries.size() / 8)
        m_entries.shrink_to_fit();
    if (m_texts.capacity() > m_texts.size() + m_texts.size() / 8)
        m_texts.shrink_to_fit();
}

void ProductTable::reserve(std::size_t products, std::size_t textBytes) {
    m_entries.reserve(products);
    m_texts.reserve(textBytes);
}

void ProductTable::appendText(std::string_view text) {
    std::size_t length = text.size();
    // The body runs at least once, so an empty text still writes a single zero byte as its length.
    do {
        auto byte = static_cast<unsigned char>(length & 0x7F);
        length >>= 7;
        if (length != 0)
            byte |= 0x80;
        m_texts.push_back(static_cast<char>(byte));
    } while (length != 0);
    m_texts.append(text);
}

// An absent text is stored as an empty one with its bit left clear. It must take its place, or the
// texts after it would be read as the wrong fields.
void ProductTable::appendText(std::optional<std::string_view> text, Entry& entry, Text field) {
    if (text)
        entry.present |= presenceOf(field);
    appendText(text.value_or(std::string_view()));
}

// The row's texts must not be views into this same table, since m_texts may move while it grows.
void ProductTable::append(const CatalogueRowView& row) {
    Entry entry;
    // Taken before any text is added, as this is where the product's first length will go.
    entry.texts = m_texts.size();
    // An absent number keeps the entry's 0, and its clear bit is what marks it as absent.
    const auto number = [&entry](std::optional<double> value, double& target, Present bit) {
        if (value) {
            target = *value;
            entry.present |= bit;
        }
    };
    number(row.id, entry.id, HasId);
    number(row.salePrice, entry.salePrice, HasSalePrice);
    number(row.sold, entry.sold, HasSold);
    number(row.discount, entry.discount, HasDiscount);
    entry.availableStock = row.availableStock;
    // These calls follow the order of the Text enum; text() finds a field by counting how many
    // come before it.
    appendText(row.uuid);
    appendText(row.name);
    appendText(row.subTitle, entry, Text::SubTitle);
    appendText(row.description, entry, Text::Description);
    appendText(row.category, entry, Text::Category);
    appendText(row.barcode, entry, Text::Barcode);
    appendText(row.image, entry, Text::Image);
    appendText(row.emoji, entry, Text::Emoji);
    appendText(row.labels, entry, Text::Labels);
    appendText(row.saleUnits, entry, Text::SaleUnits);
    appendText(row.otherMembers);
    m_entries.push_back(entry);
}

void ProductTable::append(const Product& product) {
    // Kept in named locals because the row below only borrows their characters until append
    // returns.
    const std::optional<std::string> labels =
        product.labels ? std::optional<std::string>(labelsText(*product.labels)) : std::nullopt;
    const std::optional<std::string> saleUnits =
        product.saleUnits ? std::optional<std::string>(saleUnitsText(*product.saleUnits)) : std::nullopt;
    append(CatalogueRowView{product.id, product.uuid, product.name, viewOf(product.subTitle),
                            viewOf(product.description), viewOf(product.category), product.salePrice,
                            viewOf(product.barcode), product.availableStock, product.sold, viewOf(labels),
                            viewOf(product.image), viewOf(product.emoji), viewOf(saleUnits), product.discount,
                            product.otherMembers});
}

std::string_view ProductTable::text(std::size_t index, Text field) const {
    const char* at = m_texts.data() + m_entries[index].texts;
    // Steps over one text for each enumerator before `field`: none for Uuid, five for Barcode.
    // readLength first moves `at` past the length, and the sum then skips the characters. The view
    // returned lasts only until m_texts changes or the table goes.
    for (auto skipped = static_cast<int>(field); skipped > 0; --skipped)
        at += readLength(at);
    const std::size_t length = readLength(at);
    return {at, length};
}

std::optional<std::string_view> ProductTable::optionalText(std::size_t index, Text field) const {
    if (!has(m_entries[index], field))
        return std::nullopt;
    return text(index, field);
}

std::optional<double> ProductTable::number(std::size_t index, double Entry::*value, Present bit) const {
    const Entry& entry = m_entries[index];
    return (entry.present & bit) != 0 ? std::optional<double>(entry.*value) : std::nullopt;
}

std::optional<double> ProductTable::id(std::size_t index) const {
    return number(index, &Entry::id, HasId);
}

std::optional<double> ProductTable::salePrice(std::size_t index) const {
    return number(index, &Entry::salePrice, HasSalePrice);
}

std::optional<double> ProductTable::sold(std::size_t index) const {
    return number(index, &Entry::sold, HasSold);
}

std::optional<double> ProductTable::discount(std::size_t index) const {
    return number(index, &Entry::discount, HasDiscount);
}

// Clearing the count also puts its number back to 0, as in an entry appended without one.
void ProductTable::setSold(std::size_t index, std::optional<double> sold) {
    Entry& entry = m_entries[index];
    entry.sold = sold.value_or(0);
    entry.present = sold ? entry.present | HasSold : entry.present & ~std::uint64_t{HasSold};
}

// Absent labels and an empty list look the same here; operator[] keeps them apart.
std::vector<ProductLabel> ProductTable::labels(std::size_t index) const {
    const auto text = optionalText(index, Text::Labels);
    return text ? labelsFromText(*text) : std::vector<ProductLabel>{};
}

CatalogueRowView ProductTable::row(std::size_t index) const {
    const Entry& entry = m_entries[index];
    // One pass over the product's texts, in the order they were put.
    const char* at = m_texts.data() + entry.texts;
    // Each call moves on by one text, so the calls below must keep the order of the Text enum. The
    // numbers come from the entry and may stand anywhere among them.
    const auto next = [&at] {
        const std::size_t length = readLength(at);
        const std::string_view text(at, length);
        at += length;
        return text;
    };
    const auto nextOptional = [this, &entry, &next](Text field) {
        // Read even when the field is absent, to step over its empty place.
        const std::string_view text = next();
        return has(entry, field) ? std::optional<std::string_view>(text) : std::nullopt;
    };
    CatalogueRowView row;
    row.id = id(index);
    row.uuid = next();
    row.name = next();
    row.subTitle = nextOptional(Text::SubTitle);
    row.description = nextOptional(Text::Description);
    row.category = nextOptional(Text::Category);
    row.salePrice = salePrice(index);
    row.barcode = nextOptional(Text::Barcode);
    row.availableStock = entry.availableStock;
    row.sold = sold(index);
    row.image = nextOptional(Text::Image);
    row.emoji = nextOptional(Text::Emoji);
    row.labels = nextOptional(Text::Labels);
    row.saleUnits = nextOptional(Text::SaleUnits);
    row.discount = discount(index);
    row.otherMembers = next();
    return row;
}

Product ProductTable::operator[](std::size_t index) const {
    // The row only lends its texts; the copies below let the Product outlive the table.
    const CatalogueRowView stored = row(index);
    Product product;
    product.id = stored.id;
    product.uuid = std::string(stored.uuid);
    product.name = std::string(stored.name);
    product.subTitle = ownedOf(stored.subTitle);
    product.description = ownedOf(stored.description);
    product.category = ownedOf(stored.category);
    product.salePrice = stored.salePrice;
    product.barcode = ownedOf(stored.barcode);
    product.availableStock = stored.availableStock;
    product.sold = stored.sold;
    if (stored.labels)
        product.labels = labelsFromText(*stored.labels);
    product.image = ownedOf(stored.image);
    product.emoji = ownedOf(stored.emoji);
    if (stored.saleUnits)
        product.saleUnits = saleUnitsFromText(*stored.saleUnits);
    product.discount = stored.discount;
    product.otherMembers = std::string(stored.otherMembers);
    return product;
}

} // namespace tillora
