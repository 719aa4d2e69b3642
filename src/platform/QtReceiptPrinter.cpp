/*
 * Lays a receipt out as one long page and sends it to a PDF file, the default printer or a printer
 * picked in a dialog. The same layout runs twice: a first pass without a painter finds the height,
 * the page is cut to it, and a second pass draws. Within a pass a single vertical position moves
 * down the roll, and each helper draws at it and then advances it. Both passes must take the same
 * steps, or the page length no longer fits what is drawn.
 */
#include "QtReceiptPrinter.h"

#include <QFile>

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace tillora {
namespace {

// Layout units are CSS pixels: the printer runs at 96 dots per inch.
constexpr int Dpi = 96;
constexpr double Padding = 10;
constexpr double GroupGap = 12;
const QColor Ink(Qt::black);
const QColor Grey(0x4b, 0x55, 0x63);
const QColor Footer(0x6b, 0x72, 0x80);
const QColor Rule(0x9c, 0xa3, 0xaf);
const QColor SolidRule(0xd1, 0xd5, 0xdb);

// The style hint makes Qt choose another monospaced font where the named one is not installed.
// Pixel sizes are whole numbers, so a fraction would be dropped.
QFont monoFont(double pixelSize, bool bold) {
    QFont font(QStringLiteral("JetBrains Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(static_cast<int>(pixelSize));
    font.setBold(bold);
    return font;
}

// Walks the receipt top to bottom; with a painter it draws, without one it only measures.
class RollLayout {
public:
    // The device supplies the font metrics, so measuring and drawing need the same one to agree on
    // every height.
    RollLayout(QPaintDevice& device, double width, QPainter* painter)
        : m_device(device)
        , m_width(width)
        , m_painter(painter)
        , m_y(Padding) {}

    // Returns the full height, with the padding at top and bottom. Nothing here may depend on
    // whether there is a painter.
    double draw(const ReceiptDocument& receipt) {
        QFont heading = monoFont(16, true);
        heading.setCapitalization(QFont::AllUppercase);
        heading.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        const QString banner = QStringLiteral("*** %1 ***").arg(receipt.banner);
        if (!receipt.banner.isEmpty())
            centred(banner, monoFont(14, true), Ink, 6);
        centred(receipt.storeName, heading, Ink, 2);
        for (const QString& line : receipt.addressLines)
            centred(line, monoFont(10, false), Ink, 2);
        m_y += GroupGap;

        dashedRule(6);
        for (const auto& row : receipt.details)
            spread(row, monoFont(11, false), 2);
        m_y += 4;
        dashedRule(4);

        for (const auto& item : receipt.items) {
            spread({item.name, item.amountText, false, true}, monoFont(12, true), 0);
            line(item.detailText, monoFont(10, false), Grey, 8, 4);
        }
        // The last item has already left a gap of 4, so 8 more make up the group gap of 12.
        m_y += GroupGap - 4;

        dashedRule(8);
        for (const auto& row : receipt.totals)
            spread(row, monoFont(11, false), 4);
        solidRule(4);
        spread(receipt.grandTotal, monoFont(14, true), 0);
        m_y += GroupGap;

        dashedRule(8);
        for (const auto& row : receipt.payment)
            spread(row, monoFont(10, false), 2);
        m_y += 8;
        for (const QString& text : receipt.footerLines)
            centred(text, monoFont(10, false), Footer, 2);
        if (!receipt.banner.isEmpty()) {
            m_y += 6;
            centred(banner, monoFont(14, true), Ink, 2);
        }
        return m_y + Padding;
    }

private:
    [[nodiscard]] double lineHeight(const QFont& font) const {
        return QFontMetricsF(font, &m_device).height();
    }

    void text(const QRectF& box, int flags, const QString& value, const QFont& font, const QColor& colour) {
        if (!m_painter)
            return;
        m_painter->setFont(font);
        m_painter->setPen(colour);
        m_painter->drawText(box, flags, value);
    }

    void centred(const QString& value, const QFont& font, const QColor& colour, double gapAfter) {
        // A line wider than the roll goes on over the next lines, never cut at the edges.
        constexpr int Flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
        const QRectF column(Padding, m_y, m_width - 2 * Padding, lineHeight(font));
        // The box for measuring is extended by a million pixels so that wrapped text can take all
        // the lines it needs. The maximum keeps an empty text one line high. A text that wraps
        // onto three lines moves everything below it down by about three line heights.
        const double height =
            std::max(column.height(), QFontMetricsF(font, &m_device)
                                          .boundingRect(column.adjusted(0, 0, 0, 1e6), Flags, value)
                                          .height());
        text({column.x(), column.y(), column.width(), height}, Flags, value, font, colour);
        m_y += height + gapAfter;
    }

    void line(const QString& value, const QFont& font, const QColor& colour, double indent, double gapAfter) {
        const double height = lineHeight(font);
        text({Padding + indent, m_y, m_width - 2 * Padding - indent, height}, Qt::AlignLeft | Qt::AlignTop,
             value, font, colour);
        m_y += height + gapAfter;
    }

    // Label and value share one box, aligned to opposite edges, and the position advances once for
    // both. The font is a copy, so making it bold for the value leaves the label and the caller's
    // font as they were.
    void spread(const ReceiptDocument::Row& row, QFont font, double gapAfter) {
        const double height = lineHeight(font);
        const QRectF box(Padding, m_y, m_width - 2 * Padding, height);
        const QColor colour = row.grey ? Grey : Ink;
        text(box, Qt::AlignLeft | Qt::AlignTop, row.label, font, colour);
        font.setBold(font.bold() || row.bold);
        text(box, Qt::AlignRight | Qt::AlignTop, row.value, font, colour);
        m_y += height + gapAfter;
    }

    void dashedRule(double space) { rule(space, Rule, Qt::DashLine); }
    void solidRule(double space) { rule(space, SolidRule, Qt::SolidLine); }

    // The line is drawn at the current position and the space comes after it; a gap above must be
    // added by the caller beforehand.
    void rule(double space, const QColor& colour, Qt::PenStyle style) {
        if (m_painter) {
            m_painter->setPen(QPen(colour, 1, style));
            m_painter->drawLine(QPointF(Padding, m_y), QPointF(m_width - Padding, m_y));
        }
        m_y += space;
    }

    QPaintDevice& m_device;
    double m_width;
    QPainter* m_painter;
    double m_y;
};

// At 96 dots per inch, 96 pixels are 25.4 mm and 480 pixels are 127 mm.
double pixelsToMm(double pixels) {
    return pixels * 25.4 / Dpi;
}

PrintOutcome printOn(QPrinter& printer, const ReceiptDocument& receipt) {
    // 80 mm come to 80 x 96 / 25.4, about 302 pixels.
    const double width = QtReceiptPrinter::RollWidthMm * Dpi / 25.4;
    const double height = RollLayout(printer, width, nullptr).draw(receipt);
    // The page size has to be set before the painter begins, or the first page would not have it.
    // ExactMatch keeps Qt from swapping the measured size for a standard one that is merely close.
    printer.setPageLayout(QPageLayout(
        QPageSize(QSizeF(QtReceiptPrinter::RollWidthMm, pixelsToMm(height)), QPageSize::Millimeter,
                  QStringLiteral("Till roll"), QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0)));
    // Puts the origin at the paper's corner instead of the printable area's; the layout brings its
    // own padding as margin.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return {PrintOutcome::Kind::Failed, QStringLiteral("The printer could not be opened.")};
    painter.fillRect(QRectF(0, 0, width, height), Qt::white);
    RollLayout(printer, width, &painter).draw(receipt);
    // Ending the painter closes the print job, so a failure can still show up here after all
    // drawing calls went through.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return {PrintOutcome::Kind::Failed, QStringLiteral("The printer did not take the whole receipt.")};
    return {PrintOutcome::Kind::Printed, {}};
}

} // namespace

namespace {

// A receipt names what was bought, for how much and sometimes by whom: the file is made the
// user's alone before anything is written to it, and a link planted in its place is not followed.
bool createPrivately(const QString& path) {
    const QByteArray local = QFile::encodeName(path);
    // O_NOFOLLOW makes the call fail when the last part of the path is a symbolic link. A file
    // that already exists is opened as it is, without being emptied.
    const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // The mode given to open counts only for a file it creates; this one also narrows a file that
    // was there before.
    const bool isPrivate = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return isPrivate;
}

} // namespace

QtReceiptPrinter::QtReceiptPrinter(QString pdfPath)
    : m_pdfPath(std::move(pdfPath)) {}

// There is no suspension point: the whole print runs on the calling thread before the task
// completes.
QCoro::Task<PrintOutcome> QtReceiptPrinter::print(ReceiptDocument receipt) {
    co_return printNow(receipt);
}

PrintOutcome QtReceiptPrinter::printNow(const ReceiptDocument& receipt) {
    QPrinter printer(QPrinter::ScreenResolution);
    // One device unit must equal one layout unit, so this comes before anything is measured.
    printer.setResolution(Dpi);
    printer.setDocName(QStringLiteral("Receipt"));
    if (!m_pdfPath.isEmpty()) {
        // Must come before the printer opens the path, so that the PDF is written into a file that
        // already has its narrow permissions.
        if (!createPrivately(m_pdfPath))
            return {PrintOutcome::Kind::Failed,
                    QStringLiteral("The receipt file %1 could not be created.").arg(m_pdfPath)};
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_pdfPath);
        return printOn(printer, receipt);
    }
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (!defaultPrinter.isNull()) {
        printer.setPrinterName(defaultPrinter.printerName());
        return printOn(printer, receipt);
    }
    // Reached only without a PDF path and without a default printer. The dialog writes the user's
    // choice into the printer itself, and a dismissed dialog is Cancelled, not Failed.
    QPrintDialog dialog(&printer);
    if (dialog.exec() != QDialog::Accepted)
        return {PrintOutcome::Kind::Cancelled, {}};
    return printOn(printer, receipt);
}

} // namespace tillora
