#pragma once

#include "backoffice/SessionRecord.h"

#include <QString>
#include <QStringList>

namespace tillora {

// The top of every receipt and report: the shop's name and the lines under it.
struct ReceiptHeader {
    QString title;
    QStringList lines;
};

// Where the header comes from when a receipt or report is made: the records may change with an
// activation or the choice of a shop.
class ReceiptHeaderSource {
public:
    virtual ~ReceiptHeaderSource() = default;
    [[nodiscard]] virtual ReceiptHeader receiptHeader() const = 0;
};

// The shop's own header: the lines the shop wrote in its setting when there are any, else the
// business's name over the chosen shop's name, address and phone from the activation records,
// else `fallbackTitle` alone. Nothing is made up.
[[nodiscard]] ReceiptHeader receiptHeaderFor(const QStringList& settingLines, const SessionRecord& business,
                                             const SessionRecord& shop, const QString& fallbackTitle);

// The setting's lines, "|" between them; a problem when there are more than `MaxLines`, a line
// longer than `MaxLineLength` or a control character.
struct ReceiptHeaderSetting {
    QStringList lines;
    QString problem;
};
inline constexpr int MaxHeaderLines = 6;
inline constexpr int MaxHeaderLineLength = 48;
[[nodiscard]] ReceiptHeaderSetting parseReceiptHeaderSetting(const QString& value);

} // namespace tillora
