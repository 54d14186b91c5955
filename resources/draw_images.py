#!/usr/bin/env python3
"""Draws the program's own pictures beside this script: icon 128 as PNG files of 16, 32 and 48
pixels (the program's windows) and of 128 and 256 pixels (the desktop's icon theme), icon 128 as
an SVG file (the theme's scalable icon), and bitmap 131 (the About box's picture). Plain Python,
no imaging library: in the PNG files shapes are filled with 4 x 4 supersampling, and the SVG file
holds the same shapes. Run it again after changing a drawing and commit what it wrote."""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 4
SVG_SIZE = 256  # the SVG file's own units; the theme scales it to any size


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples, top row first."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                  chunk(b"IEND", b""))


class Canvas:
    def __init__(self, size):
        self.size = size
        self.pixels = [[(0.0, 0.0, 0.0, 0.0) for _ in range(size)] for _ in range(size)]

    def fill(self, inside, colour, alpha=1.0):
        """Paints `colour` where inside(x, y) holds; x and y run from 0 to 1 over the canvas."""
        n = self.size
        for py in range(n):
            for px in range(n):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside((px + (sx + 0.5) / SAMPLES) / n, (py + (sy + 0.5) / SAMPLES) / n):
                            hits += 1
                if not hits:
                    continue
                cover = alpha * hits / (SAMPLES * SAMPLES)
                r0, g0, b0, a0 = self.pixels[py][px]
                a = cover + a0 * (1 - cover)
                mix = lambda new, old: (new * cover + old * a0 * (1 - cover)) / a
                self.pixels[py][px] = (mix(colour[0], r0), mix(colour[1], g0), mix(colour[2], b0), a)

    def rows(self):
        return [[(round(r), round(g), round(b), round(a * 255)) for r, g, b, a in row] for row in self.pixels]


class SvgCanvas:
    """The same drawing calls as Canvas, kept as SVG elements."""

    def __init__(self):
        self.defs = []
        self.elements = []

    def fill(self, shape, colour, alpha=1.0):
        attributes = ' fill="#%02x%02x%02x"' % tuple(colour)
        if alpha != 1.0:
            attributes += ' fill-opacity="%g"' % alpha
        self.elements.append(shape.svg(self.defs, attributes))

    def text(self):
        lines = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' %
                 ((SVG_SIZE,) * 4), "  <!-- Drawn by draw_images.py -->"]
        if self.defs:
            lines += ["  <defs>"] + ["    " + d for d in self.defs] + ["  </defs>"]
        lines += ["  " + e for e in self.elements] + ["</svg>", ""]
        return "\n".join(lines)


def number(value):
    """A coordinate from the unit square in the SVG file's units; two decimals are plenty."""
    text = "%.2f" % (value * SVG_SIZE)
    return text.rstrip("0").rstrip(".")


def rect_element(left, top, right, bottom, radius, attributes=""):
    rounding = ' rx="%s"' % number(radius) if radius else ""
    return '<rect x="%s" y="%s" width="%s" height="%s"%s%s/>' % (
        number(left), number(top), number(right - left), number(bottom - top), rounding, attributes)


class Shape:
    """A region of the unit square: called with a point (x, y) it tells whether the point is
    inside, for Canvas; svg(defs, attributes) gives the same region as an SVG element, for
    SvgCanvas, adding to `defs` what the element refers to."""

    def __init__(self, inside, svg):
        self.inside = inside
        self.svg = svg

    def __call__(self, x, y):
        return self.inside(x, y)


def rounded_rect(left, top, right, bottom, radius):
    def inside(x, y):
        if not (left <= x <= right and top <= y <= bottom):
            return False
        cx = min(max(x, left + radius), right - radius)
        cy = min(max(y, top + radius), bottom - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return Shape(inside, lambda defs, attributes: rect_element(left, top, right, bottom, radius, attributes))


def circle(cx, cy, radius):
    return Shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2,
                 lambda defs, attributes: '<circle cx="%s" cy="%s" r="%s"%s/>' % (
                     number(cx), number(cy), number(radius), attributes))


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result

    def svg(defs, attributes):
        return '<polygon points="%s"%s/>' % (" ".join("%s,%s" % (number(x), number(y)) for x, y in points), attributes)
    return Shape(inside, svg)


