/*
 * Checks the bytes of a receipt and of the small printer commands by parsing them back, with no
 * printer involved. One sample document is built with either of two currency signs: with "$" each
 * line can be sent as text, and with the naira sign the lines that carry an amount turn into
 * images. The text test runs at both paper widths and looks at wrapping, alignment and emphasis,
 * and the image test looks at size and content. The parser also reports bytes it does not know,
 * which has to be ruled out before its counts mean anything.
 */
#include "platform/EscPos.h"
#include "platform/EscPosReceipt.h"
#include "support/EscPosStream.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using tillora::escPosReceipt;
using tillora::ReceiptDocument;
using tillora::testing::EscPosStream;

namespace {

// The currency goes into every amount, so it alone decides which lines are images. The second
// product's name has 54 characters, more than either 48 or 42 columns, and so has to be broken in
// both runs.
ReceiptDocument receipt(const QString& currency) {
    ReceiptDocument document;
    document.storeName = QStringLiteral("Corner Shop");
    document.addressLines = {QStringLiteral("1 Market Road")};
    document.details = {{QStringLiteral("Receipt"), QStringLiteral("TX-1"), false, false}};
    document.items = {{QStringLiteral("Orange Juice"), currency + QStringLiteral("25.00"),
                       QStringLiteral("2 x ") + currency + QStringLiteral("12.50")},
                      {QStringLiteral("A product whose name is far too long to share its line"),
                       currency + QStringLiteral("1,234.50"),
                       QStringLiteral("1 x ") + currency + QStringLiteral("1,234.50")}};
    document.totals = {{QStringLiteral("Subtotal"), currency + QStringLiteral("1,259.50"), false, false}};
    document.grandTotal = {QStringLiteral("TOTAL"), currency + QStringLiteral("1,259.50"), false, true};
    document.payment = {{QStringLiteral("Payment"), QStringLiteral("CASH"), false, false}};
    // A shop's own line longer than the paper is broken between words too.
    document.footerLines = {
        QStringLiteral("Goods sold in good condition are not returnable after seven days"),
        QStringLiteral("Thank you!")};
    return document;
}

// Gives the first match, or null when there is none; images are passed over because they hold no
// text. The pointer leads into the stream's own list, so the stream must outlive it.
const EscPosStream::Printed* lineStartingWith(const EscPosStream& stream, const QString& start) {
    for (const auto& item : stream.printed)
        if (!item.isRaster() && item.text.startsWith(start))
            return &item;
    return nullptr;
}

// A pixel counts as printed when its grey value is under 128; an image with no pixels is blank.
bool isBlank(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return false;
    return true;
}

} // namespace

