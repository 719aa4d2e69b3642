#pragma once

#include "Json.h"
#include "Sale.h"

#include <QByteArray>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tillora {

// A sale's body as the back office receives it; a queued sale is posted and stored as the same
// body with the queue's members added.
[[nodiscard]] Json saleToJson(const Sale& sale);
[[nodiscard]] Json queuedSaleToJson(const QueuedSale& queued);
[[nodiscard]] std::string saleText(const Sale& sale);
[[nodiscard]] std::string queuedSaleText(const QueuedSale& queued);

// Read back; nothing for a value that is not a JSON object.
[[nodiscard]] std::optional<Sale> saleFromJson(const Json& record);
[[nodiscard]] std::optional<QueuedSale> queuedSaleFromJson(const Json& record);
[[nodiscard]] std::optional<QueuedSale> queuedSaleFromText(std::string_view text);
// What a queued sale's lines hold, by product: its transaction id and each line's product id with
// its quantity, as queuedSaleFromText reads them (lines without a product left out), read
// without decoding the rest of the text. Nothing where queuedSaleFromText gives nothing.
struct ProductQuantities {
    std::string transactionId;
    std::vector<std::pair<double, double>> productQuantities;

    friend bool operator==(const ProductQuantities&, const ProductQuantities&) = default;
};
[[nodiscard]] std::optional<ProductQuantities> queuedSaleUnitsFromText(std::string_view text);
// The same, read from the decoded sale.
[[nodiscard]] ProductQuantities unitsOf(const Sale& sale);

// A state as a queued sale's text holds it (queuedSaleText writes it as a JSON string of its
// plain letters): a text without it anywhere is certainly not in that state, so a start with a
// week of queued sales need not read every one whole to count its refusals.
[[nodiscard]] std::string stateAsWritten(std::string_view state);

// What the back office's answer to a sale says.
struct SaleAnswer {
    bool isObject = false;
    bool alreadyProcessed = false; // "already_processed": true
    bool refused = false;          // "success": false
    std::string message;           // "message", when a non-empty text
};
[[nodiscard]] SaleAnswer readSaleAnswer(const QByteArray& body);

} // namespace tillora
