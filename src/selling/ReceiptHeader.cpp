/*
 * Checks the text of the header setting and chooses what stands at the top of a receipt. Parsing
 * gives either usable lines or a problem with no lines, and an empty list makes receiptHeaderFor()
 * turn to the records, so a refused setting leads to the same header as a blank one.
 */
#include "ReceiptHeader.h"

namespace tillora {
namespace {

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8).trimmed();
}

} // namespace

ReceiptHeader receiptHeaderFor(const QStringList& settingLines, const SessionRecord& business,
                               const SessionRecord& shop, const QString& fallbackTitle) {
    // The setting replaces the records as a whole; no address or phone is added to it.
    if (!settingLines.isEmpty())
        return {settingLines.first(), settingLines.mid(1)};
    const QString businessName = text(business.name);
    const QString shopName = text(shop.name);
    ReceiptHeader header{!businessName.isEmpty() ? businessName
                         : !shopName.isEmpty()   ? shopName
                                                 : fallbackTitle,
                         {}};
    // Also drops the shop's name when it has become the title itself for want of a business name.
    if (!shopName.isEmpty() && shopName != header.title)
        header.lines.append(shopName);
    if (const QString address = text(shop.address); !address.isEmpty())
        header.lines.append(address);
    const QString phone = !text(shop.phone).isEmpty() ? text(shop.phone) : text(business.phone);
    if (!phone.isEmpty())
        header.lines.append(QStringLiteral("Tel: ") + phone);
    return header;
}

ReceiptHeaderSetting parseReceiptHeaderSetting(const QString& value) {
    ReceiptHeaderSetting setting;
    if (value.trimmed().isEmpty())
        return setting;
    // Empty parts are kept: "A||B" gives three lines with a blank one between, and it counts
    // towards the limit.
    for (const QString& part : value.split(QLatin1Char('|'))) {
        const QString line = part.trimmed();
        if (line.size() > MaxHeaderLineLength) {
            setting.problem =
                QStringLiteral("a line is longer than %1 characters: %2").arg(MaxHeaderLineLength).arg(line);
            return setting;
        }
        for (const QChar c : line)
            if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
                setting.problem = QStringLiteral("a line holds a control character");
                return setting;
            }
        setting.lines.append(line);
    }
    if (setting.lines.size() > MaxHeaderLines)
        setting.problem = QStringLiteral("it has %1 lines; a receipt header has at most %2")
                              .arg(setting.lines.size())
                              .arg(MaxHeaderLines);
    // A split gives at least one part, so there is a first line to test. When there are too many
    // lines as well, this message replaces that one.
    if (setting.lines.first().isEmpty())
        setting.problem = QStringLiteral("its first line, the shop's name, is empty");
    if (!setting.problem.isEmpty())
        setting.lines.clear();
    return setting;
}

} // namespace tillora
