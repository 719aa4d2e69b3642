#include "platform/EscPosReceipt.h"
#include "platform/HelperReceiptPrinter.h"
#include "platform/QtReceiptPrinter.h"
#include "platform/ReceiptDocumentStream.h"
#include "selling/Receipt.h"
#include "selling/ReceiptHeader.h"
#include "selling/ShiftReport.h"
#include "support/BesideThisProgram.h"
#include "support/EscPosStream.h"
#include "support/TempDir.h"

#include "support/QtPrinters.h"
#include "support/SampleReceipt.h"
#include <QProcess>
#include <QProcessEnvironment>
#include <QSizeF>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

using namespace tillora;
using namespace tillora::testing;

namespace {

// Returns what the program wrote to standard output. Nothing is thrown or reported when it cannot
// start or takes longer than ten seconds; a program that never started gives an empty text, and
// the caller's expectations about that text then fail.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    // Poppler's tools read a PDF differently under a Turkish locale (they drop every "i"): the
    // reader's locale is not the terminal's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// pdfinfo's "Page size: W x H pts".
QSizeF pageSize(const QString& pdf) {
    for (const QString& line : run(QStringLiteral("pdfinfo"), {pdf}).split(u'\n'))
        if (line.startsWith(QLatin1String("Page size:"))) {
            // "Page size: 226.77 x 600 pts" splits into "Page", "size:", "226.77", "x", "600" and
            // "pts", so the width is word 2 and the height word 4. A missing word reads as 0.
            const QStringList words = line.simplified().split(u' ');
            return {words.value(2).toDouble(), words.value(4).toDouble()};
        }
    // A default QSizeF is -1 by -1, which no width check below accepts.
    return {};
}

} // namespace

TEST(ReceiptDocument, RowsFollowThePaymentAndTheDiscount) {
    const ReceiptDocument cash =
        receiptOf(1, QStringLiteral("CASH"), 0).document(ReceiptHeader{QStringLiteral("Shop"), {}}, "₦", "0");
    ASSERT_EQ(cash.items.size(), 1);
    EXPECT_EQ(cash.items[0].amountText, "₦25.00");
    EXPECT_EQ(cash.items[0].detailText, "2 x ₦12.50");
    // Without a discount the tax row comes directly after the first total, at index 1.
    ASSERT_EQ(cash.totals.size(), 2) << "no discount row without a discount";
    EXPECT_EQ(cash.totals[1].label, "Tax (0%):");
    ASSERT_EQ(cash.payment.size(), 3);
    // One item line of 2 x 12.50 comes to 25.00, and 100.00 tendered leaves 75.00 in change.
    EXPECT_EQ(cash.payment[1].value, "₦100.00");
    EXPECT_EQ(cash.payment[2].value, "₦75.00");

    const ReceiptDocument card =
        receiptOf(1, QStringLiteral("CARD"), 5).document(ReceiptHeader{QStringLiteral("Shop"), {}}, "₦", "0");
    ASSERT_EQ(card.totals.size(), 3);
    // The discount takes index 1, where the cash receipt above has its tax row, and is shown with
    // a minus sign. It also lowers the grand total: 25.00 - 5.00 = 20.00.
    EXPECT_EQ(card.totals[1].label, "Discount:");
    EXPECT_EQ(card.totals[1].value, "-₦5.00");
    EXPECT_EQ(card.grandTotal.value, "₦20.00");
    ASSERT_EQ(card.payment.size(), 1) << "no tendered or change rows for a card";
    EXPECT_EQ(card.payment[0].value, "CARD");
}

