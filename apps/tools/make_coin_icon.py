#!/usr/bin/env python3
"""Writes content/UI/Icons/Coin.png, the coin of the HUD counter, the flying coins and the garage:
a gold disc with a darker rim and a raised inner ring, smoothed at the edges. Run it again after
changing the colours or the size."""
import math
import struct
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SIZE = 64
RIM = (0xB8, 0x7A, 0x12)
FACE = (0xF6, 0xC8, 0x3A)
SHINE = (0xFF, 0xEA, 0x8C)


def write_png(path, width, height, pixels):
    raw = b"".join(b"\0" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    path.write_bytes(png)


def coverage(d, radius):
    """How much of a pixel at distance d from the centre lies inside the radius (1 px soft edge)."""
    return max(0.0, min(1.0, radius - d + 0.5))


def main():
    pixels = bytearray(SIZE * SIZE * 4)
    c = (SIZE - 1) / 2
    for y in range(SIZE):
        for x in range(SIZE):
            d = math.hypot(x - c, y - c)
            alpha = coverage(d, SIZE / 2 - 1)
            colour = RIM
            if d < SIZE / 2 - 6:
                colour = FACE
            # A thin raised ring inside the face, lit from the top left.
            if SIZE / 2 - 15 < d < SIZE / 2 - 11:
                lit = (c - x) + (c - y) > 0
                colour = SHINE if lit else RIM
            i = (y * SIZE + x) * 4
            pixels[i:i + 4] = bytes((*colour, int(round(alpha * 255))))
    write_png(ROOT / "content/UI/Icons/Coin.png", SIZE, SIZE, pixels)


if __name__ == "__main__":
    main()