def clip(shape, left, top, right, bottom):
    def svg(defs, attributes):
        box = rect_element(left, top, right, bottom, 0)
        # One clip path per box, shared by the shapes cut to it.
        names = [d for d in defs if d.endswith(">%s</clipPath>" % box)]
        if names:
            name = names[0].split('"')[1]
        else:
            name = "clip%d" % len(defs)
            defs.append('<clipPath id="%s">%s</clipPath>' % (name, box))
        return '<g clip-path="url(#%s)">%s</g>' % (name, shape.svg(defs, attributes))
    return Shape(lambda x, y: left <= x <= right and top <= y <= bottom and shape(x, y), svg)


def photo(canvas, left, top, right, bottom, frame, sky, hills, sun):
    """A photograph: a white frame around a landscape with a sun and two hills."""
    canvas.fill(rounded_rect(left, top, right, bottom, 0.03), frame)
    pad = (right - left) * 0.08
    il, it, ir, ib = left + pad, top + pad, right - pad, bottom - pad
    canvas.fill(rounded_rect(il, it, ir, ib, 0.01), sky)
    w, h = ir - il, ib - it
    canvas.fill(clip(circle(il + w * 0.72, it + h * 0.3, h * 0.14), il, it, ir, ib), sun)
    canvas.fill(clip(polygon([(il, ib), (il + w * 0.35, it + h * 0.4), (il + w * 0.7, ib)]), il, it, ir, ib), hills[0])
    canvas.fill(clip(polygon([(il + w * 0.35, ib), (il + w * 0.68, it + h * 0.55), (ir, ib)]), il, it, ir, ib), hills[1])


def icon(c):
    """Icon 128 on canvas c: a photograph on a blue tile with an arrow pointing down, for a file
    made smaller."""
    c.fill(rounded_rect(0.03, 0.03, 0.97, 0.97, 0.18), (38, 98, 178))
    photo(c, 0.12, 0.14, 0.70, 0.62, (250, 250, 250), (142, 200, 240), ((60, 150, 80), (40, 120, 64)), (255, 204, 64))
    # The arrow: a shaft and a head, white with an orange core.
    c.fill(polygon([(0.66, 0.38), (0.84, 0.38), (0.84, 0.62), (0.94, 0.62), (0.75, 0.88), (0.56, 0.62), (0.66, 0.62)]),
           (255, 255, 255))
    c.fill(polygon([(0.70, 0.43), (0.80, 0.43), (0.80, 0.66), (0.86, 0.66), (0.75, 0.81), (0.64, 0.66), (0.70, 0.66)]),
           (244, 140, 36))
    return c


def credits_picture(size):
    """Bitmap 131: two photographs, one large and one small, on the dialog's grey."""
    c = Canvas(size)
    c.fill(lambda x, y: True, (212, 208, 200))
    photo(c, 0.06, 0.08, 0.80, 0.66, (255, 255, 255), (150, 205, 240), ((70, 160, 90), (46, 128, 70)), (255, 210, 70))
    photo(c, 0.52, 0.56, 0.94, 0.90, (255, 255, 255), (150, 205, 240), ((70, 160, 90), (46, 128, 70)), (255, 210, 70))
    return c


def main():
    for size in (16, 32, 48, 128, 256):
        write_png(os.path.join(HERE, "icon128_%d.png" % size), size, size, icon(Canvas(size)).rows())
    with open(os.path.join(HERE, "icon128.svg"), "w") as out:
        out.write(icon(SvgCanvas()).text())
    write_png(os.path.join(HERE, "bitmap131.png"), 64, 64, credits_picture(64).rows())


if __name__ == "__main__":
    main()
