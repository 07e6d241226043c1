#!/usr/bin/env python3
"""Recompresses PNG files in place at the strongest zlib level (the pixels stay the same)."""
import struct
import sys
import zlib


def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)


def repack(path):
    data = open(path, 'rb').read()
    pos, chunks = 8, []
    while pos < len(data):
        (length,) = struct.unpack('>I', data[pos:pos + 4])
        chunks.append((data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]))
        pos += 12 + length
    idat = zlib.compress(zlib.decompress(b''.join(b for k, b in chunks if k == b'IDAT')), 9)
    out = data[:8]
    for kind, body in chunks:
        if kind == b'IDAT':
            if idat is not None:
                out += chunk(b'IDAT', idat)
                idat = None
        else:
            out += chunk(kind, body)
    if len(out) < len(data):
        open(path, 'wb').write(out)


for p in sys.argv[1:]:
    repack(p)
