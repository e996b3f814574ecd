#!/usr/bin/python3
"""Build src/GUI/static/minecraft.ttf, the installer's pixel UI font.

The glyphs come from GNU Unifont as packaged by Debian (fonts-unifont), used
under its SIL Open Font License 1.1 option.  The script keeps only the
characters the installer needs, turns the CFF outlines into TrueType (glyf)
outlines, scales them to 1024 units per em and renames the font to the family
"Minecraft Rus" that the style sheets ask for.  Output is byte-for-byte
reproducible from the same source font.

Usage: make_font.py [SOURCE_OTF] [OUTPUT_TTF]
"""

import logging
import os
import sys

from fontTools import agl, subset
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.scaleUpem import scale_upem
from fontTools.ttLib.tables.O_S_2f_2 import intersectUnicodeRanges

SOURCE = "/usr/share/fonts/opentype/unifont/unifont.otf"
REPO_ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUTPUT = os.path.join(REPO_ROOT, "src", "GUI", "static", "minecraft.ttf")

FAMILY = "Minecraft Rus"
STYLE = "Regular"
POSTSCRIPT_NAME = "MinecraftRus-Regular"
VERSION = "1.000"
TARGET_UPEM = 1024
# Fixed head.created / head.modified (seconds since 1904-01-01): 2024-01-01.
TIMESTAMP = 3786825600

# Characters kept: everything the installer's Russian and English texts can
# contain, with some room for user-entered paths and names.
KEEP_RANGES = [
    (0x0020, 0x007E),  # Basic Latin
    (0x00A0, 0x00FF),  # Latin-1 Supplement
    (0x0400, 0x04FF),  # Cyrillic
    (0x2000, 0x200A),  # typographic spaces
    (0x2010, 0x2027),  # dashes, quotes, bullets, ellipsis
    (0x2030, 0x203A),  # per mille, primes, single guillemets
    (0x2190, 0x2193),  # arrows
]
KEEP_CODEPOINTS = [
    0x20AC,  # euro sign
    0x20BD,  # rouble sign
    0x2116,  # numero sign
    0x2122,  # trade mark sign
    0x2713,  # check mark
    0x25A0,  # black square
    0x25CF,  # black circle
    0xFFFD,  # replacement character
]

ORIGIN = "GNU Unifont 15.0.01 (Debian package fonts-unifont)"
DESCRIPTION = ("Pixel user-interface font of the OrbHaven installer. Renamed and "
               "subset derivative of " + ORIGIN + ".")
LICENSE_DESCRIPTION = ("This Font Software is licensed under the SIL Open Font License, "
                       "Version 1.1 (one of the two licences under which GNU Unifont is "
                       "offered). See minecraft.ttf.LICENSE.")
LICENSE_URL = "https://openfontlicense.org"

# OS/2 code page bits: 0 = Latin 1 (1252), 2 = Cyrillic (1251).
CODE_PAGES = (1 << 0) | (1 << 2)


def wanted_unicodes():
    codes = set(KEEP_CODEPOINTS)
    for first, last in KEEP_RANGES:
        codes.update(range(first, last + 1))
    return sorted(codes)


def subset_font(font):
    options = subset.Options()
    options.layout_features = []
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "BASE"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = True
    options.recalc_timestamp = False
    # Recomputed in fix_metadata(); the pruning here trips over the
    # source's reserved bit 123.
    options.prune_unicode_ranges = False
    subsetter = subset.Subsetter(options)
    cmap = font.getBestCmap()
    subsetter.populate(unicodes=[u for u in wanted_unicodes() if u in cmap])
    subsetter.subset(font)


def readable_names(font):
    """Map Unifont's CID glyph names ("cid01040") to AGL names ("afii10017")."""
    first_codepoint = {}
    for codepoint, glyph in sorted(font.getBestCmap().items()):
        first_codepoint.setdefault(glyph, codepoint)
    names = {}
    for glyph in font.getGlyphOrder():
        codepoint = first_codepoint.get(glyph)
        if codepoint is None:
            names[glyph] = glyph  # .notdef
        else:
            names[glyph] = agl.UV2AGL.get(codepoint, "uni%04X" % codepoint)
    if len(set(names.values())) != len(names):
        raise SystemExit("glyph names collide after renaming")
    return names