TEST(EscPosReceipt, TextReceiptFitsTheColumnsWithTheTotalBoldAndTallAndEndsInOneCut) {
    for (const int columns : {48, 42}) {
        SCOPED_TRACE(columns);
        const EscPosStream stream = EscPosStream::parse(escPosReceipt(receipt(QStringLiteral("$")), columns));
        // An unknown byte or a cut-off command would shift what follows it, so the later checks
        // rely on both of these.
        EXPECT_TRUE(stream.notUnderstood.isEmpty());
        EXPECT_FALSE(stream.endsInTheMiddleOfACommand);
        for (const auto& item : stream.printed) {
            ASSERT_FALSE(item.isRaster()) << "every character is in code page 437";
            EXPECT_LE(item.text.size(), columns) << item.text.toStdString();
        }
        const auto* heading = lineStartingWith(stream, QStringLiteral("CORNER SHOP"));
        ASSERT_TRUE(heading);
        EXPECT_TRUE(heading->bold && heading->doubleHeight);
        EXPECT_EQ(heading->align, 1);

        const auto* total = lineStartingWith(stream, QStringLiteral("TOTAL"));
        ASSERT_TRUE(total);
        EXPECT_TRUE(total->bold && total->doubleHeight);
        // The total fills its line exactly. At 48 columns that is 5 letters, 34 spaces and the 9
        // characters of "$1,259.50"; at 42 columns 28 spaces remain. Double height makes the line
        // taller but takes no extra columns.
        EXPECT_EQ(total->text.size(), columns);
        EXPECT_TRUE(total->text.endsWith(QStringLiteral(" $1,259.50")));

        // A name too long for its line is broken between words, and its amount follows, right-aligned.
        const QStringList lines = stream.textLines();
        const auto nameStarts = lines.indexOf(QRegularExpression(QStringLiteral("A product whose name.*")));
        // The whole line has to equal the amount, so the detail line "1 x $1,234.50" is not
        // mistaken for it.
        const auto amount = lines.indexOf(QStringLiteral("$1,234.50"));
        ASSERT_GE(nameStarts, 0);
        // At least two lines must lie between the two positions, which shows that the name really
        // was broken.
        ASSERT_GT(amount, nameStarts + 1);
        // Joining the pieces with single spaces gives back the name only if no word was split and
        // none was lost.
        EXPECT_EQ(lines.mid(nameStarts, amount - nameStarts).join(QLatin1Char(' ')),
                  QStringLiteral("A product whose name is far too long to share its line"));
        // An index into the text lines fits the printed items only because this stream holds no
        // images. Alignment 2 is right and 1 is centred.
        EXPECT_EQ(stream.printed[amount].align, 2);
        EXPECT_EQ(lines.last(), QStringLiteral("Thank you!"));
        EXPECT_EQ(stream.partialCuts, 1);
        EXPECT_EQ(stream.fullCuts, 0);
        EXPECT_TRUE(stream.drawerPins.isEmpty()) << "printing alone never opens the drawer";
    }
}

TEST(EscPosReceipt, LinesWithTheNairaSignArePrintedAsImagesOfTheLine) {
    const EscPosStream stream = EscPosStream::parse(escPosReceipt(receipt(QStringLiteral("₦")), 48));
    EXPECT_TRUE(stream.notUnderstood.isEmpty());
    int rasters = 0;
    for (const auto& item : stream.printed) {
        if (!item.isRaster()) {
            EXPECT_FALSE(item.text.contains(QStringLiteral("₦")));
            continue;
        }
        ++rasters;
        // The image spans the full paper: 48 columns of 12 dots are 576 dots. Its height is 24
        // dots for an ordinary line and 48 for one of double height.
        EXPECT_EQ(item.raster.width(), 48 * 12);
        EXPECT_TRUE(item.raster.height() == 24 || item.raster.height() == 48) << item.raster.height();
        EXPECT_FALSE(isBlank(item.raster));
    }
    // Two items (amount and detail each, the long name's amount on its own line), subtotal, total.
    EXPECT_EQ(rasters, 6);
    // Only lines with the sign become images; the heading stays text in the same receipt.
    EXPECT_TRUE(lineStartingWith(stream, QStringLiteral("CORNER SHOP")));
    EXPECT_EQ(stream.partialCuts, 1);
}

TEST(EscPos, DrawerPulseAndPaperStatus) {
    const EscPosStream pin2 =
        EscPosStream::parse(tillora::escpos::kickDrawer(tillora::escpos::DrawerPin::Pin2));
    const EscPosStream pin5 =
        EscPosStream::parse(tillora::escpos::kickDrawer(tillora::escpos::DrawerPin::Pin5));
    EXPECT_EQ(pin2.drawerPins, QList<int>{2});
    EXPECT_EQ(pin5.drawerPins, QList<int>{5});
    EXPECT_EQ(EscPosStream::parse(tillora::escpos::paperStatusQuery()).paperQueries, 1);
    // The bits in 0x60 alone decide. 0x12 and 0x1E have neither of them set, while 0x72 and 0x7E
    // have both, whatever the bits in 0x0C say.
    EXPECT_FALSE(tillora::escpos::reportsPaperOut(0x12));
    EXPECT_TRUE(tillora::escpos::reportsPaperOut(0x12 | 0x60));
    EXPECT_TRUE(tillora::escpos::reportsPaperOut(0x12 | 0x0C | 0x60));
    EXPECT_FALSE(tillora::escpos::reportsPaperOut(0x12 | 0x0C)) << "near its end the roll still prints";
}
