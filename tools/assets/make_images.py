#!/usr/bin/python3
"""Draw the installer's images into src/GUI/static/.

  icon.png      256x256  window icon: a glowing orb over a small house
  bg-black.png  800x670  dark teal background of every screen
  orbhaven.png  164x107  logo: orb mark over the word "OrbHaven"

Everything is pixel art drawn on a coarse grid and enlarged with
nearest-neighbour scaling, so the images match the pixel font.  The logo's
lettering uses src/GUI/static/minecraft.ttf (run make_font.py first).  The
output is deterministic: the only randomness comes from a fixed seed.

Usage: make_images.py [STATIC_DIR]
"""

import math
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFont

REPO_ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
STATIC_DIR = os.path.join(REPO_ROOT, "src", "GUI", "static")

TRANSPARENT = (0, 0, 0, 0)

# Palette shared by all images.
GOLD_LIGHT = (255, 244, 176)
GOLD = (245, 196, 48)
GOLD_MID = (222, 160, 26)
GOLD_DARK = (160, 98, 10)
WHITE = (255, 255, 255)
INK = (2, 18, 18)
TEAL_DEEP = (6, 40, 40)
TEAL = (14, 72, 70)
TEAL_LIGHT = (40, 128, 118)


def rgba(colour, alpha=255):
    return colour[:3] + (alpha,)


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def blend_pixel(img, x, y, colour, alpha):
    """Paint colour with the given alpha over what is already at (x, y)."""
    if not (0 <= x < img.width and 0 <= y < img.height) or alpha <= 0:
        return
    r, g, b, a = img.getpixel((x, y))
    src_a = alpha / 255.0
    dst_a = a / 255.0
    out_a = src_a + dst_a * (1 - src_a)
    if out_a == 0:
        return
    out = [round((c_s * src_a + c_d * dst_a * (1 - src_a)) / out_a)
           for c_s, c_d in zip(colour[:3], (r, g, b))]
    img.putpixel((x, y), tuple(out) + (round(out_a * 255),))


def enlarge(img, factor):
    return img.resize((img.width * factor, img.height * factor), Image.NEAREST)


def draw_orb(img, cx, cy, radius, glow):
    """Pixel-art orb: shaded gold sphere with a soft stepped glow around it.

    (cx, cy) is the centre in grid cells (may be fractional), radius in cells,
    glow the width of the halo in cells.
    """
    light_x, light_y = cx - radius * 0.45, cy - radius * 0.45
    for y in range(img.height):
        for x in range(img.width):
            px, py = x + 0.5, y + 0.5
            d = math.hypot(px - cx, py - cy)
            if d <= radius:
                # Shade by the distance from the highlight point.
                t = math.hypot(px - light_x, py - light_y) / (radius * 1.45)
                if t < 0.22:
                    colour = GOLD_LIGHT
                elif t < 0.55:
                    colour = GOLD
                elif t < 0.8:
                    colour = GOLD_MID
                else:
                    colour = GOLD_DARK
                if d > radius - 1.0 and t > 0.55:
                    colour = GOLD_DARK
                img.putpixel((x, y), rgba(colour))
            elif d <= radius + glow:
                # Quantised halo: a few discrete alpha steps look like pixel art.
                t = (d - radius) / glow
                steps = 3
                level = math.ceil((1 - t) * steps) / steps
                blend_pixel(img, x, y, GOLD, round(150 * level * level))


def make_icon():
    grid = 32
    img = Image.new("RGBA", (grid, grid), TRANSPARENT)
    c = grid / 2

    # Round badge so the emblem reads on light and dark task bars alike.
    for y in range(grid):
        for x in range(grid):
            d = math.hypot(x + 0.5 - c, y + 0.5 - c)
            if d <= 15.6:
                shade = mix(TEAL, TEAL_DEEP, min(1.0, (y + 0.5) / grid * 1.2))
                img.putpixel((x, y), rgba(INK if d > 14.6 else shade))
            if 13.6 < d <= 14.6 and y < 14:
                img.putpixel((x, y), rgba(TEAL_LIGHT))

    draw_orb(img, 16, 10.5, 5.2, 3.0)

    # House: roof, walls, lit door and windows.
    for y in range(17, 23):
        half = (y - 17) + 2
        for x in range(16 - half, 16 + half):
            edge = x in (16 - half, 16 + half - 1) or y == 17
            img.putpixel((x, y), rgba(TEAL_LIGHT if edge else TEAL))
    for y in range(23, 28):
        for x in range(9, 23):
            img.putpixel((x, y), rgba(TEAL_DEEP if x not in (9, 22) else TEAL))
    for y in range(24, 28):
        for x in range(15, 17):
            img.putpixel((x, y), rgba(GOLD if y > 24 else GOLD_LIGHT))
    for x0 in (11, 19):
        for y in range(24, 26):
            for x in range(x0, x0 + 2):
                img.putpixel((x, y), rgba(GOLD_MID))
    # Ground.
    for x in range(5, 27):
        img.putpixel((x, 28), rgba(TEAL_LIGHT))
    return enlarge(img, 8)


