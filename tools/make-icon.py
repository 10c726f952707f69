#!/usr/bin/env python3
"""Draws the program's icon and writes resources/quelvant.ico (make icon); with --check,
only says whether the committed icon is what the drawing gives.

The picture is a code broken into its fields: four bars on a blue tile, long to short like
the device type, function, access and method they stand for. Each size is laid out on its
own pixel grid so that the bars stay crisp at 16 pixels. Images: 16, 24, 32, 48 and 64
pixels in 16 colours, 256 colours and 32-bit colour with alpha, and 256 pixels as PNG.
Only the Python standard library is used, so the output is the same on every machine.
"""
import struct
import sys
import zlib
from pathlib import Path

SIZES = (16, 24, 32, 48, 64)
TILE_TOP, TILE_BOTTOM = (0x2F, 0x6B, 0xC4), (0x14, 0x34, 0x6E)
BAR_COLOURS = ((0xFF, 0xD3, 0x4D), (0x5C, 0xE1, 0xC6), (0xFF, 0x8F, 0x66), (0xF2, 0xF6, 0xFC))
BAR_LENGTHS = (10, 8, 6, 4)  # in sixteenths of the icon

# The 16 colours of the standard Windows palette, which 4-bit icons are drawn in, without
# anti-aliasing and in the palette's own nearest colours: navy, yellow, aqua, red and white.
VGA_TILE, VGA_BARS = (0, 0, 128), ((255, 255, 0), (0, 255, 255), (255, 0, 0), (255, 255, 255))
VGA_PALETTE = (
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
)


def rounded_rect(x0, y0, x1, y1, radius):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def layout(size, vga):
    """Shapes as (inside-test, colour function) for one size, snapped to its pixels."""
    unit = size / 16
    inset = size // 32
    tile = rounded_rect(inset, inset, size - inset, size - inset, size * 0.19)

    def tile_colour(_x, y):
        if vga:
            return VGA_TILE
        t = y / size
        return tuple(round(a + (b - a) * t) for a, b in zip(TILE_TOP, TILE_BOTTOM))

    shapes = [(tile, tile_colour)]
    left, height = round(3 * unit), max(2, round(2 * unit))
    for i, (length, colour) in enumerate(zip(BAR_LENGTHS, VGA_BARS if vga else BAR_COLOURS)):
        top = round((3 + 3 * i) * unit)
        bar = rounded_rect(left, top, left + round(length * unit), top + height, height * 0.3)
        shapes.append((bar, lambda _x, _y, c=colour: c))
    return shapes


def render(size, vga=False):
    """Rows of (r, g, b, a) pixels, anti-aliased by subsampling unless for the VGA palette."""
    shapes = layout(size, vga)
    subsamples = 1 if vga else 4
    step = 1 / subsamples
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(subsamples):
                for sx in range(subsamples):
                    x, y = px + (sx + 0.5) * step, py + (sy + 0.5) * step
                    colour = None
                    for inside, paint in shapes:
                        if inside(x, y):
                            colour = paint(x, y)
                    if colour is not None:
                        r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            n = subsamples * subsamples
            row.append((round(r / a), round(g / a), round(b / a), round(255 * a / n)) if a else (0, 0, 0, 0))
        rows.append(row)
    return rows


def median_cut(colours, count):
    boxes = [sorted(set(colours))]
    while len(boxes) < count:
        boxes.sort(key=len)
        box = boxes.pop()
        if len(box) < 2:
            boxes.append(box)
            break
        channel = max(range(3), key=lambda c: max(p[c] for p in box) - min(p[c] for p in box))
        box.sort(key=lambda p: p[channel])
        boxes += [box[: len(box) // 2], box[len(box) // 2:]]
    return [tuple(sum(p[c] for p in box) // len(box) for c in range(3)) for box in boxes]


def nearest(palette, colour):
    return min(range(len(palette)), key=lambda i: sum((palette[i][c] - colour[c]) ** 2 for c in range(3)))


def padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def and_mask(rows):
    out = b""
    for row in reversed(rows):
        bits = 0
        for px, pixel in enumerate(row):
            if pixel[3] < 128:
                bits |= 1 << (len(row) - 1 - px)
        out += padded(bits.to_bytes((len(row) + 7) // 8, "big"))
    return out


def bitmap_image(rows, depth):
    size = len(rows)
    if depth == 32:
        palette = []
        xor = b"".join(bytes(v for r, g, b, a in row for v in (b, g, r, a)) for row in reversed(rows))
    else:
        opaque = [p[:3] for row in rows for p in row if p[3] >= 128]
        palette = list(VGA_PALETTE) if depth == 4 else median_cut(opaque, 256)
        palette += [(0, 0, 0)] * ((1 << depth) - len(palette))
        cache = {}
        xor = b""
        for row in reversed(rows):
            indices = [cache.setdefault(p[:3], nearest(palette, p[:3])) if p[3] >= 128 else 0 for p in row]
            if depth == 4:
                indices += [0] * (len(indices) % 2)
                line = bytes(indices[i] << 4 | indices[i + 1] for i in range(0, len(indices), 2))
            else:
                line = bytes(indices)
            xor += padded(line)
    mask = and_mask(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, depth, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + b"".join(bytes((b, g, r, 0)) for r, g, b in palette) + xor + mask


def png_image(rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)
    size = len(rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    images = []  # (size, colour count, bits per pixel, data)
    for size in SIZES:
        rows = render(size)
        images += [(size, 16, 4, bitmap_image(render(size, vga=True), 4)), (size, 0, 8, bitmap_image(rows, 8)),
                   (size, 0, 32, bitmap_image(rows, 32))]
    images.append((256, 0, 32, png_image(render(256))))

    offset = 6 + 16 * len(images)
    directory, data = struct.pack("<HHH", 0, 1, len(images)), b""
    for size, colours, depth, image in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, depth, len(image), offset)
        offset += len(image)
        data += image
    target = Path(__file__).resolve().parent.parent / "resources" / "quelvant.ico"
    if sys.argv[1:] == ["--check"]:
        if not target.exists() or target.read_bytes() != directory + data:
            sys.exit(f"make-icon: {target} is not what this drawing gives; run make icon")
        return
    target.write_bytes(directory + data)
    print(f"{target}: {len(images)} images, {len(directory) + len(data)} bytes")


if __name__ == "__main__":
    main()
