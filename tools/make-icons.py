#!/usr/bin/env python3
"""Draws the application icons (an accent rounded square with a white "T") and the Windows .ico.

Run from the repository root; the outputs are committed, so a build never runs this.
"""
import struct
import zlib

SIZES = (16, 24, 32, 48, 64, 256)


def png(size):
    radius = size * 0.22
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            cx = min(max(x + 0.5, radius), size - radius)
            cy = min(max(y + 0.5, radius), size - radius)
            inside = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius
            bar = size * 0.25 <= x < size * 0.75 and size * 0.24 <= y < size * 0.36
            stem = size * 0.43 <= x < size * 0.57 and size * 0.24 <= y < size * 0.78
            if not inside:
                row += bytes([0, 0, 0, 0])
            elif bar or stem:
                row += bytes([255, 255, 255, 255])
            else:
                row += bytes([0, 0xD4, 0xFF, 255])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")


def main():
    images = []
    for size in SIZES:
        data = png(size)
        images.append(data)
        with open(f"src/ui/icons/tillora-{size}.png", "wb") as out:
            out.write(data)
    directory = struct.pack("<HHH", 0, 1, len(SIZES))
    offset = 6 + 16 * len(SIZES)
    for size, data in zip(SIZES, images):
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open("src/shell/windows/tillora.ico", "wb") as out:
        out.write(directory + b"".join(images))


if __name__ == "__main__":
    main()