def bayer4(x, y):
    matrix = ((0, 8, 2, 10), (12, 4, 14, 6), (3, 11, 1, 9), (15, 7, 13, 5))
    return (matrix[y % 4][x % 4] + 0.5) / 16.0


def make_background():
    cell = 4
    width, height = 800, 670
    gw, gh = width // cell, math.ceil(height / cell)
    rng = random.Random(20240101)
    levels = [(0, 6, 6), (0, 14, 14), (0, 22, 22), (0, 30, 30), (2, 38, 37)]
    img = Image.new("RGB", (gw, gh))
    for y in range(gh):
        for x in range(gw):
            # Soft light from the upper centre (behind the logo), dark corners.
            dx = (x + 0.5) / gw - 0.5
            dy = (y + 0.5) / gh - 0.28
            v = max(0.0, 1.0 - math.hypot(dx * 1.3, dy * 1.1) * 1.55)
            v = v * (len(levels) - 1.2) + rng.uniform(-0.12, 0.12)
            base = int(v)
            frac = v - base
            idx = base + (1 if frac > bayer4(x, y) else 0)
            img.putpixel((x, y), levels[max(0, min(len(levels) - 1, idx))])
    # Sparse, faint specks, like dust in the light.
    for _ in range(260):
        x, y = rng.randrange(gw), rng.randrange(gh)
        r, g, b = img.getpixel((x, y))
        img.putpixel((x, y), (r + 6, g + 22, b + 20))
    for _ in range(40):
        x, y = rng.randrange(gw), rng.randrange(gh)
        img.putpixel((x, y), (70, 64, 28))
    return enlarge(img, cell).crop((0, 0, width, height))


def text_mask(text, font):
    """Render text at the font's native pixel size as a 1-bit grid."""
    left, top, right, bottom = font.getbbox(text)
    mask = Image.new("L", (right - left, bottom - top), 0)
    ImageDraw.Draw(mask).text((-left, -top), text, font=font, fill=255)
    return mask.point(lambda v: 255 if v >= 128 else 0)


def make_logo(font_path):
    width, height = 164, 107
    scale = 2
    gw, gh = width // scale, math.ceil(height / scale)
    img = Image.new("RGBA", (gw, gh), TRANSPARENT)

    # Orb floating over the ridge of a roof line, centred above the word.
    draw_orb(img, gw / 2, 10.5, 7.2, 3.6)
    centre = gw // 2
    for step in range(16):
        y = 20 + step // 2
        for x in (centre - 1 - step, centre + step):
            img.putpixel((x, y), rgba(GOLD_MID))
            img.putpixel((x, y + 1), rgba(GOLD_DARK))

    # Word: "Orb" in white, "Haven" in gold, bold by doubling each stroke one
    # pixel to the right, with a one-pixel dark outline.
    word, split = "OrbHaven", 3
    font = ImageFont.truetype(font_path, 16)
    mask = text_mask(word, font)
    split_x = round(font.getlength(word[:split])) - font.getbbox(word)[0]
    x0 = (gw - mask.width - 1) // 2
    y0 = 32
    fill = {}
    for y in range(mask.height):
        t = y / max(1, mask.height - 1)
        white, gold = mix(WHITE, (200, 224, 224), t), mix(GOLD, GOLD_MID, t)
        for x in range(mask.width):
            if mask.getpixel((x, y)):
                for bx in (0, 1):
                    fill[(x0 + x + bx, y0 + y)] = white if x < split_x else gold
    for (x, y) in fill:
        for ox in (-1, 0, 1):
            for oy in (-1, 0, 1):
                p = (x + ox, y + oy)
                if p not in fill and 0 <= p[0] < gw and 0 <= p[1] < gh:
                    img.putpixel(p, rgba(INK, 235))
    for (x, y), colour in fill.items():
        img.putpixel((x, y), rgba(colour))

    # Centre the drawing vertically in the label.
    top, bottom = img.getbbox()[1], img.getbbox()[3]
    centred = Image.new("RGBA", (gw, gh), TRANSPARENT)
    centred.paste(img, (0, (gh - (bottom - top)) // 2 - top))
    return enlarge(centred, scale).crop((0, 0, width, height))


def save_png(img, path):
    # No metadata, fixed compression: identical bytes on every run.
    img.save(path, format="PNG", optimize=True)
    print("wrote", path, img.size, os.path.getsize(path), "bytes")


def main(argv):
    static_dir = argv[1] if len(argv) > 1 else STATIC_DIR
    font_path = os.path.join(static_dir, "minecraft.ttf")
    if not os.path.exists(font_path):
        raise SystemExit("font not found: " + font_path + " (run make_font.py first)")
    save_png(make_icon(), os.path.join(static_dir, "icon.png"))
    save_png(make_background(), os.path.join(static_dir, "bg-black.png"))
    save_png(make_logo(font_path), os.path.join(static_dir, "orbhaven.png"))


if __name__ == "__main__":
    main(sys.argv)
