#pragma once

#include "EscPos.h"

#include <QString>

#include <optional>

namespace tillora {

// Which printer takes the receipts (the setting TILLORA_PRINTER): the system's printing (no
// value), an ESC/POS printer on the network (`escpos+tcp://HOST:PORT`, port 9100 when left out) or
// one behind a device file (`escpos+file:///dev/usb/lp0`). Options: `columns=48|42` and
// `drawer_pin=2|5`.
struct PrinterSetting {
    enum class Kind { System, EscPosTcp, EscPosFile };
    Kind kind = Kind::System;
    QString host;
    quint16 port = 9100;
    QString path;
    int columns = 48;
    escpos::DrawerPin drawerPin = escpos::DrawerPin::Pin2;

    [[nodiscard]] bool isEscPos() const { return kind != Kind::System; }
    // "HOST:PORT" or the device file, for messages.
    [[nodiscard]] QString where() const;
};

struct PrinterSettingParse {
    std::optional<PrinterSetting> setting;
    QString problem; // why the text is not a setting, when it is not
};

[[nodiscard]] PrinterSettingParse parsePrinterSetting(const QString& text);

} // namespace tillora
