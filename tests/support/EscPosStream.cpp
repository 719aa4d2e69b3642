/*
 * Walks an ESC/POS byte stream once with a cursor and turns it into printed items, counters and
 * leftover bytes. Style commands change a running state that is copied into each item as it is
 * printed, while text bytes gather in a line buffer until a line feed. Only then is the text
 * decoded from code page 437. A command that the data cuts short raises endsInTheMiddleOfACommand.
 */
#include "EscPosStream.h"

#include <unicode/ucnv.h>

#include <memory>

namespace tillora::testing {
namespace {

// Without the converter the bytes are read as Latin-1, which still gets ASCII right. The
// unique_ptr closes the converter on each way out.
QString fromCodePage437(const QByteArray& bytes) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open("ibm-437", &status),
                                                                       &ucnv_close);
    if (U_FAILURE(status))
        return QString::fromLatin1(bytes);
    // Room for two UTF-16 units per byte and a closing null, so 3 bytes get 7 units; the string is
    // then cut to the length ICU reports.
    QString out(bytes.size() * 2 + 1, QChar());
    const int32_t length =
        ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                      bytes.constData(), static_cast<int32_t>(bytes.size()), &status);
    out.truncate(U_SUCCESS(status) ? length : 0);
    return out;
}

} // namespace

EscPosStream EscPosStream::parse(const QByteArray& bytes) {
    EscPosStream stream;
    bool bold = false;
    bool doubleHeight = false;
    int align = 0;
    QByteArray line;
    qsizetype at = 0;
    // Counts from the cursor and raises the flag when it fails, so it is asked only after the
    // command's first byte has matched. byte() has no bounds check of its own: byte(n) needs a
    // has(n + 1) before it.
    const auto has = [&](qsizetype count) {
        if (at + count <= bytes.size())
            return true;
        stream.endsInTheMiddleOfACommand = true;
        return false;
    };
    const auto byte = [&](qsizetype offset) { return static_cast<unsigned char>(bytes[at + offset]); };
    while (at < bytes.size()) {
        const unsigned char c = byte(0);
        if (c == '\n') {
            // The whole line gets the style in force at its line feed. An empty line is kept too,
            // as an item with empty text.
            stream.printed.append({fromCodePage437(line), {}, bold, doubleHeight, align});
            line.clear();
            ++at;
        } else if (c == 0x1B && has(2) && byte(1) == '@') {
            bold = doubleHeight = false;
            align = 0;
            at += 2;
        } else if (c == 0x1B && has(2) && (byte(1) == 't' || byte(1) == 'a' || byte(1) == 'E')) {
            if (!has(3))
                break;
            if (byte(1) == 'a')
                align = byte(2) % 48; // 0/1/2 or '0'/'1'/'2'
            else if (byte(1) == 'E')
                bold = (byte(2) & 1) != 0;
            // The page chosen by ESC t is passed over: text is decoded as page 437 whatever it
            // says.
            at += 3;
        } else if (c == 0x1B && has(2) && byte(1) == 'p') {
            if (!has(5))
                break;
            stream.drawerPins.append(byte(2) % 48 == 0 ? 2 : 5);
            at += 5;
        } else if (c == 0x1D && has(2) && byte(1) == '!') {
            if (!has(3))
                break;
            // Only the low four bits concern height: 0x01 is double height, 0x10 (width alone) is
            // not.
            doubleHeight = (byte(2) & 0x0F) != 0;
            at += 3;
        } else if (c == 0x1D && has(2) && byte(1) == 'V') {
            if (!has(3))
                break;
            const unsigned char mode = byte(2);
            // These two modes carry one more byte, the feed, which makes the command four bytes
            // long instead of three.
            const bool withFeed = mode == 65 || mode == 66;
            if (withFeed && !has(4))
                break;
            ++((mode == 1 || mode == 49 || mode == 66) ? stream.partialCuts : stream.fullCuts);
            at += withFeed ? 4 : 3;
        } else if (c == 0x1D && has(3) && byte(1) == 'v' && byte(2) == '0') {
            if (!has(8))
                break;
            const int widthBytes = byte(4) | (byte(5) << 8);
            const int height = byte(6) | (byte(7) << 8);
            // Widened before multiplying, because two 16-bit sizes can overflow an int.
            if (!has(8 + static_cast<qsizetype>(widthBytes) * height))
                break;
            QImage image(widthBytes * 8, height, QImage::Format_Grayscale8);
            for (int y = 0; y < height; ++y) {
                uchar* row = image.scanLine(y);
                for (int x = 0; x < widthBytes * 8; ++x) {
                    const unsigned char packed = byte(8 + static_cast<qsizetype>(y) * widthBytes + x / 8);
                    // The highest bit is the leftmost dot and a set bit prints black: x = 10 tests
                    // mask 0x20 of the row's second byte.
                    row[x] = (packed & (0x80 >> (x % 8))) != 0 ? 0 : 255;
                }
            }
            stream.printed.append({{}, image, bold, doubleHeight, align});
            at += 8 + static_cast<qsizetype>(widthBytes) * height;
        } else if (c == 0x10 && has(3) && byte(1) == 0x04) {
            ++stream.paperQueries;
            at += 3;
        } else if (c < 0x20) {
            // Skips this byte alone, so the rest of an unknown command is read as data: after ESC
            // d 3, the "d" lands in the text.
            stream.notUnderstood.append(static_cast<char>(c));
            ++at;
        } else {
            line.append(static_cast<char>(c));
            ++at;
        }
    }
    if (!line.isEmpty())
        stream.notUnderstood.append(line); // text never ended by a line feed is never printed
    return stream;
}

QStringList EscPosStream::textLines() const {
    QStringList lines;
    for (const Printed& item : printed)
        if (!item.isRaster())
            lines.append(item.text);
    return lines;
}

} // namespace tillora::testing
