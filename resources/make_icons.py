#!/usr/bin/env python3
"""make_icons.py: draws the program's icons (a page with a link arrow) and writes them as .ico files.

Run from anywhere: python3 resources/make_icons.py. Writes big.ico (16x16 and 32x32) and small.ico
(16x16) beside this script, 16 colours each, and in each of them after those images the same art in
32-bit colour with an alpha channel at 16 to 256 pixels, so that the system picks a sharp image at
any DPI and in the shell's large views. The 32-bit images are drawn at four times their size and
reduced with ImageMagick's convert (package imagemagick), which smooths their edges; the 256-pixel
one is stored as PNG, as the icon format allows for that size.
"""
import os
import struct
import subprocess
import tempfile
import zlib

# The 16-colour palette of the classic system colours, as (r, g, b).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREY, SILVER, WHITE, NAVY, BLUE, TEAL, YELLOW = 0, 8, 7, 15, 4, 12, 6, 11
CLEAR = None  # transparent: the AND mask shows the background


def draw(size):
    """A white page with a folded corner, text lines, and a blue arrow curving back into it."""
    grid = [[CLEAR] * size for _ in range(size)]
    s = size / 16.0

    def px(x, y, colour):
        if 0 <= x < size and 0 <= y < size:
            grid[y][x] = colour

    left, right, top, bottom = int(2 * s), int(12 * s) - 1, int(1 * s), int(15 * s) - 1
    fold = int(3 * s)
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if x > right - fold and y < top + fold and (x - (right - fold)) > (y - top):
                continue  # the cut-off corner
            edge = x in (left, right) or y in (top, bottom)
            px(x, y, BLACK if edge else WHITE)
    for i in range(fold + 1):  # the fold's diagonal and its shadow
        px(right - fold + i, top + i, BLACK)
        for j in range(i):
            px(right - fold + j, top + i, SILVER)
    px(right - fold, top + fold, BLACK)
    for i in range(fold + 1):
        px(right - fold + i, top + fold, BLACK)
        px(right - fold, top + i, BLACK)
    # Text lines.
    step = max(2, int(2 * s))
    for row, y in enumerate(range(top + fold + step, bottom - step + 1, step)):
        width = (right - left - int(3 * s)) if row % 2 == 0 else (right - left - int(5 * s))
        for x in range(left + int(2 * s), left + int(2 * s) + max(1, width)):
            px(x, y, GREY)
    # The arrow: a hook from the right edge, pointing left into the page.
    thick = max(1, int(s))
    ax0, ax1 = int(7 * s), int(15 * s) - 1
    ay = int(10 * s)
    for t in range(thick + 1):
        for x in range(ax0, ax1 + 1):
            px(x, ay + t, BLUE)
        for y in range(int(5 * s), ay + 1):
            px(ax1 - t, y, BLUE)
    head = int(3 * s)
    for i in range(head + 1):
        for y in range(ay - i, ay + thick + i + 1):
            px(ax0 - head + i, y, NAVY if i == 0 else BLUE)
    return grid


def bitmap(grid):
    """The BITMAPINFOHEADER, palette, 4-bit colour rows and 1-bit mask rows of one image."""
    size = len(grid)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    colour_rows, mask_rows = b"", b""
    for row in reversed(grid):  # bottom-up
        nibbles = [0 if c is None else c for c in row]
        data = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2))
        colour_rows += data + b"\0" * ((4 - len(data) % 4) % 4)
        bits = 0
        mask = bytearray()
        for i, c in enumerate(row):
            bits = (bits << 1) | (1 if c is None else 0)
            if i % 8 == 7:
                mask.append(bits)
                bits = 0
        mask_rows += bytes(mask) + b"\0" * ((4 - len(mask) % 4) % 4)
    return header + palette + colour_rows + mask_rows


# The sizes of the 32-bit images: the shell's small and large icons at 100 % to 200 %, and its views.
TRUE_COLOUR_SIZES = [16, 20, 24, 32, 40, 48, 64, 96, 128, 256]


def rgba(size):
    """The art at size pixels as rows of (r, g, b, a): drawn at four times the size, reduced by convert."""
    big = draw(size * 4)
    pam = b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (size * 4, size * 4)
    pam += b"".join(bytes(PALETTE[c] + (255,)) if c is not None else b"\0\0\0\0" for row in big for c in row)
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "art.pam")
        with open(source, "wb") as f:
            f.write(pam)
        raw = subprocess.run(["convert", source, "-filter", "Box", "-resize", "%dx%d" % (size, size),
                              "-depth", "8", "rgba:-"], check=True, stdout=subprocess.PIPE).stdout
    if len(raw) != size * size * 4:
        raise SystemExit("convert gave %d bytes for a %d-pixel image" % (len(raw), size))
    return [[tuple(raw[(y * size + x) * 4:(y * size + x) * 4 + 4]) for x in range(size)] for y in range(size)]


def true_colour_bitmap(pixels):
    """A 32-bit BITMAPINFOHEADER image (BGRA rows bottom-up) with the 1-bit mask older systems read."""
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour_rows, mask_rows = b"", b""
    for row in reversed(pixels):
        colour_rows += b"".join(struct.pack("<BBBB", b, g, r, a) for (r, g, b, a) in row)
        bits, mask = 0, bytearray()
        for i, (_, _, _, a) in enumerate(row):
            bits = (bits << 1) | (1 if a < 128 else 0)
            if i % 8 == 7:
                mask.append(bits)
                bits = 0
        if size % 8:
            mask.append(bits << (8 - size % 8))
        mask_rows += bytes(mask) + b"\0" * ((4 - len(mask) % 4) % 4)
    return header + colour_rows + mask_rows


def png(pixels):
    """The image as a PNG file (8-bit RGBA), the form of a 256-pixel icon image."""
    size = len(pixels)
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write_ico(path, sizes):
    # The 16-colour images first, as they have always been, then the 32-bit ones.
    entries = [(size, 16, 4, bitmap(draw(size))) for size in sizes]
    for size in TRUE_COLOUR_SIZES:
        pixels = rgba(size)
        entries.append((size, 0, 32, png(pixels) if size == 256 else true_colour_bitmap(pixels)))
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for size, colours, bits, image in entries:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits, len(image), offset)
        offset += len(image)
    out += b"".join(image for _, _, _, image in entries)
    with open(path, "wb") as f:
        f.write(out)


def preview(path, size):
    """A PPM of one image, scaled up, for looking at it while drawing."""
    grid = draw(size)
    scale = 8
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (size * scale, size * scale))
        for row in grid:
            line = b"".join(bytes(PALETTE[c] if c is not None else (0, 128, 128)) * scale for c in row)
            f.write(line * scale)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_ico(os.path.join(here, "big.ico"), [16, 32])
    write_ico(os.path.join(here, "small.ico"), [16])
    if os.environ.get("ZOLVANE_ICON_PREVIEW"):
        preview(os.environ["ZOLVANE_ICON_PREVIEW"] + "-16.ppm", 16)
        preview(os.environ["ZOLVANE_ICON_PREVIEW"] + "-32.ppm", 32)
