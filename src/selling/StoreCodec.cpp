#include "StoreCodec.h"

#include "backoffice/Json.h"
#include "backoffice/SaleCodec.h"
#include "backoffice/TextFormats.h"

#include <algorithm>

namespace tillora {
namespace {

// Checks the type before get, which throws on a mismatch; text such as "5" counts as missing and
// gives 0.
double numberOr0(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_number() ? it->get<double>() : 0.0;
}

QString textOf(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Keeps "no value" apart from 0, which numberOr0 can't do; a price or discount of 0 stays a real
// value.
std::optional<double> optionalNumber(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_number() ? std::optional(it->get<double>()) : std::nullopt;
}

// Writes an absent value as null. That is not a number, so optionalNumber reads it back as absent.
Json optionalNumberJson(const std::optional<double>& value) {
    return value ? numberJson(*value) : Json(nullptr);
}

} // namespace

std::optional<ShiftStats> shiftStatsFromText(std::string_view text) {
    const auto record = parseJson(text);
    // Only the outer shape can fail the read: an empty object still gives totals, all of them 0.
    if (!record || !record->is_object())
        return std::nullopt;
    ShiftStats stats;
    stats.salesCount = numberOr0(*record, "salesCount");
    stats.totalRevenue = numberOr0(*record, "totalRevenue");
    stats.itemsSold = numberOr0(*record, "itemsSold");
    stats.avgSale = numberOr0(*record, "avgSale");
    stats.cashTotal = numberOr0(*record, "cashTotal");
    stats.cardTotal = numberOr0(*record, "cardTotal");
    stats.digitalTotal = numberOr0(*record, "digitalTotal");
    stats.noSaleOpenings = numberOr0(*record, "noSaleOpenings");
    if (const auto it = record->find("startTime"); it != record->end() && it->is_string())
        stats.startTime = it->get<std::string>();
    return stats;
}

std::optional<std::vector<HeldSale>> heldSalesFromText(std::string_view text) {
    const auto record = parseJson(text);
    if (!record || !record->is_object())
        return std::nullopt;
    std::vector<HeldSale> held;
    // The sales come out in the order the object yields its members, and each member's name
    // becomes the sale's key.
    for (const auto& [key, value] : record->items())
        if (auto sale = saleFromJson(value))
            held.push_back(HeldSale{key, std::move(*sale)});
    return held;
}

std::string heldSalesText(const std::vector<HeldSale>& held) {
    // Starts as an object so that an empty list is still written as one; a default Json is null,
    // which heldSalesFromText refuses.
    Json record = Json::object();
    // Keys must be unique: for a repeated key the later sale replaces the earlier one.
    for (const HeldSale& entry : held)
        record[entry.key] = saleToJson(entry.sale);
    return dumpJson(record);
}

std::optional<EarlierQueue> earlierQueueFromText(std::string_view list, std::string_view answers) {
    const auto sales = parseJson(list);
    if (!sales || !sales->is_array())
        return std::nullopt;
    // The answers may be unreadable without stopping the move; the sales are then carried over
    // with empty answers.
    const auto answerRecord = parseJson(answers);
    EarlierQueue queue;
    for (const Json& entry : *sales) {
        // Decoded only to prove that the entry is a sale and to get its transaction id. The text
        // kept is dumped from the entry itself, so members the decoder doesn't know are carried
        // along.
        const auto queued = queuedSaleFromJson(entry);
        // A bad entry is passed over and flagged, so the caller can tell a full move from a
        // partial one.
        if (!queued) {
            queue.skippedEntries = true;
            continue;
        }
        EarlierQueuedSale earlier{queued->sale.transactionId, dumpJson(entry), {}};
        if (answerRecord && answerRecord->is_object())
            if (const auto it = answerRecord->find(earlier.key); it != answerRecord->end() && it->is_string())
                earlier.answer = it->get<std::string>();
        queue.sales.push_back(std::move(earlier));
    }
    return queue;
}

namespace {

Json receiptJson(const Receipt& receipt) {
    Json items = Json::array();
    for (const CartLine& line : receipt.items) {
        Json item{{"id", optionalNumberJson(line.product.id)},
                  {"name", line.product.name},
                  {"sale_price", optionalNumberJson(line.product.salePrice)},
                  {"quantity", line.quantity},
                  {"discount", optionalNumberJson(line.discount)}};
        if (line.scale) {
            item["scale_label"] = line.scale->label;
            item["weight_kg"] = optionalNumberJson(line.scale->weightKg);
            item["label_price"] = optionalNumberJson(line.scale->labelPrice);
        }
        items.push_back(std::move(item));
    }
    Json json{{"id", receipt.id.toStdString()},
              {"date", receipt.date.toStdString()},
              {"cashier", receipt.cashier.toStdString()},
              {"customer", receipt.customer.toStdString()},
              {"customer_phone", receipt.customerPhone.toStdString()},
              {"items", std::move(items)},
              {"subtotal", numberJson(receipt.totals.subtotal)},
              {"discount_total", numberJson(receipt.totals.discountTotal)},
              {"tax_total", numberJson(receipt.totals.taxTotal)},
              {"total", numberJson(receipt.totals.total)},
              {"payment_method", receipt.paymentMethod.toStdString()},
              {"cash_given", numberJson(receipt.cashGiven)},
              {"change", numberJson(receipt.change)}};
    if (!receipt.approvalCode.isEmpty())
        json["approval_code"] = receipt.approvalCode.toStdString();
    if (receipt.isRefund) {
        json["is_refund"] = true;
        json["refund_of_receipt"] = receipt.refundOfReceipt.toStdString();
        json["refund_of"] = receipt.refundOfTransaction.toStdString();
        json["reason"] = receipt.refundReason.toStdString();
        json["original_lines"] = receipt.originalLines;
    }
    return json;
}

// The receipt of a record that has been checked to hold a list of items.
Receipt receiptFrom(const Json& record) {
    Receipt receipt;
    receipt.id = textOf(record, "id");
    receipt.date = textOf(record, "date");
    receipt.cashier = textOf(record, "cashier");
    receipt.customer = textOf(record, "customer");
    receipt.customerPhone = textOf(record, "customer_phone");
    for (const Json& item : record["items"]) {
        if (!item.is_object())
            continue;
        CartLine line;
        line.product.id = optionalNumber(item, "id");
        line.product.name = textOf(item, "name").toStdString();
        line.product.salePrice = optionalNumber(item, "sale_price");
        line.quantity = static_cast<int>(std::clamp(numberOr0(item, "quantity"), 0.0, 1e9));
        line.discount = optionalNumber(item, "discount");
        if (item.contains("scale_label"))
            line.scale = ScaleSale{textOf(item, "scale_label").toStdString(),
                                   optionalNumber(item, "weight_kg"), optionalNumber(item, "label_price")};
        receipt.items.push_back(std::move(line));
    }
    receipt.totals.subtotal = numberOr0(record, "subtotal");
    receipt.totals.discountTotal = numberOr0(record, "discount_total");
    receipt.totals.taxTotal = numberOr0(record, "tax_total");
    receipt.totals.total = numberOr0(record, "total");
    receipt.paymentMethod = textOf(record, "payment_method");
    receipt.cashGiven = numberOr0(record, "cash_given");
    receipt.change = numberOr0(record, "change");
    receipt.approvalCode = textOf(record, "approval_code");
    receipt.transactionId = textOf(record, "transaction_id");
    const auto refund = record.find("is_refund");
    receipt.isRefund = refund != record.end() && refund->is_boolean() && refund->get<bool>();
    receipt.refundOfReceipt = textOf(record, "refund_of_receipt");
    receipt.refundOfTransaction = textOf(record, "refund_of");
    receipt.refundReason = textOf(record, "reason");
    if (const auto lines = record.find("original_lines"); lines != record.end() && lines->is_array())
        for (const Json& line : *lines)
            receipt.originalLines.push_back(line.is_number_integer() ? line.get<int>() : -1);
    return receipt;
}

// Asks contains before indexing, because operator[] on a changeable Json would insert a null
// "items".
std::optional<Json> receiptRecord(std::string_view text) {
    auto record = parseJson(text);
    if (!record || !record->is_object() || !record->contains("items") || !(*record)["items"].is_array())
        return std::nullopt;
    return record;
}

} // namespace

// Adds the confirmation details beside the receipt's members, in the same object. The id comes
// from the unshown sale and not from its receipt.
std::string unshownSaleText(const UnshownSale& unshown) {
    Json record = receiptJson(unshown.receipt);
    record["confirmed_at"] = unshown.confirmedAtMs;
    record["transaction_id"] = unshown.transactionId;
    record["counted"] = unshown.counted;
    return dumpJson(record);
}

std::optional<UnshownSale> unshownSaleFromText(std::string_view text) {
    const auto record = receiptRecord(text);
    if (!record)
        return std::nullopt;
    UnshownSale unshown;
    unshown.receipt = receiptFrom(*record);
    // Read through a double, which holds whole milliseconds exactly up to 2^53, far beyond
    // present-day times; a missing time gives 0.
    unshown.confirmedAtMs = static_cast<qint64>(numberOr0(*record, "confirmed_at"));
    unshown.transactionId = textOf(*record, "transaction_id").toStdString();
    // A record without this member reads as not yet counted.
    const auto counted = record->find("counted");
    unshown.counted = counted != record->end() && counted->is_boolean() && counted->get<bool>();
    return unshown;
}

// Uses the same "confirmed_at" and "transaction_id" names as an unshown sale, here with the
// receipt's own id, which receiptFrom puts back.
std::string journalEntryText(const JournalEntry& entry) {
    Json record = receiptJson(entry.receipt);
    record["confirmed_at"] = entry.atMs;
    record["transaction_id"] = entry.receipt.transactionId.toStdString();
    return dumpJson(record);
}

std::optional<JournalEntry> journalEntryFromText(std::string_view text) {
    const auto record = receiptRecord(text);
    if (!record)
        return std::nullopt;
    return JournalEntry{receiptFrom(*record), static_cast<qint64>(numberOr0(*record, "confirmed_at"))};
}

// Filled by position, so the order has to follow JournalRecord's members. The first two are both
// strings, and swapping them would still compile. Beside the searchable values goes the full text,
// from which journalEntryFromText can rebuild the entry.
JournalRecord journalRecordOf(const JournalEntry& entry) {
    return {entry.receipt.transactionId.toStdString(),
            entry.receipt.id.toStdString(),
            entry.atMs,
            cents(entry.receipt.totals.total),
            journalEntryText(entry),
            entry.receipt.refundOfTransaction.toStdString()};
}

} // namespace tillora
