#!/usr/bin/env python3
"""Copies the arrows U+2192 and U+2194 from a donor font into a font that lacks them.

Jost has no arrows, but Pellonar's status line and preset menu draw them. Lato (same licence)
does; its outlines are scaled to the target's em and appended under new glyph names.

usage: add_arrows.py <target.ttf> <donor.ttf> <output.ttf>
"""
import sys

from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

ARROWS = {0x2192: "arrowright", 0x2194: "arrowboth"}


def add_arrows(target_path, donor_path, output_path):
    target = TTFont(target_path)
    donor = TTFont(donor_path)
    scale = target["head"].unitsPerEm / donor["head"].unitsPerEm
    donor_cmap = donor.getBestCmap()
    donor_glyphs = donor.getGlyphSet()
    order = target.getGlyphOrder()

    for code, name in ARROWS.items():
        if code in target.getBestCmap():
            continue
        source = donor_cmap[code]
        pen = TTGlyphPen(None)
        donor_glyphs[source].draw(TransformPen(pen, (scale, 0, 0, scale, 0, 0)))
        while name in order:
            name += ".alt"
        order.append(name)
        target["glyf"][name] = pen.glyph()
        advance, _ = donor["hmtx"][source]
        glyph = target["glyf"][name]
        glyph.recalcBounds(target["glyf"])
        target["hmtx"][name] = (round(advance * scale), getattr(glyph, "xMin", 0))
        for table in target["cmap"].tables:
            if table.isUnicode():
                table.cmap[code] = name

    target.setGlyphOrder(order)
    target["maxp"].numGlyphs = len(order)
    target.save(output_path)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    add_arrows(*sys.argv[1:])