def cff_to_glyf(font):
    """Replace the CFF table by glyf/loca with the same outlines."""
    new_name = readable_names(font)
    old_order = font.getGlyphOrder()
    glyph_order = [new_name[g] for g in old_order]
    glyph_set = font.getGlyphSet()
    glyphs = {}
    for old in old_order:
        pen = TTGlyphPen(None)
        # Unifont draws only straight pixel edges, so the conversion is exact;
        # TrueType wants outer contours clockwise, CFF counter-clockwise.
        glyph_set[old].draw(Cu2QuPen(pen, max_err=0.5, reverse_direction=True))
        glyphs[new_name[old]] = pen.glyph()

    for table in font["cmap"].tables:
        table.cmap = {cp: new_name[g] for cp, g in table.cmap.items()}
    hmtx = font["hmtx"]
    hmtx.metrics = {new_name[g]: metrics for g, metrics in hmtx.metrics.items()}
    del font["CFF "]
    font.setGlyphOrder(glyph_order)

    font["loca"] = newTable("loca")
    glyf = font["glyf"] = newTable("glyf")
    glyf.glyphOrder = glyph_order
    glyf.glyphs = glyphs
    glyf.compile(font)

    for name, glyph in glyphs.items():
        hmtx[name] = (hmtx[name][0], getattr(glyph, "xMin", 0))

    maxp = font["maxp"] = newTable("maxp")
    maxp.tableVersion = 0x00010000
    maxp.numGlyphs = len(glyph_order)
    maxp.maxZones = 1
    maxp.maxTwilightPoints = 0
    maxp.maxStorage = 0
    maxp.maxFunctionDefs = 0
    maxp.maxInstructionDefs = 0
    maxp.maxStackElements = 0
    maxp.maxSizeOfInstructions = 0
    maxp.maxComponentElements = 0
    maxp.maxComponentDepth = 0
    maxp.recalc(font)

    post = font["post"]
    post.formatType = 2.0
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = glyph_order

    font.sfntVersion = "\x00\x01\x00\x00"


def rename(font):
    name = font["name"]
    copyright_notice = name.getDebugName(0)
    name.names = []
    records = {
        0: copyright_notice + " Renamed and subset derivative: OrbHaven Academy.",
        1: FAMILY,
        2: STYLE,
        3: VERSION + ";ORBH;" + POSTSCRIPT_NAME,
        4: FAMILY,
        5: "Version " + VERSION + "; derived from " + ORIGIN,
        6: POSTSCRIPT_NAME,
        10: DESCRIPTION,
        13: LICENSE_DESCRIPTION,
        14: LICENSE_URL,
        16: FAMILY,
        17: STYLE,
    }
    for name_id, text in records.items():
        name.setName(text, name_id, 3, 1, 0x409)
        name.setName(text, name_id, 1, 0, 0)


def fix_metadata(font):
    head = font["head"]
    head.fontRevision = float(VERSION)
    head.created = TIMESTAMP
    head.modified = TIMESTAMP

    os2 = font["OS/2"]
    os2.achVendID = "ORBH"
    os2.usWeightClass = 400
    os2.fsType = 0  # installable embedding
    os2.fsSelection = (os2.fsSelection & ~0b1100001) | 0b1000000  # REGULAR only
    os2.setUnicodeRanges(intersectUnicodeRanges(font.getBestCmap().keys()))
    os2.ulCodePageRange1 = CODE_PAGES
    os2.ulCodePageRange2 = 0
    os2.recalcAvgCharWidth(font)
    cmap = font.getBestCmap()
    os2.usFirstCharIndex = min(cmap)
    os2.usLastCharIndex = max(cmap)

    font["post"].isFixedPitch = 0  # full-width symbols make it not strictly monospaced


def build(source, output):
    # Unifont's head dates are zero; fontTools warns about that on load.
    logging.getLogger("fontTools.ttLib.tables._h_e_a_d").setLevel(logging.ERROR)
    font = TTFont(source, recalcTimestamp=False)
    if "CFF " not in font:
        raise SystemExit("expected a CFF-flavoured OpenType font: " + source)
    subset_font(font)
    cff_to_glyf(font)
    scale_upem(font, TARGET_UPEM)
    rename(font)
    fix_metadata(font)
    os.makedirs(os.path.dirname(output), exist_ok=True)
    font.save(output, reorderTables=True)


def main(argv):
    source = argv[1] if len(argv) > 1 else SOURCE
    output = argv[2] if len(argv) > 2 else OUTPUT
    if not os.path.exists(source):
        raise SystemExit("source font not found: " + source + " (install fonts-unifont)")
    build(source, output)
    print("wrote", output, os.path.getsize(output), "bytes")


if __name__ == "__main__":
    main(sys.argv)
