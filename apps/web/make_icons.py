#!/usr/bin/env python3
"""Writes the page's icons (page/icon-192.png, page/icon-512.png) from the first car's HUD icon:
the car scaled up without smoothing on the page's background, inside the safe zone that
launchers may crop to a circle. Run it again after the car icon changes."""
import struct
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BACKGROUND = (0x10, 0x16, 0x1F, 255)


def read_png(path):
    data = path.read_bytes()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 6, "an 8-bit RGBA icon is expected"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, rows, stride, prev = zlib.decompress(idat), [], width * 4, bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, rows


def write_png(path, size, pixel):
    raw = b"".join(b"\0" + bytes(c for x in range(size) for c in pixel(x, y)) for y in range(size))
    chunk = lambda kind, body: struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    width, height, rows = read_png(ROOT / "content/UI/Icons/Car1.png")
    for size in (192, 512):
        scale = size * 0.75 / width  # the icon fills three quarters: inside the maskable safe zone
        offset = (size - width * scale) / 2

        def pixel(x, y):
            u, v = int((x - offset) / scale), int((y - offset) / scale)
            if 0 <= u < width and 0 <= v < height and x >= offset and y >= offset:
                r, g, b, a = rows[v][u * 4:u * 4 + 4]
                if a:
                    k = a / 255
                    return tuple(int(c * k + bg * (1 - k)) for c, bg in zip((r, g, b), BACKGROUND[:3])) + (255,)
            return BACKGROUND

        write_png(Path(__file__).parent / "page" / f"icon-{size}.png", size, pixel)


main()
