/*
 * Lays a receipt out as styled text lines and turns them into printer bytes. layOut builds the
 * lines in reading order, wrappedLines fits them to the paper's columns, and send encodes each as
 * code page text or, when that fails, as a picture from escPosLineImage. A text line carries its
 * own style commands, so it does not depend on the line before it.
 */
#include "EscPosReceipt.h"

#include "EscPos.h"

#include <QFont>
#include <QPainter>

#include <unicode/ucnv.h>

#include <memory>
#include <optional>

namespace tillora {
namespace {

// Font A: 12 dots a column, 24 dots a line.
constexpr int DotsPerColumn = 12;
constexpr int DotsPerLine = 24;
// Four lines of 24 dots.
constexpr unsigned char CutFeedDots = 96;

struct Line {
    QString text;
    escpos::Align align = escpos::Align::Left;
    bool bold = false;
    bool doubleHeight = false;
};

// Text in code page 437 through one ICU converter, opened once for a whole receipt.
class CodePage437 {
public:
    // With the stop callback an unknown character makes the conversion fail, where ICU would by
    // default put in a substitute. If the converter cannot be opened, encode gives nothing for any
    // text and the whole receipt goes out as pictures.
    CodePage437() {
        UErrorCode status = U_ZERO_ERROR;
        m_converter.reset(ucnv_open("ibm-437", &status));
        if (U_FAILURE(status))
            m_converter.reset();
        else
            ucnv_setFromUCallBack(m_converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                                  &status);
    }

    // The text in the code page, or nothing when it holds a character the code page lacks.
    [[nodiscard]] std::optional<QByteArray> encode(const QString& text) const {
        if (!m_converter)
            return std::nullopt;
        ucnv_resetFromUnicode(m_converter.get());
        UErrorCode status = U_ZERO_ERROR;
        // The code page takes one byte a character, so there is room to spare: 10 characters get
        // 21 bytes, cut back to the 10 written. Empty text gives an empty array, not nothing.
        QByteArray out(text.size() * 2 + 1, '\0');
        const qsizetype length = ucnv_fromUChars(
            m_converter.get(), out.data(), static_cast<int32_t>(out.size()),
            reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()), &status);
        if (U_FAILURE(status))
            return std::nullopt;
        out.truncate(length);
        return out;
    }

private:
    struct Close {
        void operator()(UConverter* converter) const { ucnv_close(converter); }
    };
    std::unique_ptr<UConverter, Close> m_converter;
};

// Counts code points: a character that UTF-16 stores as two units counts once.
qsizetype widthOf(const QString& text) {
    return text.toUcs4().size();
}

// The text in lines of at most `columns` characters, broken between words where it can be.
QStringList wrapped(const QString& text, int columns) {
    if (widthOf(text) <= columns)
        return {text}; // as it is: a spread line's spaces are its layout
    QStringList lines;
    QString line;
    // Words are added while they fit. With 12 columns "Fresh whole milk 2L" gives "Fresh whole"
    // (11), since "milk" would make it 16, and then "milk 2L".
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && widthOf(line) + 1 + widthOf(word) <= columns) {
            line += QLatin1Char(' ') + word;
            continue;
        }
        if (!line.isEmpty())
            lines.append(line);
        line = word;
        // A word wider than the line is cut into full pieces, and the rest stays open for the next
        // words: 20 letters at 12 columns leave 8.
        while (widthOf(line) > columns) {
            lines.append(line.left(columns));
            line = line.mid(columns);
        }
    }
    // Long text made of spaces alone has no words, and still gives one empty line.
    if (!line.isEmpty() || lines.isEmpty())
        lines.append(line);
    return lines;
}

QList<Line> wrappedLines(const Line& line, int columns) {
    QList<Line> lines;
    for (const QString& text : wrapped(line.text, columns))
        lines.append(Line{text, line.align, line.bold, line.doubleHeight});
    return lines;
}

// The label at the left and the value at the right; a pair too long for one line puts the value,
// right-aligned, under the label.
QList<Line> spread(const QString& label, const QString& value, int columns, bool bold, bool doubleHeight) {
    // At least one space must part the two. At 42 columns, 8 and 5 characters leave a gap of 29;
    // 36 and 6 leave 0 and go on separate lines.
    const qsizetype gap = columns - widthOf(label) - widthOf(value);
    if (gap >= 1)
        return {{label + QString(gap, QLatin1Char(' ')) + value, escpos::Align::Left, bold, doubleHeight}};
    QList<Line> lines = wrappedLines(Line{label, escpos::Align::Left, bold, doubleHeight}, columns);
    lines.append(wrappedLines(Line{value, escpos::Align::Right, bold, doubleHeight}, columns));
    return lines;
}

