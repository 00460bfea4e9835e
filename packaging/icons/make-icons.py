#!/usr/bin/env python3
"""Draws the three programs' menu icons: one SVG each, PNGs at the hicolor theme's usual sizes, and a
Windows icon file (.ico) each that the Windows programs carry as their icon resource.

The shapes are given once, on a 256-unit canvas, and written both as SVG and, sampled 4 x 4 per
pixel, as PNG; run it again after changing a shape: packaging/icons/make-icons.py
"""
import math
import os
import struct
import zlib

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# The sizes Windows asks an icon file for (Start menu, taskbar, title bar, Explorer's views).
ICO_SIZES = (16, 24, 32, 48, 64, 256)
WHITE = (255, 255, 255)


def star(cx, cy, outer, inner):
    points = []
    for i in range(10):
        radius = outer if i % 2 == 0 else inner
        angle = -math.pi / 2 + i * math.pi / 5
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return ("polygon", points)


def icons():
    """Each icon: its name and its shapes, drawn in order, each ("kind", geometry..., colour)."""
    def card(colour):
        return [("rrect", 16, 16, 240, 240, 44, colour), ("rrect", 40, 72, 216, 184, 14, WHITE)]

    blue, green, orange = (31, 95, 168), (46, 125, 79), (201, 113, 26)
    return {
        # An identity card: photo and text lines.
        "zrd700k-police": card(blue) + [
            ("circle", 84, 116, 20, blue), ("rrect", 60, 140, 108, 168, 10, blue),
            ("rrect", 124, 102, 196, 114, 4, blue), ("rrect", 124, 126, 196, 138, 4, blue),
            ("rrect", 124, 150, 172, 162, 4, blue)],
        # A room key card with a keyhole.
        "zrd700k-doorlock": [("rrect", 16, 16, 240, 240, 44, green), ("rrect", 72, 36, 184, 220, 16, WHITE),
                             ("circle", 128, 108, 26, green),
                             ("polygon", [(116, 120), (140, 120), (152, 184), (104, 184)], green)],
        # A member card: magnetic stripe and a star.
        "zrd700k-member": card(orange) + [("rect", 40, 94, 216, 118, orange), star(84, 150, 24, 10) + (orange,)],
    }


def inside(shape, x, y):
    kind = shape[0]
    if kind == "rect":
        _, x0, y0, x1, y1, _ = shape
        return x0 <= x < x1 and y0 <= y < y1
    if kind == "rrect":
        _, x0, y0, x1, y1, r, _ = shape
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    if kind == "circle":
        _, cx, cy, r, _ = shape
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    points = shape[1]
    result = False
    for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            result = not result
    return result


def png(shapes, size):
    samples = 4
    scale = 256 / size
    rows = []
    for py in range(size):
        row = bytearray([0])  # no filter
        for px in range(size):
            red = green = blue = alpha = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    y = (py + (sy + 0.5) / samples) * scale
                    colour = None
                    for shape in shapes:
                        if inside(shape, x, y):
                            colour = shape[-1]
                    if colour is not None:
                        red, green, blue, alpha = red + colour[0], green + colour[1], blue + colour[2], alpha + 1
            if alpha:
                row += bytes((red // alpha, green // alpha, blue // alpha, 255 * alpha // samples ** 2))
            else:
                row += bytes(4)
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
            + chunk(b"IEND", b""))


def svg(shapes):
    def fill(colour):
        return "#%02x%02x%02x" % colour

    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">']
    for shape in shapes:
        kind = shape[0]
        if kind in ("rect", "rrect"):
            x0, y0, x1, y1 = shape[1:5]
            r = shape[5] if kind == "rrect" else 0
            parts.append('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>'
                         % (x0, y0, x1 - x0, y1 - y0, r, fill(shape[-1])))
        elif kind == "circle":
            parts.append('<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (shape[1], shape[2], shape[3], fill(shape[-1])))
        else:
            points = " ".join("%.2f,%.2f" % point for point in shape[1])
            parts.append('<polygon points="%s" fill="%s"/>' % (points, fill(shape[-1])))
    parts.append("</svg>\n")
    return "\n".join(parts)


def ico(pngs):
    """An icon file whose images are the PNGs given ({size: png}), as Windows Vista and later read it."""
    header = struct.pack("<HHH", 0, 1, len(pngs))
    entries, offset = b"", 6 + 16 * len(pngs)
    for size, data in pngs.items():
        # A width or height of 256 is written as 0; planes 1, 32 bits a pixel.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return header + entries + b"".join(pngs.values())


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    for name, shapes in icons().items():
        with open(os.path.join(folder, name + ".svg"), "w") as out:
            out.write(svg(shapes))
        pngs = {size: png(shapes, size) for size in SIZES}
        for size, data in pngs.items():
            os.makedirs(os.path.join(folder, str(size)), exist_ok=True)
            with open(os.path.join(folder, str(size), name + ".png"), "wb") as out:
                out.write(data)
        with open(os.path.join(folder, name + ".ico"), "wb") as out:
            out.write(ico({size: pngs[size] for size in ICO_SIZES}))


if __name__ == "__main__":
    main()