TEST(ReceiptPrinter, PrintsOnAnEightyMillimetreRollAsLongAsTheReceipt) {
    TempDir dir;
    const QString shortPdf = QString::fromStdString(dir.file("short.pdf").string());
    const QString longPdf = QString::fromStdString(dir.file("long.pdf").string());
    {
        QFile earlier(longPdf); // left readable to all by something else
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        // Set explicitly because the process's umask decides what a new file allows. The enclosing
        // block closes the file before the printer writes to the same path.
        earlier.setPermissions(earlier.permissions() | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    }
    for (const auto& [path, lines] : {std::pair{shortPdf, 2}, std::pair{longPdf, 30}})
        EXPECT_EQ(QtReceiptPrinter(path)
                      .printNow(receiptOf(lines, QStringLiteral("CASH"), 0)
                                    .document(ReceiptHeader{QStringLiteral("Shop"), {}}, "₦", "0"))
                      .kind,
                  PrintOutcome::Kind::Printed);

    // The short PDF is a new file and the long one replaces a file that others could read, so both
    // ways of ending up with wide permissions are covered.
    for (const QString& pdf : {shortPdf, longPdf}) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(pdf).constData(), &info), 0);
        // The mask keeps just the permission bits; 0600 is read and write for the owner and
        // nothing for anyone else.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << "a receipt is the user's alone";
    }
    const QSizeF shortPage = pageSize(shortPdf);
    const QSizeF longPage = pageSize(longPdf);
    // 80 mm / 25.4 mm per inch * 72 points per inch = 226.77 points.
    EXPECT_NEAR(shortPage.width(), 226.77, 1) << "80 mm";
    EXPECT_NEAR(longPage.width(), 226.77, 1);
    // The long receipt has 28 more items, and each must add more than 20 points on average, 560 in
    // all.
    EXPECT_GT(longPage.height(), shortPage.height() + 28 * 20) << "the page grows with the items";
    // simplified() turns line breaks and runs of blanks into single blanks, so the text fits on
    // one line. The blank after the 1 keeps a count such as 12 from matching.
    EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {longPdf}).simplified().contains(QLatin1String("Pages: 1 ")))
        << "one continuous page";

    // -layout keeps text that stands side by side on the page on one line, and the final "-" sends
    // the result to standard output, where run() reads it.
    const QString text =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), shortPdf, QStringLiteral("-")});
    // Two lines of 25.00 make a total of 50.00, and 100.00 tendered gives the same amount in
    // change. The header's "Shop" is expected in capitals.
    for (const char* expected :
         {"SHOP", "Item 1", "2 x ₦12.50", "Subtotal:", "TOTAL:", "₦50.00", "Change:", "₦50.00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    // Top left corner: the first line starts at the top of the page.
    const QString firstLine = text.section(u'\n', 0, 0);
    EXPECT_TRUE(firstLine.contains(QLatin1String("SHOP"))) << firstLine.toStdString();
}

TEST(ReceiptPrinter, APrinterThatCannotBeWrittenIsAFailureWithItsReason) {
    TempDir dir;
    // The folder does not exist, so the file cannot be created. The failure has to come back as an
    // outcome with a reason in it.
    const QString unwritable = QString::fromStdString((dir.path() / "no-such-folder" / "r.pdf").string());
    const PrintOutcome outcome =
        QtReceiptPrinter(unwritable)
            .printNow(receiptOf(2, QStringLiteral("CASH"), 0)
                          .document(ReceiptHeader{QStringLiteral("Shop"), {}}, "₦", "0"));
    EXPECT_EQ(outcome.kind, PrintOutcome::Kind::Failed);
    EXPECT_FALSE(outcome.error.isEmpty());
}

// The till sends each receipt to the printing helper, which draws it as the till would have.
TEST(PrintingHelper, PrintsWhatTheTillSends) {
    TempDir dir;
    const QString pdf = QString::fromStdString(dir.file("r.pdf").string());
    const QString helper = QString::fromStdString(besideThisProgram("../src/tillora-print").string());
    ReceiptDocument doc = receiptOf(2, QStringLiteral("CASH"), 0)
                              .document(ReceiptHeader{QStringLiteral("Corner Shop"), {}}, "₦", "0");
    doc.banner = QStringLiteral("DUPLICATE");
    const PrintOutcome outcome = QCoro::waitFor(HelperReceiptPrinter(helper, pdf).print(doc));
    ASSERT_EQ(outcome.kind, PrintOutcome::Kind::Printed) << outcome.error.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(pdf).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NEAR(pageSize(pdf).width(), 226.77, 1) << "80 mm";
    const QString text =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const char* expected : {"DUPLICATE", "CORNER SHOP", "Item 2", "2 x ₦12.50", "TOTAL:", "₦50.00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    const PrintOutcome unwritable =
        QCoro::waitFor(HelperReceiptPrinter(
                           helper, QString::fromStdString((dir.path() / "no-such-folder" / "r.pdf").string()))
                           .print(doc));
    EXPECT_EQ(unwritable.kind, PrintOutcome::Kind::Failed);
    EXPECT_TRUE(unwritable.error.contains(QLatin1String("no-such-folder"))) << unwritable.error.toStdString();
}

// However the helper ends, the till is told: printed, cancelled, or failed with a reason.
TEST(PrintingHelper, EveryEndOfTheHelperIsAnOutcome) {
    struct Case {
        const char* name;
        const char* script; // nullptr: no helper there
        PrintOutcome::Kind kind;
        const char* reasonHolds;
    };
    const Case cases[] = {
        {"printed", "cat > /dev/null; exit 0", PrintOutcome::Kind::Printed, ""},
        {"cancelled", "cat > /dev/null; exit 2", PrintOutcome::Kind::Cancelled, ""},
        {"failed with its reason", "cat > /dev/null; printf 'The printer is out of paper.'; exit 1",
         PrintOutcome::Kind::Failed, "out of paper"},
        {"failed without a word", "exit 7", PrintOutcome::Kind::Failed, "could not print"},
        {"killed", "kill -KILL $$", PrintOutcome::Kind::Failed, "stopped before it finished"},
        {"not there", nullptr, PrintOutcome::Kind::Failed, "could not be started"},
    };
    const ReceiptDocument doc =
        receiptOf(1, QStringLiteral("CARD"), 0).document(ReceiptHeader{QStringLiteral("Shop"), {}}, "₦", "0");
    for (const Case& c : cases) {
        TempDir dir;
        const QString helper = QString::fromStdString(dir.file("helper").string());
        if (c.script) {
            QFile file(helper);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("#!/bin/sh\n") + c.script + "\n");
            file.close();
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        const PrintOutcome outcome = QCoro::waitFor(HelperReceiptPrinter(helper, {}).print(doc));
        EXPECT_EQ(outcome.kind, c.kind) << c.name;
        EXPECT_TRUE(outcome.error.contains(QLatin1String(c.reasonHolds)))
            << c.name << ": " << outcome.error.toStdString();
    }
}

// A receipt and a report asked for at once print one after the other, in that order, never
// together into the same file.
TEST(PrintingHelper, PrintsOneAtATimeInTheOrderAsked) {
    TempDir dir;
    const QString helper = QString::fromStdString(dir.file("helper").string());
    const QString log = QString::fromStdString(dir.file("log").string());
    {
        QFile file(helper);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nnumber=$(cat | wc -c)\necho \"start $number\" >> \"$2\"\nsleep 0.1\n"
                   "echo \"end $number\" >> \"$2\"\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    HelperReceiptPrinter printer(helper, log); // the log in the PDF's place: "--pdf LOG"
    const auto document = [](int lines) {
        return receiptOf(lines, QStringLiteral("CASH"), 0)
            .document(ReceiptHeader{QStringLiteral("Shop"), {}}, "₦", "0");
    };
    std::vector<PrintOutcome::Kind> ends;
    const auto printAndNote = [&](int lines) -> QCoro::Task<> {
        ends.push_back((co_await printer.print(document(lines))).kind);
    };
    auto first = printAndNote(1);
    auto second = printAndNote(3);
    auto third = printAndNote(5);
    QCoro::waitFor(third);
    QCoro::waitFor(first);
    QCoro::waitFor(second);
    EXPECT_EQ(ends, std::vector<PrintOutcome::Kind>(3, PrintOutcome::Kind::Printed));
    QFile written(log);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(written.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << written.fileName().toStdString();
    for (int i = 0; i < 6; i += 2) {
        EXPECT_TRUE(lines[i].startsWith(QLatin1String("start "))) << lines.join(',').toStdString();
        EXPECT_EQ(lines[i + 1], QString(lines[i]).replace(QLatin1String("start"), QLatin1String("end")));
    }
    const auto size = [&](int at) { return lines[at].section(u' ', 1).toInt(); };
    EXPECT_LT(size(0), size(2)) << "in the order asked";
    EXPECT_LT(size(2), size(4));
}

// Beside the till in a build folder; under libexec where the package puts it, the till being in bin.
TEST(PrintingHelper, IsFoundBesideTheTillOrWhereThePackageInstallsIt) {
    TempDir dir;
    const auto executable = [](const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        QFile file(QString::fromStdString(path.string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    const QString bin = QString::fromStdString((dir.path() / "usr" / "bin").string());
    std::filesystem::create_directories(dir.path() / "usr" / "bin");
    EXPECT_EQ(HelperReceiptPrinter::findHelper(bin), bin + "/tillora-print")
        << "named where it was looked for first";
    executable(dir.path() / "usr" / "libexec" / "tillora" / "tillora-print");
    EXPECT_EQ(
        HelperReceiptPrinter::findHelper(bin),
        QString::fromStdString((dir.path() / "usr" / "libexec" / "tillora" / "tillora-print").string()));
    executable(dir.path() / "usr" / "bin" / "tillora-print");
    EXPECT_EQ(HelperReceiptPrinter::findHelper(bin), bin + "/tillora-print");
}

// What reaches the helper is the receipt whole, or nothing: a receipt cut anywhere, lengthened
// or of another kind is refused rather than printed short.
TEST(ReceiptDocumentStream, ReadsBackWholeAndRefusesEveryCut) {
    ReceiptDocument doc = receiptOf(3, QStringLiteral("CASH"), 5)
                              .document(ReceiptHeader{QStringLiteral("Shop"), {"1 High St"}}, "₦", "7.5");
    doc.banner = QStringLiteral("REFUND");
    doc.footerLines << QStringLiteral("Ünïcödé ₦ İ ı");
    const QByteArray bytes = receiptDocumentBytes(doc);
    EXPECT_EQ(receiptDocumentFromBytes(bytes), doc);
    for (qsizetype cut = 0; cut < bytes.size(); ++cut)
        ASSERT_EQ(receiptDocumentFromBytes(bytes.left(cut)), std::nullopt) << "cut at " << cut;
    EXPECT_EQ(receiptDocumentFromBytes(bytes + QByteArray(1, '\0')), std::nullopt);
    QByteArray otherKind = bytes;
    otherKind[0] = static_cast<char>(otherKind[0] ^ 1);
    EXPECT_EQ(receiptDocumentFromBytes(otherKind), std::nullopt);
}

// The Z report on an ESC/POS roll and in the PDF: every figure of the document, on the line of
// its label, in both.
TEST(ShiftReportPrint, TheZReportShowsTheSameFiguresOnEveryPrinter) {
    // Amounts are in cents. The drawer should hold 5000 + 715 - 525 = 5190: the card sale of 215
    // and the no-sale add no cash. Counting 5100 at closing leaves it 90 short, the "Short $0.90"
    // looked for below.
    Shift shift =
        Shift::opened("shift-7", 1'765'000'000'000, "Ada", 5000)
            .withSale(715, 2, "cash", "Ada")
            .withSale(215, 1, "card", "Bayo")
            .withNoSale("Ada")
            .withMovement({CashMovement::Kind::Out, 525, "window cleaner", "Ada", 1'765'000'100'000})
            .closed(5100, "Bayo", 1'765'000'200'000);
    const ReceiptDocument doc = shiftReportDocument(shift, QStringLiteral("CORNER SHOP"), QStringLiteral("$"),
                                                    WaitingSales{2, 1'765'000'150'000});
    QList<ReceiptDocument::Row> rows = doc.details + doc.totals + doc.payment;
    // The grand total is a member of its own and not part of the three lists, so it has to be
    // added for the loop to check it.
    rows.append(doc.grandTotal);
    // The loop below passes trivially on an empty list; this makes sure there are figures to look
    // for.
    ASSERT_GE(rows.size(), 17);

    const QStringList escPosLines = EscPosStream::parse(escPosReceipt(doc, 48)).textLines();
    TempDir dir;
    const QString pdf = QString::fromStdString(dir.file("z.pdf").string());
    ASSERT_EQ(QtReceiptPrinter(pdf).printNow(doc).kind, PrintOutcome::Kind::Printed);
    const QStringList pdfLines =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).split(u'\n');
    // Under a Turkish desktop Qt's PDF writer puts a blank for every "i" in the PDF's text layer,
    // though the page draws it: the PDF is read without that letter and blanks on both sides.
    const auto readable = [](QString text, bool fromPdf) {
        // "Difference: Short $0.90" becomes "Dfference:Short$0.90" for the PDF. The text is taken
        // by value because remove() edits it in place.
        return fromPdf ? text.remove(QLatin1Char('i')).remove(QLatin1Char(' ')) : text;
    };
    for (const auto& [printer, lines] : {std::pair{"ESC/POS", escPosLines}, std::pair{"PDF", pdfLines}}) {
        SCOPED_TRACE(printer);
        const bool isPdf = std::string_view(printer) == "PDF";
        EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("Z REPORT - SHIFT CLOSED")));
        for (const auto& row : rows) {
            // Label and value must share one line with the value at its end, so a figure printed
            // beside another label does not count.
            const bool onItsLine = std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
                return readable(line, isPdf).contains(readable(row.label, isPdf)) &&
                       readable(line, isPdf).trimmed().endsWith(readable(row.value, isPdf));
            });
            EXPECT_TRUE(onItsLine) << (row.label + ' ' + row.value).toStdString();
        }
        // Joining the lines lets a sentence match even where the printer wrapped it.
        const QString all = readable(lines.join(u' ').simplified(), isPdf);
        EXPECT_TRUE(all.contains(readable(QStringLiteral("Difference: Short $0.90"), isPdf)));
        EXPECT_TRUE(all.contains(readable(QStringLiteral("2 sales waiting to sync"), isPdf)));
    }
}

// The header is the shop's: its setting's lines, else the activation's records, never made up.
TEST(ReceiptHeader, TheShopsOwnLinesOrItsRecords) {
    SessionRecord business;
    business.name = "Tillora Demo Stores";
    business.phone = "+234 800 000";
    SessionRecord shop;
    shop.name = "Main Floor";
    shop.address = "Lekki, ground floor";
    struct Case {
        const char* what;
        QStringList setting;
        SessionRecord business;
        SessionRecord shop;
        QString title;
        QStringList lines;
    };
    SessionRecord shopWithPhone = shop;
    shopWithPhone.phone = "+234 1 555";
    const std::vector<Case> cases{
        {"records",
         {},
         business,
         shop,
         "Tillora Demo Stores",
         {"Main Floor", "Lekki, ground floor", "Tel: +234 800 000"}},
        {"the shop's own phone first",
         {},
         business,
         shopWithPhone,
         "Tillora Demo Stores",
         {"Main Floor", "Lekki, ground floor", "Tel: +234 1 555"}},
        {"no business name", {}, SessionRecord{}, shop, "Main Floor", {"Lekki, ground floor"}},
        {"no records", {}, SessionRecord{}, SessionRecord{}, "Tillora Terminal", {}},
        {"the setting", {"Corner Shop", "1 High Street"}, business, shop, "Corner Shop", {"1 High Street"}},
    };
    for (const Case& c : cases) {
        const ReceiptHeader header =
            receiptHeaderFor(c.setting, c.business, c.shop, QStringLiteral("Tillora Terminal"));
        EXPECT_EQ(header.title, c.title) << c.what;
        EXPECT_EQ(header.lines, c.lines) << c.what;
        const ReceiptDocument doc = receiptOf(1, QStringLiteral("CASH"), 0).document(header, "₦", "0");
        EXPECT_EQ(doc.storeName, c.title) << c.what;
        EXPECT_EQ(doc.addressLines, c.lines) << c.what;
        EXPECT_TRUE(doc.footerLines.join(' ').contains("keep receipt for returns")) << "returns are taken";
    }

    EXPECT_EQ(parseReceiptHeaderSetting(" Corner Shop | 1 High Street ").lines,
              (QStringList{"Corner Shop", "1 High Street"}));
    EXPECT_TRUE(parseReceiptHeaderSetting("").lines.isEmpty());
    for (const QString& bad : {QStringLiteral("a|b|c|d|e|f|g"), QString(49, QLatin1Char('x')),
                               QStringLiteral("Shop\x1b[2J"), QStringLiteral(" | street")}) {
        const ReceiptHeaderSetting setting = parseReceiptHeaderSetting(bad);
        EXPECT_FALSE(setting.problem.isEmpty()) << bad.toStdString();
        EXPECT_TRUE(setting.lines.isEmpty()) << bad.toStdString();
    }
}

// A copy from the journal says so at the top and the very bottom, on the roll and in the PDF, and
// every receipt carries the transaction id the back office files the sale under.
TEST(ReceiptCopy, ADuplicateIsMarkedAtBothEndsOnEveryPrinter) {
    Receipt receipt = receiptOf(2, QStringLiteral("CASH"), 0);
    receipt.id = QStringLiteral("AB12CD34-000042");
    receipt.transactionId = QStringLiteral("cart-1766051234567-k3x9az");
    const ReceiptHeader header{QStringLiteral("Shop"), {}};
    const ReceiptDocument original = receipt.document(header, "₦", "0");
    // Made from the same receipt as the original, so the copy argument alone accounts for the
    // banner.
    const ReceiptDocument copy = receipt.document(header, "₦", "0", Receipt::Copy::Duplicate);
    EXPECT_TRUE(original.banner.isEmpty());

    TempDir dir;
    const QString pdf = QString::fromStdString(dir.file("copy.pdf").string());
    ASSERT_EQ(QtReceiptPrinter(pdf).printNow(copy).kind, PrintOutcome::Kind::Printed);
    // Blank lines are dropped so that first() and last() are the outermost printed lines and not
    // paper feed or page margin.
    const auto nonEmpty = [](QStringList lines) {
        lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
        return lines;
    };
    // pdftotext ends each page with a form feed, which is not part of the receipt's text.
    const QStringList pdfLines =
        nonEmpty(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                     .remove(QLatin1Char('\f'))
                     .split(u'\n'));
    const QStringList rollLines = nonEmpty(EscPosStream::parse(escPosReceipt(copy, 48)).textLines());
    const QStringList originalLines = nonEmpty(EscPosStream::parse(escPosReceipt(original, 48)).textLines());
    for (const auto& [printer, lines] : {std::pair{"ESC/POS", rollLines}, std::pair{"PDF", pdfLines}}) {
        SCOPED_TRACE(printer);
        // first() and last() need a list that is not empty, and with a single line one banner
        // would pass for both.
        ASSERT_GE(lines.size(), 2);
        // The PDF's text layer carries no asterisks (nor "#"): the word is what is read back.
        const auto banner = [](QString line) { return line.remove(QLatin1Char('*')).trimmed(); };
        EXPECT_EQ(banner(lines.first()), "DUPLICATE");
        EXPECT_EQ(banner(lines.last()), "DUPLICATE");
        EXPECT_TRUE(lines.join(u'\n').contains(QLatin1String("AB12CD34-000042")));
        EXPECT_TRUE(lines.join(u'\n').contains(QLatin1String("cart-1766051234567-k3x9az")));
    }
    // The original must lack the mark but still carry the transaction id, so the id does not
    // depend on being a copy.
    EXPECT_FALSE(originalLines.join(u'\n').contains(QLatin1String("DUPLICATE")));
    EXPECT_TRUE(originalLines.join(u'\n').contains(QLatin1String("cart-1766051234567-k3x9az")));
}

// A refund's slip says so at both ends and names the receipt it refunds, with no cash tendered.
// (In dollars: lines with a currency sign the printer's code page lacks are sent as pictures.)
TEST(ReceiptCopy, ARefundIsMarkedAndNamesItsOriginalOnTheRoll) {
    Receipt refund = receiptOf(1, QStringLiteral("CASH"), 0);
    refund.id = QStringLiteral("AB12CD34-000043");
    refund.isRefund = true;
    refund.refundOfReceipt = QStringLiteral("AB12CD34-000042");
    refund.refundOfTransaction = QStringLiteral("cart-1766051234567-k3x9az");
    refund.refundReason = QStringLiteral("damaged");
    const QStringList lines =
        EscPosStream::parse(
            escPosReceipt(refund.document(ReceiptHeader{QStringLiteral("Shop"), {}}, "$", "0"), 48))
            .textLines();
    QStringList printed = lines;
    printed.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
    ASSERT_GE(printed.size(), 2);
    EXPECT_EQ(printed.first().trimmed(), "*** REFUND ***");
    EXPECT_EQ(printed.last().trimmed(), "*** REFUND ***");
    const QString all = printed.join(u'\n');
    for (const char* expected :
         {"Refund of:", "AB12CD34-000042", "Reason:", "damaged", "REFUNDED:", "Refunded by:"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(all.contains(QLatin1String("Tendered:"))) << "no cash is tendered for a refund";
    const QString copy =
        EscPosStream::parse(escPosReceipt(refund.document(ReceiptHeader{QStringLiteral("Shop"), {}}, "$", "0",
                                                          Receipt::Copy::Duplicate),
                                          48))
            .textLines()
            .join(u'\n');
    EXPECT_TRUE(copy.contains(QLatin1String("*** DUPLICATE REFUND ***")));
}
