"""Draws a Windows icon (.ico) from a small vector description.

    make_icon.py DESCRIPTION.json OUT.ico [PREVIEW.png]

The description is JSON: "size", the side of the design square in design units, and "shapes",
painted in order over a transparent square. Each shape is one of

    {"rect": [x, y, w, h], "radius": r}       a box with rounded corners
    {"circle": [cx, cy, r]}
    {"polygon": [[x, y], ...], "offset": d}   a closed polygon, grown by d (rounded corners)
    {"polyline": [[x, y], ...]}               an open path (stroke only)

with "fill": "#rrggbb" and/or "stroke": "#rrggbb" plus "width" (design units), and an optional
"opacity". y runs downwards. Edges are anti-aliased from each shape's signed distance, so one
sample per pixel is enough at every size; strokes never get thinner than one pixel, so that the
16-pixel image keeps its lines. Only the standard library is used, and the output is the same
on every run.
"""
import json
import math
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 256)  # 256 is stored as PNG, the others as bitmaps


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def path_distance(px, py, points, closed):
    pairs = list(zip(points, points[1:] + points[:1] if closed else points[1:]))
    return min(segment_distance(px, py, a[0], a[1], b[0], b[1]) for a, b in pairs)


def inside_polygon(px, py, points):
    inside = False
    for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
        if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
            inside = not inside
    return inside


def signed_distance(shape, x, y):
    """Distance from (x, y) to the shape's edge in design units, negative inside."""
    if "rect" in shape:
        rx, ry, w, h = shape["rect"]
        r = shape.get("radius", 0.0)
        qx = abs(x - (rx + w / 2)) - (w / 2 - r)
        qy = abs(y - (ry + h / 2)) - (h / 2 - r)
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r
    if "circle" in shape:
        cx, cy, r = shape["circle"]
        return math.hypot(x - cx, y - cy) - r
    if "polygon" in shape:
        points = [tuple(p) for p in shape["polygon"]]
        d = path_distance(x, y, points, True)
        return (-d if inside_polygon(x, y, points) else d) - shape.get("offset", 0.0)
    return path_distance(x, y, [tuple(p) for p in shape["polyline"]], False)


def colour(text):
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (1, 3, 5))


def render(description, pixels):
    """Premultiplied RGBA floats, rows top first."""
    scale = description["size"] / pixels  # design units per pixel
    image = [[(0.0, 0.0, 0.0, 0.0)] * pixels for _ in range(pixels)]
    for shape in description["shapes"]:
        opacity = shape.get("opacity", 1.0)
        half_stroke = max(shape.get("width", 0.0) / scale, 1.0) / 2
        paints = []
        if "fill" in shape and "polyline" not in shape:
            paints.append((colour(shape["fill"]), lambda d: d))
        if "stroke" in shape:
            paints.append((colour(shape["stroke"]), lambda d: abs(d) - half_stroke))
        for (r, g, b), edge in paints:
            for row in range(pixels):
                line = image[row]
                for col in range(pixels):
                    d = signed_distance(shape, (col + 0.5) * scale, (row + 0.5) * scale) / scale
                    a = max(0.0, min(1.0, 0.5 - edge(d))) * opacity
                    if a > 0.0:
                        pr, pg, pb, pa = line[col]
                        line[col] = (r * a + pr * (1 - a), g * a + pg * (1 - a), b * a + pb * (1 - a), a + pa * (1 - a))
    return image


def straight_bgra(pixel):
    r, g, b, a = pixel
    if a <= 0.0:
        return 0, 0, 0, 0
    return tuple(min(255, round(c / a * 255)) for c in (b, g, r)) + (round(a * 255),)


def straight_rgba(pixel):
    b, g, r, a = straight_bgra(pixel)
    return r, g, b, a


def png(image):
    size = len(image)
    raw = b"".join(b"\0" + bytes(v for p in row for v in straight_rgba(p)) for row in image)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def bitmap(image):
    """A 32-bit icon bitmap: the header gives twice the height (colour rows, then the mask)."""
    size = len(image)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colours = b"".join(bytes(straight_bgra(p)) for row in reversed(image) for p in row)
    mask_row = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(image):
        bits = bytearray(mask_row)
        for col, p in enumerate(row):
            if p[3] <= 0.0:
                bits[col // 8] |= 0x80 >> (col % 8)
        mask += bits
    return header + colours + bytes(mask)


def icon(images):
    entries, blobs = b"", b""
    offset = 6 + 16 * len(images)
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset + len(blobs))
        blobs += data
    return struct.pack("<HHH", 0, 1, len(images)) + entries + blobs


def main(args):
    if len(args) not in (2, 3):
        sys.exit(__doc__)
    with open(args[0], encoding="utf-8") as f:
        description = json.load(f)
    images = {size: render(description, size) for size in SIZES}
    with open(args[1], "wb") as f:
        f.write(icon([(size, png(images[size]) if size == 256 else bitmap(images[size])) for size in SIZES]))
    if len(args) == 3:
        with open(args[2], "wb") as f:
            f.write(png(images[256]))


if __name__ == "__main__":
    main(sys.argv[1:])
