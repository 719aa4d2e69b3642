#pragma once

#include "EscPos.h"
#include "ReceiptPrinter.h"

#include <QByteArray>
#include <QImage>

namespace tillora {

// A receipt laid out for an ESC/POS printer's character columns (48 on 80 mm in font A, or 42):
// values right-aligned, the total in bold and double height, a feed and a partial cut at the end.
// Text goes in code page 437; a line holding a character that code page lacks (the naira sign is in
// none of the common ones) is drawn by Qt and sent as a raster image of the same line.
[[nodiscard]] QByteArray escPosReceipt(const ReceiptDocument& receipt, int columns);

// One line as the receipt's raster lines draw it: 12 dots a column across `columns`, 24 dots high
// (48 for double height), black on white.
[[nodiscard]] QImage escPosLineImage(const QString& text, escpos::Align align, bool bold, bool doubleHeight,
                                     int columns);

} // namespace tillora
