#pragma once

#include "Json.h"
#include "Sale.h"

#include <QByteArray>

#include <optional>
#include <string>
#include <string_view>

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
// Whether a queued sale's text may hold the given state; false means it certainly does not. The
// text is ours (queuedSaleText writes a state as its plain letters), so a sale without those
// letters anywhere need not be read whole to know: a start with a week of queued sales counted
// its refusals by reading every one.
[[nodiscard]] bool mayHoldState(std::string_view text, std::string_view state);

// What the back office's answer to a sale says.
struct SaleAnswer {
    bool isObject = false;
    bool alreadyProcessed = false; // "already_processed": true
    bool refused = false;          // "success": false
    std::string message;           // "message", when a non-empty text
};
[[nodiscard]] SaleAnswer readSaleAnswer(const QByteArray& body);

} // namespace tillora