QList<Line> layOut(const ReceiptDocument& receipt, int columns) {
    const QString dashes(columns, QLatin1Char('-'));
    const QString rule(columns, QLatin1Char('='));
    QList<Line> lines;
    const Line banner{QStringLiteral("*** %1 ***").arg(receipt.banner), escpos::Align::Centre, true, true};
    if (!receipt.banner.isEmpty())
        lines.append(wrappedLines(banner, columns));
    lines.append(Line{receipt.storeName.toUpper(), escpos::Align::Centre, true, true});
    for (const QString& text : receipt.addressLines)
        lines.append(Line{text, escpos::Align::Centre});
    lines.append(Line{dashes});
    for (const auto& row : receipt.details)
        lines.append(spread(row.label, row.value, columns, row.bold, false));
    lines.append(Line{dashes});
    for (const auto& item : receipt.items) {
        lines.append(spread(item.name, item.amountText, columns, true, false));
        lines.append(Line{QStringLiteral("  ") + item.detailText});
    }
    lines.append(Line{dashes});
    for (const auto& row : receipt.totals)
        lines.append(spread(row.label, row.value, columns, row.bold, false));
    lines.append(Line{rule});
    lines.append(spread(receipt.grandTotal.label, receipt.grandTotal.value, columns, true, true));
    lines.append(Line{dashes});
    for (const auto& row : receipt.payment)
        lines.append(spread(row.label, row.value, columns, row.bold, false));
    lines.append(Line{});
    for (const QString& text : receipt.footerLines)
        lines.append(Line{text, escpos::Align::Centre});
    if (!receipt.banner.isEmpty())
        lines.append(wrappedLines(banner, columns));
    return lines;
}

void send(QByteArray& out, const Line& line, int columns, const CodePage437& codePage) {
    if (const auto text = codePage.encode(line.text)) {
        out += escpos::align(line.align);
        out += escpos::bold(line.bold);
        out += escpos::doubleHeight(line.doubleHeight);
        out += *text;
        out += '\n';
        return;
    }
    // The picture spans the full width with the alignment drawn into it, so the printer must not
    // shift it.
    out += escpos::align(escpos::Align::Left);
    out += escpos::raster(escPosLineImage(line.text, line.align, line.bold, line.doubleHeight, columns));
}

} // namespace

QImage escPosLineImage(const QString& text, escpos::Align align, bool bold, bool doubleHeight, int columns) {
    const int height = DotsPerLine * (doubleHeight ? 2 : 1);
    QImage image(columns * DotsPerColumn, height, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QFont font(QStringLiteral("JetBrains Mono"));
    font.setStyleHint(QFont::Monospace);
    // The product comes first: 60 / 3 is 20 pixels, and 0.6 of that is 12 dots. In whole numbers 5
    // / 3 alone would be 1.
    font.setPixelSize(DotsPerColumn * 5 / 3); // 0.6 em a character: one column
    font.setBold(bold);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    if (doubleHeight)
        painter.scale(1, 2);
    const int flags = align == escpos::Align::Centre  ? Qt::AlignHCenter
                      : align == escpos::Align::Right ? Qt::AlignRight
                                                      : Qt::AlignLeft;
    // The rectangle is in unscaled units: at double height its 24 dots fill 48, while the width
    // and so the columns stay the same.
    painter.drawText(QRect(0, 0, image.width(), DotsPerLine), flags | Qt::AlignVCenter, text);
    painter.end();
    return image;
}

QByteArray escPosReceipt(const ReceiptDocument& receipt, int columns) {
    const CodePage437 codePage;
    // The reset comes first, as it would undo a code page chosen before it.
    QByteArray out = escpos::initialise() + escpos::codePage437();
    // layOut leaves some lines unwrapped, such as the store name and the address; those that
    // already fit pass through unchanged.
    for (const Line& line : layOut(receipt, columns))
        for (const Line& part : wrappedLines(line, columns))
            send(out, part, columns, codePage);
    // Leaves the printer in plain style for whatever is sent next.
    out += escpos::bold(false) + escpos::doubleHeight(false) + escpos::align(escpos::Align::Left);
    out += escpos::feedAndPartialCut(CutFeedDots);
    return out;
}

} // namespace tillora
