#!/usr/bin/env python3
"""Draws the HUD's and the gates' pictograms into content/UI/Icons/: white shapes with a dark
outline on a clear background (the game tints them), plus the red edge vignette of a hit.
Each shape is a signed distance in a -1..1 square (negative inside), sampled 4 x 4 per pixel.
Run it again after changing a shape; the PNGs are committed because the game loads them."""
import math
import struct
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
OUT = ROOT / "content/UI/Icons"


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    path.write_bytes(data)


# ---- distance primitives (y up) ----
def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def box(x0, y0, x1, y1, round_=0.0):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - round_, (y1 - y0) / 2 - round_

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - round_
    return d


def capsule(ax, ay, bx, by, r):
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * t, py - vy * t) - r
    return d


def polygon(points):
    """A convex polygon, points counter-clockwise."""
    edges = []
    for i, (ax, ay) in enumerate(points):
        bx, by = points[(i + 1) % len(points)]
        nx, ny = by - ay, -(bx - ax)
        n = math.hypot(nx, ny)
        edges.append((ax, ay, nx / n, ny / n))
    return lambda x, y: max((x - ax) * nx + (y - ay) * ny for ax, ay, nx, ny in edges)


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def minus(shape, *holes):
    return lambda x, y: max(shape(x, y), *(-h(x, y) for h in holes))


# ---- the pictograms ----
def hand():
    palm = box(-0.42, -0.78, 0.38, 0.02, 0.16)
    index = capsule(-0.16, -0.1, -0.16, 0.72, 0.13)
    knuckles = union(circle(0.08, 0.02, 0.13), circle(0.27, -0.02, 0.12))
    thumb = capsule(-0.42, -0.32, -0.66, -0.02, 0.12)
    cuff = box(-0.36, -0.98, 0.32, -0.8, 0.04)
    return union(palm, index, knuckles, thumb, cuff)


def skull():
    head = union(circle(0, 0.18, 0.66), box(-0.38, -0.62, 0.38, -0.1, 0.12))
    eyes = union(circle(-0.27, 0.08, 0.19), circle(0.27, 0.08, 0.19))
    nose = polygon([(0, -0.08), (-0.09, -0.26), (0.09, -0.26)])
    teeth = union(box(-0.15, -0.66, -0.09, -0.4), box(0.09, -0.66, 0.15, -0.4), box(-0.03, -0.66, 0.03, -0.4))
    return minus(head, eyes, nose, teeth)


def ring():
    return lambda x, y: abs(math.hypot(x, y) - 0.82) - 0.13


def disc():
    return circle(0, 0, 0.92)


def shield():
    body = lambda x, y: max(math.hypot(x + 0.55, y - 0.35) - 1.2, math.hypot(x - 0.55, y - 0.35) - 1.2, y - 0.72)
    band = box(-0.08, -0.7, 0.08, 0.72)
    return minus(body, band)


def saw_blade(cx=0.0, cy=0.0, scale=1.0, teeth=10):
    def d(x, y):
        px, py = (x - cx) / scale, (y - cy) / scale
        a = math.atan2(py, px) / (2 * math.pi) * teeth
        edge = 0.62 + 0.26 * (a - math.floor(a))
        return (math.hypot(px, py) - edge) * scale * 0.8
    return minus(d, circle(cx, cy, 0.16 * scale))


def front_saw():
    return union(saw_blade(0, 0.25, 0.8), box(-0.85, -0.9, 0.85, -0.58, 0.1))


def launcher():
    tube = capsule(-0.5, -0.28, 0.52, 0.42, 0.2)
    base = box(-0.75, -0.85, 0.45, -0.45, 0.1)
    grenade = circle(0.62, 0.72, 0.17)
    return union(tube, base, grenade)


def drone():
    arms = union(capsule(-0.6, -0.6, 0.6, 0.6, 0.08), capsule(-0.6, 0.6, 0.6, -0.6, 0.08))
    rotors = union(*(circle(sx * 0.6, sy * 0.6, 0.3) for sx in (-1, 1) for sy in (-1, 1)))
    hubs = union(*(circle(sx * 0.6, sy * 0.6, 0.1) for sx in (-1, 1) for sy in (-1, 1)))
    body = box(-0.26, -0.26, 0.26, 0.26, 0.08)
    return union(minus(rotors, hubs), arms, body, hubs)


def heart():
    lobes = union(circle(-0.36, 0.28, 0.42), circle(0.36, 0.28, 0.42))
    point = polygon([(-0.74, 0.2), (0, -0.82), (0.74, 0.2), (0, 0.4)])
    return union(lobes, point)


def draw(name, shape, size=96, outline=0.09, dark=(20, 24, 32)):
    step = 2.0 / size

    def pixel(px, py):
        fill = line = 0.0
        for sy in range(4):
            for sx in range(4):
                x = -1 + (px + (sx + 0.5) / 4) * step
                y = 1 - (py + (sy + 0.5) / 4) * step
                d = shape(x, y)
                if d < 0:
                    fill += 1
                elif d < outline:
                    line += 1
        fill, line = fill / 16, line / 16
        a = fill + line
        if a <= 0:
            return (0, 0, 0, 0)
        r, g, b = (int((255 * fill + c * line) / a) for c in dark)
        return (r, g, b, int(round(255 * a)))
    write_png(OUT / f"{name}.png", size, size, pixel)


def vignette(size=64):
    def pixel(px, py):
        # Distance from the nearest edge, 0 at the edge and 1 half way in.
        u = min(px + 0.5, size - px - 0.5, py + 0.5, size - py - 0.5) / (size / 2)
        a = max(0.0, 1 - u / 0.32) ** 1.6
        return (230, 30, 30, int(round(255 * a)))
    write_png(OUT / "HitVignette.png", size, size, pixel)


SHAPES = {
    "Hand": (hand, 0.09), "Skull": (skull, 0.08), "Ring": (ring, 0.0), "Disc": (disc, 0.0),
    "Armour": (shield, 0.09), "Saw": (saw_blade, 0.08), "FrontSaw": (front_saw, 0.08),
    "Launcher": (launcher, 0.08), "Drone": (drone, 0.07), "Heart": (heart, 0.08),
}

if __name__ == "__main__":
    OUT.mkdir(parents=True, exist_ok=True)
    for name in sys.argv[1:] or SHAPES:
        if name == "HitVignette":
            continue
        make, outline = SHAPES[name]
        draw(name, make(), outline=outline)
    vignette()
