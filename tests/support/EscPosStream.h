#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace tillora::testing {

// What a printer would make of an ESC/POS byte stream: its text lines with their styles, its raster
// images, its cuts, drawer kicks and status queries, and any byte it would not understand.
struct EscPosStream {
    struct Printed {
        QString text;  // a text line, decoded from code page 437
        QImage raster; // or a raster image
        bool bold = false;
        bool doubleHeight = false;
        int align = 0; // 0 left, 1 centre, 2 right
        [[nodiscard]] bool isRaster() const { return !raster.isNull(); }
    };
    QList<Printed> printed;
    int partialCuts = 0;
    int fullCuts = 0;
    QList<int> drawerPins; // 2 or 5, one per kick
    int paperQueries = 0;
    QByteArray notUnderstood;
    bool endsInTheMiddleOfACommand = false;

    [[nodiscard]] static EscPosStream parse(const QByteArray& bytes);
    [[nodiscard]] QStringList textLines() const;
};

} // namespace tillora::testing
