/*
 * Turns the text of a printer setting into a PrinterSetting, or into a problem that says why it
 * cannot be one. parsePrinterSetting() checks the address as a whole, then the parts its scheme
 * allows, and last has readOptions() fill in the options. The first problem found ends the parse,
 * and the half-filled setting is dropped. Problems are worded without a subject ("has no usable
 * port"), for a caller to put a name in front.
 */
#include "PrinterSetting.h"

#include <QUrl>
#include <QUrlQuery>

namespace tillora {
namespace {

PrinterSettingParse refused(const QString& problem) {
    return {std::nullopt, problem};
}

// Reads `columns` and `drawer_pin`; any other option is a mistake worth naming.
QString readOptions(const QUrl& url, PrinterSetting& setting) {
    // Options are applied in the order written, so a repeated one ends with its last value:
    // `columns=48&columns=42` gives 42.
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        // The value is tested along with the name, so toInt() sees only 48 or 42. A known name
        // with another value falls to the later branch: `columns=40` gives "has columns=40:
        // columns is 48 or 42".
        if (name == QLatin1String("columns") &&
            (value == QLatin1String("48") || value == QLatin1String("42")))
            setting.columns = value.toInt();
        else if (name == QLatin1String("drawer_pin") && value == QLatin1String("2"))
            setting.drawerPin = escpos::DrawerPin::Pin2;
        else if (name == QLatin1String("drawer_pin") && value == QLatin1String("5"))
            setting.drawerPin = escpos::DrawerPin::Pin5;
        else if (name == QLatin1String("columns") || name == QLatin1String("drawer_pin"))
            return QStringLiteral("has %1=%2: %1 is %3")
                .arg(name, value,
                     name == QLatin1String("columns") ? QStringLiteral("48 or 42")
                                                      : QStringLiteral("2 or 5"));
        else
            return QStringLiteral("has an unknown option \"%1\" (known: columns, drawer_pin)").arg(name);
    }
    return {};
}

} // namespace

QString PrinterSetting::where() const {
    return kind == Kind::EscPosTcp ? QStringLiteral("%1:%2").arg(host).arg(port) : path;
}

PrinterSettingParse parsePrinterSetting(const QString& text) {
    // Blank text is a valid setting, not a problem: the defaults, whose kind is System.
    if (text.trimmed().isEmpty())
        return {PrinterSetting{}, {}};
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString expected = QStringLiteral("escpos+tcp://HOST:PORT or escpos+file:///DEVICE");
    if (!url.isValid())
        return refused(QStringLiteral("is not a printer address: expected %1").arg(expected));
    if (!url.userInfo().isEmpty() || url.hasFragment())
        return refused(QStringLiteral("must not hold a user name, password or fragment"));
    PrinterSetting setting;
    if (url.scheme() == QLatin1String("escpos+tcp")) {
        setting.kind = PrinterSetting::Kind::EscPosTcp;
        setting.host = url.host();
        // 9100 stands in only when the address gives no port; an explicit 0 is kept and refused by
        // the range check.
        const int port = url.port(9100);
        if (setting.host.isEmpty())
            return refused(QStringLiteral("names no host: expected escpos+tcp://HOST:PORT"));
        if (port < 1 || port > 65535)
            return refused(QStringLiteral("has no usable port"));
        if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
            return refused(QStringLiteral("has a path; a network printer takes only HOST:PORT"));
        setting.port = static_cast<quint16>(port);
    } else if (url.scheme() == QLatin1String("escpos+file")) {
        setting.kind = PrinterSetting::Kind::EscPosFile;
        setting.path = url.path();
        if (!url.host().isEmpty() || !setting.path.startsWith(QLatin1Char('/')) || setting.path.size() < 2)
            return refused(QStringLiteral("must name a device file: expected escpos+file:///DEVICE"));
    } else {
        return refused(QStringLiteral("is not a printer address: expected %1").arg(expected));
    }
    if (const QString problem = readOptions(url, setting); !problem.isEmpty())
        return refused(problem);
    return {setting, {}};
}

} // namespace tillora
