#pragma once

#include "ReceiptPrinter.h"

#include <QByteArray>

#include <optional>

namespace tillora {

// A receipt as the till hands it to the printing helper over its standard input, and read back
// there; nothing for bytes that are not a whole receipt of this version.
[[nodiscard]] QByteArray receiptDocumentBytes(const ReceiptDocument& receipt);
[[nodiscard]] std::optional<ReceiptDocument> receiptDocumentFromBytes(const QByteArray& bytes);

} // namespace tillora
