#pragma once

#include <QByteArray>
#include <QImage>

namespace tillora::escpos {

// The ESC/POS commands the terminal sends, as bytes.

enum class Align : char { Left = 0, Centre = 1, Right = 2 };
enum class DrawerPin : char { Pin2 = 0, Pin5 = 1 };

// ESC @: clears the printer's modes and buffer.
[[nodiscard]] QByteArray initialise();
// ESC t 0: code page 437, the one every ESC/POS printer has.
[[nodiscard]] QByteArray codePage437();
[[nodiscard]] QByteArray align(Align how);
[[nodiscard]] QByteArray bold(bool on);
// GS !: double height only, so a line keeps its columns.
[[nodiscard]] QByteArray doubleHeight(bool on);
// GS V 66 n: feeds n dots past the cutter, then cuts leaving a hinge.
[[nodiscard]] QByteArray feedAndPartialCut(unsigned char dots);
// ESC p: the drawer's usual pulse, 50 ms on and 500 ms off.
[[nodiscard]] QByteArray kickDrawer(DrawerPin pin);
// GS v 0: the image as black dots where it is darker than mid-grey, eight dots a byte.
[[nodiscard]] QByteArray raster(const QImage& image);
// DLE EOT 4: asks for the paper sensors' state; the printer answers one byte.
[[nodiscard]] QByteArray paperStatusQuery();
// The answer's paper-end bits (5 and 6).
[[nodiscard]] bool reportsPaperOut(unsigned char status);

} // namespace tillora::escpos
