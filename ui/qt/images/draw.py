#!/usr/bin/env python3
"""Draws the project's own pictures of the windows (24-bit BMP files): the splash
background and the pictures of the about window. Run it again after changing a picture."""
import math
import struct


def bmp(path, width, height, pixel):
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += b"\0" * (row - width * 3)
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def splash(x, y, w=378, h=237):
    # A dark blue field brightening to teal at the lower right, two soft arcs and an
    # amber rule under the captions' place.
    c = mix((10, 30, 66), (18, 104, 138), (x / w) * 0.6 + (y / h) * 0.4)
    for cx, cy, r, k in ((w * 0.15, h * 1.35, h * 1.05, 0.22), (w * 0.05, h * 1.6, h * 1.3, 0.14)):
        d = abs(math.hypot(x - cx, y - cy) - r)
        if d < 10:
            c = mix(c, (120, 190, 220), k * (1 - d / 10))
    if abs(y - int(h * 0.36)) <= 1 and w * 0.45 < x < w - 14:
        c = (232, 160, 48)
    return c


def about(tint):
    def pixel(x, y, w=300, h=110):
        c = mix((250, 250, 252), tint, (y / h) ** 1.5)
        if (x - 40) ** 2 + (y - 55) ** 2 < 26 ** 2:
            c = mix(tint, (255, 255, 255), ((x - 40) ** 2 + (y - 55) ** 2) / (26 ** 2) * 0.5)
        if 80 < x < 280 and 50 <= y <= 52:
            c = (232, 160, 48)
        return c
    return pixel


bmp("winpustaQZ.bmp", 378, 237, splash)
bmp("aboutQZ.bmp", 300, 110, about((30, 80, 150)))
bmp("aboutQZStart.bmp", 300, 110, about((40, 130, 80)))
