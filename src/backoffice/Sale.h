#pragma once

#include "ScannedLabel.h"
#include "Verbatim.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tillora {

// One product line of a sale.
struct SaleLine {
    std::optional<double> productId;
    double quantity = 0;
    double price = 0;
    double discount = 0;
    std::string otherMembers; // compact JSON object of members not read here, or empty

    friend bool operator==(const SaleLine&, const SaleLine&) = default;
};

// One sale as the back office receives it. A member read back from the store with a type the
// terminal does not expect is kept as it was among the other members, so a sale written again is
// whole.
struct Sale {
    std::string transactionId;
    std::optional<Verbatim> userId; // only when a staff member was chosen
    Verbatim clientId{"null"};
    std::string paymentMethod;
    bool isRefund = false;
    std::vector<SaleLine> lines;
    std::vector<ScannedLabel> labels;
    double subtotal = 0;
    double discountTotal = 0;
    double total = 0;
    std::optional<std::string> customerName;
    std::optional<std::string> customerPhone;
    std::optional<std::string> customerEmail;
    std::string state = "fresh";
    std::string otherMembers;

    friend bool operator==(const Sale&, const Sale&) = default;
};

// A sale waiting in the queue: the sale with what the queue keeps of it. It is posted whole.
struct QueuedSale {
    Sale sale;
    std::int64_t createdAt = 0;
    double attempts = 0;
    std::optional<std::int64_t> lastAttemptAt;
    std::optional<int> errorStatus;

    friend bool operator==(const QueuedSale&, const QueuedSale&) = default;
};

} // namespace tillora
