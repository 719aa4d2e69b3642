/*
 * Builds printer commands as byte strings and reads the one-byte paper answer. The functions keep
 * no state and send nothing; the caller joins the results in the order the printer is to obey
 * them.
 */
#include "EscPos.h"

namespace tillora::escpos {
namespace {

constexpr char Esc = 0x1B;
constexpr char Gs = 0x1D;
constexpr char Dle = 0x10;
constexpr char Eot = 0x04;

// The length is passed along because commands may hold zero bytes, where a C string would end.
QByteArray bytes(std::initializer_list<char> list) {
    return {list.begin(), static_cast<qsizetype>(list.size())};
}

} // namespace

QByteArray initialise() {
    return bytes({Esc, '@'});
}

QByteArray codePage437() {
    return bytes({Esc, 't', 0});
}

QByteArray align(Align how) {
    return bytes({Esc, 'a', static_cast<char>(how)});
}

QByteArray bold(bool on) {
    return bytes({Esc, 'E', static_cast<char>(on ? 1 : 0)});
}

QByteArray doubleHeight(bool on) {
    return bytes({Gs, '!', static_cast<char>(on ? 0x01 : 0x00)});
}

QByteArray feedAndPartialCut(unsigned char dots) {
    return bytes({Gs, 'V', 66, static_cast<char>(dots)});
}

QByteArray kickDrawer(DrawerPin pin) {
    // The times count in units of 2 ms: 25 is 50 ms, 250 is 500 ms.
    return bytes({Esc, 'p', static_cast<char>(pin), 25, static_cast<char>(250)});
}

QByteArray raster(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // Rounded up to whole bytes: 10 dots take 2 bytes, and the 6 spare bits stay 0, which is
    // white.
    const int widthBytes = (grey.width() + 7) / 8;
    const int height = grey.height();
    // Sizes go low byte first: 300 rows are sent as 44, 1.
    QByteArray out = bytes({Gs, 'v', '0', 0, static_cast<char>(widthBytes & 0xFF),
                            static_cast<char>((widthBytes >> 8) & 0xFF), static_cast<char>(height & 0xFF),
                            static_cast<char>((height >> 8) & 0xFF)});
    out.reserve(out.size() + static_cast<qsizetype>(widthBytes) * height);
    for (int y = 0; y < height; ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int byteIndex = 0; byteIndex < widthBytes; ++byteIndex) {
            unsigned char packed = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = byteIndex * 8 + bit;
                if (x < grey.width() && row[x] < 128)
                    packed |= static_cast<unsigned char>(0x80 >> bit);
            }
            out.append(static_cast<char>(packed));
        }
    }
    return out;
}

QByteArray paperStatusQuery() {
    return bytes({Dle, Eot, 4});
}

bool reportsPaperOut(unsigned char status) {
    // 0x12 gives false, 0x72 gives true.
    return (status & 0x60) != 0;
}

} // namespace tillora::escpos
