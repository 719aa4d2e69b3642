// Writes what an ESC/POS printer would make of a sample cash receipt: `escpos-receipt.txt`, the
// byte stream decoded line by line, and `escpos-receipt.png`, the roll as it would print (text
// lines drawn as the receipt draws its raster lines, raster lines exactly as sent).
//
//     tillora-escpos-preview OUTDIR [COLUMNS]
#include "app/PosApp.h"
#include "platform/EscPosReceipt.h"
#include "selling/Receipt.h"
#include "support/EscPosStream.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

using namespace tillora;
using tillora::testing::EscPosStream;

namespace {

// White dots above the first line and below the last, so the height of the roll counts them twice.
constexpr int MarginDots = 24;

CartLine line(const char* name, double price, double quantity) {
    CartLine cartLine;
    cartLine.product.name = name;
    cartLine.product.salePrice = price;
    cartLine.quantity = quantity;
    return cartLine;
}

// A cash sale with fixed values, so that two runs can be compared. The oil's name has 51
// characters, more than the widest roll's 48 columns, which puts a name too long for one line into
// the sample.
Receipt sampleSale() {
    Receipt receipt;
    receipt.id = QStringLiteral("REC-482913");
    receipt.date = QStringLiteral("17/12/2026 10:42");
    receipt.cashier = QStringLiteral("Ada Obi");
    receipt.customer = QStringLiteral("Walk-in Customer");
    receipt.customerPhone = QStringLiteral("-");
    receipt.items = {line("Bread Loaf", 12.5, 2), line("Orange Juice 1L", 8.75, 1),
                     line("Extra Virgin Olive Oil, cold pressed, 750 ml bottle", 1234.5, 1)};
    // Repeats the prices and quantities of the items above, so the two change together: 25 + 8.75
    // + 1234.5 = 1268.25, which leaves 31.75 as change from 1300.
    const double subtotal = 12.5 * 2 + 8.75 + 1234.5;
    receipt.totals = {subtotal, 0, 0, subtotal};
    receipt.paymentMethod = QStringLiteral("CASH");
    receipt.cashGiven = 1300;
    receipt.change = 1300 - subtotal;
    return receipt;
}

// One line of the listing. A bold, centred TOTAL gives "[B centre] |TOTAL|" and a plain
// left-aligned one "|TOTAL|"; the bars make leading and trailing spaces visible.
QString describe(const EscPosStream::Printed& item) {
    if (item.isRaster())
        return QStringLiteral("[raster %1x%2 dots]").arg(item.raster.width()).arg(item.raster.height());
    QString style;
    if (item.bold)
        style += QLatin1Char('B');
    if (item.doubleHeight)
        style += QLatin1Char('H');
    const QString align = item.align == 1   ? QStringLiteral("centre")
                          : item.align == 2 ? QStringLiteral("right")
                                            : QString();
    // Joining leaves a stray space when one part is empty ("BH" and "" give "BH "), hence the
    // trimming; with both empty nothing remains and the brackets are left out.
    QString tags = QStringList{style, align}.join(QLatin1Char(' ')).trimmed();
    return (tags.isEmpty() ? QString() : QLatin1Char('[') + tags + QStringLiteral("] ")) + QLatin1Char('|') +
           item.text + QLatin1Char('|');
}

// Makes an image of each printed item first, because the height of the whole roll must be known
// before the canvas can be created, then draws them one below the other.
QImage roll(const EscPosStream& stream, int columns) {
    QList<QImage> lines;
    int height = 2 * MarginDots;
    for (const auto& item : stream.printed) {
        // The cast takes the stream's alignment number as the enum's value, so both must number
        // the alignments alike. The columns have to be those the receipt was laid out with.
        lines.append(item.isRaster() ? item.raster
                                     : escPosLineImage(item.text, static_cast<escpos::Align>(item.align),
                                                       item.bold, item.doubleHeight, columns));
        height += lines.last().height();
    }
    // The first line sets the width. With nothing printed the image is still 1 by 48 dots, not a
    // null image that could not be painted on.
    QImage image(lines.isEmpty() ? 1 : lines.first().width(), height, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    int y = MarginDots;
    for (const QImage& line : lines) {
        painter.drawImage(0, y, line);
        y += line.height();
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before the application object, which picks its platform plugin when constructed.
    // A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // Checked after the application is constructed, since Qt takes its own options out of argc and
    // argv.
    if (argc < 2) {
        std::fputs("usage: tillora-escpos-preview OUTDIR [COLUMNS]\n", stderr);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Text that is not a number becomes 0 and is turned down by the check below.
    const int columns = argc > 2 ? QByteArray(argv[2]).toInt() : 48;
    if (!QDir().mkpath(out.path()) || (columns != 48 && columns != 42)) {
        std::fputs("tillora-escpos-preview: the folder cannot be made, or COLUMNS is not 48 or 42\n", stderr);
        return 2;
    }
    const QByteArray bytes = escPosReceipt(
        sampleSale().document(ReceiptHeader{PosApp::StoreName, {QStringLiteral("12 Admiralty Way, Lekki")}},
                              PosApp::Currency, PosApp::taxPercentText()),
        columns);
    // Both outputs are made from the parsed bytes, not from the Receipt, so they show what was
    // really encoded.
    const EscPosStream stream = EscPosStream::parse(bytes);

    QFile text(out.filePath(QStringLiteral("escpos-receipt.txt")));
    if (!text.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream listing(&text);
    listing << "# " << bytes.size() << " bytes, " << columns << " columns; B bold, H double height\n";
    for (const auto& item : stream.printed)
        listing << describe(item) << '\n';
    listing << "[partial cuts: " << stream.partialCuts << ", drawer kicks: " << stream.drawerPins.size()
            << ", bytes not understood: " << stream.notUnderstood.size() << "]\n";
    listing.flush();
    return roll(stream, columns).save(out.filePath(QStringLiteral("escpos-receipt.png"))) ? 0 : 1;
}
