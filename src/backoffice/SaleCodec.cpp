#include "SaleCodec.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace tillora {
namespace {

// A number, or 0 when it is not a finite one.
Json amount(double value) {
    // JSON has no NaN or infinity, and 0 keeps the member a number, as the readers below need in
    // order to type it.
    return std::isfinite(value) ? numberJson(value) : Json(0);
}

Json textOrNull(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

// A whole number a time stamp can be: one past what 64 bits hold (a damaged 1e300, an unsigned
// past 2^63) is no time at all, and converting it would be undefined.
bool isWhole(const Json& value) {
    constexpr double Bound = 9223372036854775808.0; // 2^63
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <=
               static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (value.is_number_integer())
        return true;
    if (!value.is_number_float())
        return false;
    const double number = value.get<double>();
    return std::trunc(number) == number && number >= -Bound && number < Bound;
}

// Callers test isWhole first, since the cast would cut 1700.5 to 1700 without notice.
std::int64_t wholeOf(const Json& value) {
    return value.is_number_float() ? static_cast<std::int64_t>(value.get<double>())
                                   : value.get<std::int64_t>();
}

Json lineToJson(const SaleLine& line) {
    Json entry = Json::object();
    // A line without a product id is written with null, which lineFromJson accepts as no id, so
    // such a line can be read back.
    entry["id"] = line.productId ? numberJson(*line.productId) : Json(nullptr);
    entry["quantity"] = numberJson(line.quantity);
    entry["price"] = amount(line.price);
    entry["discount"] = amount(line.discount);
    putOtherMembers(entry, line.otherMembers);
    return entry;
}

// Gives nothing when a known member has an unexpected type, which makes listFrom give up the whole
// list. Unknown members do no harm and are kept with the line.
std::optional<SaleLine> lineFromJson(const Json& entry) {
    if (!entry.is_object())
        return std::nullopt;
    SaleLine line;
    Json rest = Json::object();
    for (const auto& [key, value] : entry.items()) {
        // The order of the tests matters: the typed ones come first, so the later test on names
        // alone is reached just by a known member of the wrong type, such as "price": "5".
        if (key == "id" && (value.is_number() || value.is_null()))
            line.productId = value.is_number() ? std::optional(value.get<double>()) : std::nullopt;
        else if (key == "quantity" && value.is_number())
            line.quantity = value.get<double>();
        else if (key == "price" && value.is_number())
            line.price = value.get<double>();
        else if (key == "discount" && value.is_number())
            line.discount = value.get<double>();
        else if (key == "id" || key == "quantity" || key == "price" || key == "discount")
            return std::nullopt;
        else
            rest[key] = value;
    }
    line.otherMembers = otherMembersText(rest);
    return line;
}

// labelFromJson writes its result with this function and compares it with the input, so a change
// to the members or their order here also changes which stored labels can be typed.
Json labelToJson(const ScannedLabel& label) {
    Json entry = Json::object();
    if (label.id)
        entry["id"] = valueOf(*label.id);
    entry["uuid"] = label.uuid;
    if (label.status)
        entry["status"] = valueOf(*label.status);
    entry["code"] = label.uuid;
    if (label.productId)
        entry["product_id"] = numberJson(*label.productId);
    entry["scanned_at"] = label.scannedAt;
    return entry;
}

// Only a label exactly as the terminal writes one is typed; anything else keeps its list verbatim.
std::optional<ScannedLabel> labelFromJson(const Json& entry) {
    if (!entry.is_object())
        return std::nullopt;
    ScannedLabel label;
    const auto uuid = entry.find("uuid");
    const auto code = entry.find("code");
    const auto scannedAt = entry.find("scanned_at");
    // `code` must equal `uuid` because ScannedLabel holds one text for both; a differing `code`
    // would be lost on writing.
    if (uuid == entry.end() || !uuid->is_string() || code == entry.end() || *code != *uuid ||
        scannedAt == entry.end() || !isWhole(*scannedAt))
        return std::nullopt;
    label.uuid = uuid->get<std::string>();
    label.scannedAt = wholeOf(*scannedAt);
    // A `product_id` that is not a number matches none of the typed branches and reaches the last
    // one, which rejects the label just as an unknown member does.
    for (const auto& [key, value] : entry.items()) {
        if (key == "id")
            label.id = verbatimOf(value);
        else if (key == "status")
            label.status = verbatimOf(value);
        else if (key == "product_id" && value.is_number())
            label.productId = value.get<double>();
        else if (key != "uuid" && key != "code" && key != "scanned_at")
            return std::nullopt;
    }
    if (labelToJson(label) != entry) // members in another order
        return std::nullopt;
    return label;
}

// All or nothing: one entry that `read` refuses discards the items read so far, so the caller can
// keep the original array instead of a shortened one. An empty array is a valid, empty list.
template <typename T, typename Read> std::optional<std::vector<T>> listFrom(const Json& value, Read read) {
    if (!value.is_array())
        return std::nullopt;
    std::vector<T> items;
    items.reserve(value.size());
    for (const auto& entry : value) {
        auto item = read(entry);
        if (!item)
            return std::nullopt;
        items.push_back(std::move(*item));
    }
    return items;
}

// Reads the members the sale knows from `record`; the rest, and known ones of an unexpected type,
// are left in `rest`.
Sale readSale(const Json& record, Json& rest, std::initializer_list<const char*> queueMembers) {
    Sale sale;
    for (const auto& member : record.items()) {
        // Named, not bound: lambdas below capture them.
        const std::string& key = member.key();
        const Json& value = member.value();
        // Each branch settles whether the member was typed; one that was not is copied to `rest`
        // at the end of the loop unless it belongs to the queue.
        bool taken = true;
        const auto number = [&](double& target) {
            taken = value.is_number();
            if (taken)
                target = value.get<double>();
        };
        const auto text = [&](std::string& target) {
            taken = value.is_string();
            if (taken)
                target = value.get<std::string>();
        };
        // Null counts as typed because saleToJson writes null for an absent text; otherwise each
        // customer field left blank would come back as a leftover.
        const auto textOrNothing = [&](std::optional<std::string>& target) {
            taken = value.is_string() || value.is_null();
            if (value.is_string())
                target = value.get<std::string>();
        };
        // An id of 42 gives the key "42", while the number 42 itself goes to `rest`.
        if (key == "transaction_id") {
            // Keys compare as text; an id of another type is also kept as it came.
            taken = value.is_string();
            sale.transactionId = taken ? value.get<std::string>() : dumpJson(value);
        } else if (key == "user_id")
            sale.userId = verbatimOf(value);
        else if (key == "client_id")
            sale.clientId = verbatimOf(value);
        else if (key == "payment_method")
            text(sale.paymentMethod);
        else if (key == "is_refund") {
            taken = value.is_boolean();
            if (taken)
                sale.isRefund = value.get<bool>();
        } else if (key == "products") {
            // If one line cannot be typed, `sale.lines` stays empty and the received array goes to
            // `rest` as a whole.
            auto lines = listFrom<SaleLine>(value, lineFromJson);
            taken = lines.has_value();
            if (taken)
                sale.lines = std::move(*lines);
        } else if (key == "labels") {
            auto labels = listFrom<ScannedLabel>(value, labelFromJson);
            taken = labels.has_value();
            if (taken)
                sale.labels = std::move(*labels);
        } else if (key == "subtotal")
            number(sale.subtotal);
        else if (key == "discount_total")
            number(sale.discountTotal);
        else if (key == "total")
            number(sale.total);
        else if (key == "customer_name")
            textOrNothing(sale.customerName);
        else if (key == "customer_phone")
            textOrNothing(sale.customerPhone);
        else if (key == "customer_email")
            textOrNothing(sale.customerEmail);
        else if (key == "state")
            text(sale.state);
        else
            taken = false;
        // The queue's names are dropped whatever their type, since queuedSaleToJson writes these
        // members from its own fields. saleFromJson passes no names, so there a `created_at` is
        // kept as a leftover.
        bool queueMember = false;
        for (const char* queueKey : queueMembers)
            queueMember = queueMember || key == queueKey;
        if (!taken && !queueMember)
            rest[key] = value;
    }
    return sale;
}

// Follows a queued sale's text for its transaction id and its lines' product ids and quantities
// only. Whatever it would have to read as the decoder does in full (an id that is not text, a
// member written twice) stops it, and the text is decoded whole instead.
class UnitsReader final : public nlohmann::json_sax<Json> {
public:
    ProductQuantities units;
    bool needsWholeRead = false;

    bool null() override { return scalar(Kind::Null, 0); }
    bool boolean(bool /*value*/) override { return scalar(Kind::Other, 0); }
    bool number_integer(number_integer_t value) override {
        return scalar(Kind::Number, static_cast<double>(value));
    }
    bool number_unsigned(number_unsigned_t value) override {
        return scalar(Kind::Number, static_cast<double>(value));
    }
    bool number_float(number_float_t value, const string_t& /*text*/) override {
        return scalar(Kind::Number, value);
    }
    bool string(string_t& value) override {
        if (m_depth == 1 && m_key == "transaction_id")
            return takeTransactionId(value);
        return scalar(Kind::Other, 0);
    }
    bool binary(binary_t& /*value*/) override { return scalar(Kind::Other, 0); }
    bool start_object(std::size_t /*elements*/) override {
        if (m_depth == 0)
            m_isObject = true;
        else if (inProductList())
            m_line = Line{};
        else
            (void)scalar(Kind::Other, 0);
        ++m_depth;
        return !needsWholeRead;
    }
    bool end_object() override {
        --m_depth;
        if (m_line && m_depth == 2) {
            if (m_line->productId)
                m_lines.emplace_back(*m_line->productId, m_line->quantity);
            m_line.reset();
        }
        return true;
    }
    bool start_array(std::size_t /*elements*/) override {
        if (m_depth == 1 && m_key == "products") {
            if (!takeOnce(m_productsSeen))
                return false;
            m_inProducts = true;
            m_lines.clear();
            m_linesValid = true;
        } else {
            (void)scalar(Kind::Other, 0);
        }
        ++m_depth;
        return !needsWholeRead;
    }
    bool end_array() override {
        --m_depth;
        if (m_depth == 1 && m_inProducts)
            m_inProducts = false;
        return true;
    }
    bool key(string_t& value) override {
        if (m_depth == 1)
            m_key = value;
        else if (m_line && m_depth == 3)
            return lineKey(value);
        return true;
    }
    bool parse_error(std::size_t /*position*/, const std::string& /*last*/,
                     const nlohmann::detail::exception& /*error*/) override {
        return false;
    }

    // Once the whole text is read: the units, or nothing for a text that is not an object.
    [[nodiscard]] std::optional<ProductQuantities> result() {
        if (!m_isObject)
            return std::nullopt;
        if (m_linesValid)
            units.productQuantities = std::move(m_lines);
        return std::move(units);
    }

private:
    enum class Kind { Null, Number, Other };
    struct Line {
        std::optional<double> productId;
        double quantity = SaleLine{}.quantity;
        std::string key;
        bool idSeen = false;
        bool quantitySeen = false;
        bool priceSeen = false;
        bool discountSeen = false;
    };

    [[nodiscard]] bool inProductList() const { return m_inProducts && m_depth == 2; }

    // A value that is not an object opening: at the top it names nothing read here; in the list
    // of lines it is a line that is not one, which leaves the sale without lines; in a line it is
    // the value of the member just named.
    bool scalar(Kind kind, double number) {
        if (m_depth == 1 && m_key == "transaction_id")
            return wholeRead();
        if (m_depth == 1 && m_key == "products") {
            m_linesValid = false;
            return takeOnce(m_productsSeen);
        }
        if (inProductList())
            m_linesValid = false;
        else if (m_line && m_depth == 3)
            lineValue(kind, number);
        return true;
    }

    bool lineKey(const std::string& name) {
        m_line->key = name;
        if (name == "id")
            return takeOnce(m_line->idSeen);
        if (name == "quantity")
            return takeOnce(m_line->quantitySeen);
        if (name == "price")
            return takeOnce(m_line->priceSeen);
        if (name == "discount")
            return takeOnce(m_line->discountSeen);
        return true;
    }

    void lineValue(Kind kind, double number) {
        const std::string& name = m_line->key;
        if (name == "id" && kind != Kind::Other)
            m_line->productId = kind == Kind::Number ? std::optional(number) : std::nullopt;
        else if (name == "quantity" && kind == Kind::Number)
            m_line->quantity = number;
        else if ((name == "price" || name == "discount") && kind == Kind::Number)
            return;
        else if (name == "id" || name == "quantity" || name == "price" || name == "discount")
            m_linesValid = false;
    }

    bool takeTransactionId(std::string& value) {
        if (m_transactionIdSeen)
            return wholeRead();
        m_transactionIdSeen = true;
        units.transactionId = std::move(value);
        return true;
    }

    bool takeOnce(bool& seen) {
        if (seen)
            return wholeRead();
        seen = true;
        return true;
    }

    bool wholeRead() {
        needsWholeRead = true;
        return false;
    }

    int m_depth = 0;
    bool m_isObject = false;
    std::string m_key;
    bool m_transactionIdSeen = false;
    bool m_productsSeen = false;
    bool m_inProducts = false;
    bool m_linesValid = false;
    std::vector<std::pair<double, double>> m_lines;
    std::optional<Line> m_line;
};

} // namespace

ProductQuantities unitsOf(const Sale& sale) {
    ProductQuantities units{sale.transactionId, {}};
    for (const SaleLine& line : sale.lines)
        if (line.productId)
            units.productQuantities.emplace_back(*line.productId, line.quantity);
    return units;
}

std::optional<ProductQuantities> queuedSaleUnitsFromText(std::string_view text) {
    UnitsReader reader;
    if (readJsonEvents(text, reader))
        return reader.result();
    if (!reader.needsWholeRead)
        return std::nullopt;
    const auto queued = queuedSaleFromText(text);
    return queued ? std::optional(unitsOf(queued->sale)) : std::nullopt;
}

Json saleToJson(const Sale& sale) {
    Json out = Json::object();
    out["transaction_id"] = sale.transactionId;
    // Without a chosen staff member `user_id` is left out, whereas `client_id` is written in any
    // case and defaults to null.
    if (sale.userId)
        out["user_id"] = valueOf(*sale.userId);
    out["client_id"] = valueOf(sale.clientId);
    out["payment_method"] = sale.paymentMethod;
    out["is_refund"] = sale.isRefund;
    Json products = Json::array();
    for (const SaleLine& line : sale.lines)
        products.push_back(lineToJson(line));
    out["products"] = std::move(products);
    Json labels = Json::array();
    for (const ScannedLabel& label : sale.labels)
        labels.push_back(labelToJson(label));
    out["labels"] = std::move(labels);
    out["subtotal"] = amount(sale.subtotal);
    out["discount_total"] = amount(sale.discountTotal);
    out["total"] = amount(sale.total);
    out["customer_name"] = textOrNull(sale.customerName);
    out["customer_phone"] = textOrNull(sale.customerPhone);
    out["customer_email"] = textOrNull(sale.customerEmail);
    out["state"] = sale.state;
    putOtherMembers(out, sale.otherMembers);
    return out;
}

Json queuedSaleToJson(const QueuedSale& queued) {
    // The leftovers are taken off a copy of the sale so that saleToJson does not add them yet: the
    // queue's members are to come before them. The explicit clear is needed because a moved-from
    // string has no guaranteed content.
    Sale sale = queued.sale;
    std::string otherMembers = std::move(sale.otherMembers);
    sale.otherMembers.clear();
    Json out = saleToJson(sale);
    out["created_at"] = queued.createdAt;
    out["attempts"] = numberJson(queued.attempts);
    // An attempt not yet made is written as null, but an unset error status is left out.
    out["last_attempt_at"] = queued.lastAttemptAt ? Json(*queued.lastAttemptAt) : Json(nullptr);
    if (queued.errorStatus)
        out["error_status"] = *queued.errorStatus;
    putOtherMembers(out, otherMembers);
    return out;
}

std::string saleText(const Sale& sale) {
    return dumpJson(saleToJson(sale));
}

std::string queuedSaleText(const QueuedSale& queued) {
    return dumpJson(queuedSaleToJson(queued));
}

// An empty object is accepted and gives a sale with the defaults, such as the state "fresh";
// members are not required.
std::optional<Sale> saleFromJson(const Json& record) {
    if (!record.is_object())
        return std::nullopt;
    Json rest = Json::object();
    Sale sale = readSale(record, rest, {});
    sale.otherMembers = otherMembersText(rest);
    return sale;
}

std::optional<QueuedSale> queuedSaleFromJson(const Json& record) {
    if (!record.is_object())
        return std::nullopt;
    QueuedSale queued;
    Json rest = Json::object();
    // These names must match the members queuedSaleToJson adds; one missing here would also be
    // kept among the sale's leftovers.
    queued.sale = readSale(record, rest, {"created_at", "attempts", "last_attempt_at", "error_status"});
    // The queue's own members are written again each time; one of another type reads as unset.
    if (const auto it = record.find("created_at"); it != record.end() && isWhole(*it))
        queued.createdAt = wholeOf(*it);
    if (const auto it = record.find("attempts"); it != record.end() && it->is_number())
        queued.attempts = it->get<double>();
    // The null written for no attempt fails isWhole, so the field stays unset as intended.
    if (const auto it = record.find("last_attempt_at"); it != record.end() && isWhole(*it))
        queued.lastAttemptAt = wholeOf(*it);
    // Stricter than the times above: 500 is read, but a float such as 500.0 leaves the status
    // unset.
    if (const auto it = record.find("error_status"); it != record.end() && it->is_number_integer())
        queued.errorStatus = it->get<int>();
    queued.sale.otherMembers = otherMembersText(rest);
    return queued;
}

std::optional<QueuedSale> queuedSaleFromText(std::string_view text) {
    const auto parsed = parseJson(text);
    return parsed ? queuedSaleFromJson(*parsed) : std::nullopt;
}

std::string stateAsWritten(std::string_view state) {
    return dumpJson(Json(std::string(state)));
}

// A body that is not a JSON object, such as an HTML page, gives the defaults with `isObject`
// false, so a caller can tell it from an object that holds none of these members.
SaleAnswer readSaleAnswer(const QByteArray& body) {
    SaleAnswer answer;
    // The view borrows the bytes of `body` with an explicit length, so no copy is made and no
    // terminator is needed.
    const auto parsed = parseJson(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (!parsed || !parsed->is_object())
        return answer;
    answer.isObject = true;
    const auto flag = parsed->find("already_processed");
    answer.alreadyProcessed = flag != parsed->end() && flag->is_boolean() && flag->get<bool>();
    const auto success = parsed->find("success");
    // Refusal needs an explicit boolean false: a missing `success`, or the text "false", does not
    // count as one.
    answer.refused = success != parsed->end() && success->is_boolean() && !success->get<bool>();
    const auto message = parsed->find("message");
    if (message != parsed->end() && message->is_string())
        answer.message = message->get<std::string>();
    return answer;
}

} // namespace tillora
