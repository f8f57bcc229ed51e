#!/usr/bin/env python3
"""Draws the program's icon, three lettered cubes, into app/res/Tessaron.ico.

Standard library only, so that anyone can regenerate the icon; the build uses
the committed file and never runs this script.  Usage: make-icon.py [OUTPUT]
"""
import math
import os
import struct
import sys
import zlib

# The images of the icon group, in group order: (pixels, bits per pixel).
# 256 is stored as PNG, everything else as a DIB with its AND mask.
IMAGES = [
    (48, 4), (32, 4), (24, 4), (16, 4),
    (48, 8), (32, 8), (24, 8), (16, 8),
    (256, 32),
    (48, 32), (32, 32), (24, 32), (16, 32),
]

SUPERSAMPLE = 8          # samples per output pixel along each axis
LETTERS_FROM = 32        # below this size the letters would be noise

# 6 x 8 capitals with two-cell strokes for the large image, '#' is ink.
GLYPHS = {
    "D": ["#####.", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##", "#####."],
    "P": ["#####.", "##..##", "##..##", "##..##", "#####.", "##....", "##....", "##...."],
    "I": ["######", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "######"],
}
# 3 x 5 capitals for the small sizes, where 5 x 7 strokes would blur.
SMALL_GLYPHS = {
    "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "P": ["##.", "#.#", "##.", "#..", "#.."],
    "I": ["###", ".#.", ".#.", ".#.", "###"],
}

# Cubes by their lower corner in a right-handed grid (z up), with base colour
# and letter.  Seen isometrically the top one rests on the two lower ones.
CUBES = [
    ((0, 0, 1), (232, 72, 60), "P"),
    ((0, 1, 0), (52, 168, 83), "D"),
    ((1, 0, 0), (56, 112, 222), "I"),
]
OUTLINE = (28, 30, 40)
INK = (255, 255, 255)

COS30 = math.cos(math.radians(30))


def project(p):
    x, y, z = p
    return ((x - y) * COS30, (x + y) * 0.5 - z)


def shade(rgb, f):
    return tuple(max(0, min(255, round(c * f))) for c in rgb)


def lighten(rgb, f):
    return tuple(round(c + (255 - c) * f) for c in rgb)


def add(a, b):
    return tuple(i + j for i, j in zip(a, b))


class Canvas:
    """A supersampled canvas of palette indices; index 0 is transparent."""

    def __init__(self, size):
        self.n = size * SUPERSAMPLE
        self.px = [0] * (self.n * self.n)
        self.colours = [None]

    def colour(self, rgb):
        if rgb not in self.colours:
            self.colours.append(rgb)
        return self.colours.index(rgb)

    def fill(self, poly, rgb):
        """Fills a convex polygon given in canvas pixels."""
        c = self.colour(rgb)
        n = self.n
        ys = [p[1] for p in poly]
        y0 = max(0, math.floor(min(ys)))
        y1 = min(n - 1, math.ceil(max(ys)))
        edges = list(zip(poly, poly[1:] + poly[:1]))
        for row in range(y0, y1 + 1):
            yc = row + 0.5
            xs = []
            for (ax, ay), (bx, by) in edges:
                if (ay <= yc < by) or (by <= yc < ay):
                    xs.append(ax + (yc - ay) * (bx - ax) / (by - ay))
            if len(xs) < 2:
                continue
            left = max(0, math.ceil(min(xs) - 0.5))
            right = min(n, math.ceil(max(xs) - 0.5))
            if right > left:
                base = row * n
                self.px[base + left:base + right] = [c] * (right - left)

    def downsample(self):
        """Box-filters to output pixels: rows of (r, g, b, a), a in 0..255."""
        s, n = SUPERSAMPLE, self.n
        size = n // s
        rows = []
        for oy in range(size):
            row = []
            for ox in range(size):
                r = g = b = count = 0
                for sy in range(oy * s, oy * s + s):
                    base = sy * n + ox * s
                    for c in self.px[base:base + s]:
                        if c:
                            cr, cg, cb = self.colours[c]
                            r += cr
                            g += cg
                            b += cb
                            count += 1
                if count:
                    row.append((round(r / count), round(g / count), round(b / count),
                                round(255 * count / (s * s))))
                else:
                    row.append((0, 0, 0, 0))
            rows.append(row)
        return rows


def inset(poly, d):
    """Shrinks a rhombus towards its centre so each edge moves in by d."""
    cx = sum(p[0] for p in poly) / len(poly)
    cy = sum(p[1] for p in poly) / len(poly)
    # Distance from the centre to the first edge, to turn d into a ratio.
    (ax, ay), (bx, by) = poly[0], poly[1]
    ex, ey = bx - ax, by - ay
    dist = abs((cx - ax) * ey - (cy - ay) * ex) / math.hypot(ex, ey)
    k = max(0.0, 1 - d / dist)
    return [(cx + (x - cx) * k, cy + (y - cy) * k) for x, y in poly]


def draw(size):
    canvas = Canvas(size)
    # Fit the scene's projection into the image with a small margin.
    corners = [project((x + dx, y + dy, z + dz))
               for (x, y, z), _, _ in CUBES
               for dx in (0, 1) for dy in (0, 1) for dz in (0, 1)]
    minx = min(p[0] for p in corners)
    maxx = max(p[0] for p in corners)
    miny = min(p[1] for p in corners)
    maxy = max(p[1] for p in corners)
    margin = 0.02 * canvas.n
    unit = min((canvas.n - 2 * margin) / (maxx - minx), (canvas.n - 2 * margin) / (maxy - miny))
    offx = (canvas.n - (maxx - minx) * unit) / 2 - minx * unit
    offy = (canvas.n - (maxy - miny) * unit) / 2 - miny * unit

    def to_canvas(p):
        sx, sy = project(p)
        return (offx + sx * unit, offy + sy * unit)

    line = max(0.7, size / 90) * SUPERSAMPLE
    glyphs = GLYPHS if size >= 64 else SMALL_GLYPHS

    # Farther cubes first; in this arrangement none overlaps another on screen
    # except along shared edges, so the order only settles those edges.
    for (x, y, z), base, letter in sorted(CUBES, key=lambda c: sum(c[0])):
        top = [(x, y, z + 1), (x + 1, y, z + 1), (x + 1, y + 1, z + 1), (x, y + 1, z + 1)]
        left = [(x, y + 1, z + 1), (x + 1, y + 1, z + 1), (x + 1, y + 1, z), (x, y + 1, z)]
        right = [(x + 1, y + 1, z + 1), (x + 1, y, z + 1), (x + 1, y, z), (x + 1, y + 1, z)]
        hexagon = [to_canvas(p) for p in
                   [(x, y, z + 1), (x + 1, y, z + 1), (x + 1, y, z), (x + 1, y + 1, z),
                    (x, y + 1, z), (x, y + 1, z + 1)]]
        canvas.fill(hexagon, OUTLINE)
        canvas.fill(inset([to_canvas(p) for p in top], line), lighten(base, 0.35))
        canvas.fill(inset([to_canvas(p) for p in left], line), base)
        canvas.fill(inset([to_canvas(p) for p in right], line), shade(base, 0.68))
        if size < LETTERS_FROM:
            continue
        # The letter stands on the left face: across along +x, down along -z.
        glyph = glyphs[letter]
        rows, cols = len(glyph), len(glyph[0])
        height = 0.66
        cell = height / rows
        width = cell * cols
        origin = (x + (1 - width) / 2, y + 1, z + 1 - (1 - height) / 2)
        for r, bits in enumerate(glyph):
            for col, bit in enumerate(bits):
                if bit != "#":
                    continue
                p0 = add(origin, (col * cell, 0, -r * cell))
                quad = [p0, add(p0, (cell, 0, 0)), add(p0, (cell, 0, -cell)), add(p0, (0, 0, -cell))]
                # A hair of overlap so neighbouring cells leave no seam.
                q = [to_canvas(p) for p in quad]
                cx = sum(p[0] for p in q) / 4
                cy = sum(p[1] for p in q) / 4
                grow = 1.04
                canvas.fill([(cx + (px - cx) * grow, cy + (py - cy) * grow) for px, py in q], INK)
    return canvas.downsample()


# Output formats.

def png(rows):
    size = len(rows)
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def opaque(px):
    return px[3] >= 128


def and_mask(rows):
    size = len(rows)
    stride = ((size + 31) // 32) * 4
    out = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, px in enumerate(row):
            if not opaque(px):
                line[x // 8] |= 0x80 >> (x % 8)
        out += line
    return bytes(out)


def palette(rows, count):
    """Picks count - 1 colours for the opaque pixels by k-means; entry 0 is
    black, which stands under the transparent pixels."""
    pixels = [px[:3] for row in rows for px in row if opaque(px)]
    unique = sorted(set(pixels))
    if len(unique) <= count - 1:
        centres = list(unique)
    else:
        # Seed with the most frequent colours, spread out by a greedy pick.
        freq = {}
        for p in pixels:
            freq[p] = freq.get(p, 0) + 1
        ranked = sorted(unique, key=lambda p: -freq[p])
        centres = [ranked[0]]
        while len(centres) < count - 1:
            best = max(ranked, key=lambda p: min(dist2(p, c) for c in centres) * math.sqrt(freq[p]))
            centres.append(best)
        for _ in range(8):
            sums = [[0, 0, 0, 0] for _ in centres]
            for p in unique:
                i = nearest(p, centres)
                w = freq[p]
                s = sums[i]
                s[0] += p[0] * w
                s[1] += p[1] * w
                s[2] += p[2] * w
                s[3] += w
            centres = [(round(s[0] / s[3]), round(s[1] / s[3]), round(s[2] / s[3])) if s[3] else c
                       for s, c in zip(sums, centres)]
    entries = [(0, 0, 0)] + centres
    entries += [(0, 0, 0)] * (count - len(entries))
    return entries


def dist2(a, b):
    return (a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2 + (a[2] - b[2]) ** 2


def nearest(p, colours):
    return min(range(len(colours)), key=lambda i: dist2(p, colours[i]))


def dib(rows, bits):
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0, 0, 0)
    stride = ((size * bits + 31) // 32) * 4
    body = bytearray()
    if bits == 32:
        for row in reversed(rows):
            for r, g, b, a in row:
                body += bytes((b, g, r, a))
        table = b""
    else:
        colours = palette(rows, 1 << bits)
        table = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
        cache = {}
        for row in reversed(rows):
            indices = []
            for px in row:
                if not opaque(px):
                    indices.append(0)
                    continue
                key = px[:3]
                if key not in cache:
                    cache[key] = 1 + nearest(key, colours[1:])
                indices.append(cache[key])
            line = bytearray(stride)
            if bits == 8:
                line[:size] = bytes(indices)
            else:
                for x, i in enumerate(indices):
                    line[x // 2] |= i << (4 if x % 2 == 0 else 0)
            body += line
    header = header[:20] + struct.pack("<I", len(body) + len(and_mask(rows))) + header[24:]
    return header + table + bytes(body) + and_mask(rows)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "app", "res", "Tessaron.ico")
    pictures = {}
    images = []
    for size, bits in IMAGES:
        if size not in pictures:
            pictures[size] = draw(size)
        rows = pictures[size]
        images.append(png(rows) if size == 256 else dib(rows, bits))
    directory = struct.pack("<HHH", 0, 1, len(IMAGES))
    offset = len(directory) + 16 * len(IMAGES)
    entries = b""
    for (size, bits), data in zip(IMAGES, images):
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 16 if bits == 4 else 0, 0,
                               1, bits, len(data), offset)
        offset += len(data)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "wb") as f:
        f.write(directory + entries + b"".join(images))
    print(out)


if __name__ == "__main__":
    main()
