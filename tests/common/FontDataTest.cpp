/*
 * Checks how font bytes are turned into a typeface and into a ratio of text height to em. The
 * tests pass either plain text, null or a tiny font built in memory, so no font file is needed.
 * Input without usable metrics must give a null face or a ratio of exactly 1, never a failure.
 */
#include "common/FontData.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Stores the high byte first, as sfnt files do on every machine; the caller must leave room for
// both bytes.
void put16 (std::vector<unsigned char>& b, size_t at, int v)
{
    b[at] = (unsigned char) ((v >> 8) & 0xff);
    b[at + 1] = (unsigned char) (v & 0xff);
}

void put32 (std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (unsigned char) ((v >> (24 - 8 * i)) & 0xff);
}

// The smallest sfnt the metric reader needs: a directory of 'head' and 'hhea' and the two tables.
std::vector<unsigned char> sfnt (int unitsPerEm, int ascender, int descender, uint32_t hheaLength = 36)
{
    // 12 header bytes and two 16-byte directory entries put 'head' at 44 and 'hhea' at 98, 134
    // bytes in all; the offsets below depend on these sizes.
    std::vector<unsigned char> b (12 + 32 + 54 + 36, 0);
    put32 (b, 0, 0x00010000);
    put16 (b, 4, 2);
    auto entry = [&] (size_t at, const char* tag, uint32_t offset, uint32_t length)
    {
        std::memcpy (b.data() + at, tag, 4);
        put32 (b, at + 8, offset);
        put32 (b, at + 12, length);
    };
    entry (12, "head", 44, 54);
    entry (28, "hhea", 98, hheaLength);
    put16 (b, 44 + 18, unitsPerEm);
    put16 (b, 98 + 4, ascender & 0xffff);
    // The mask keeps the two's complement bits: -375 becomes 0xfe89, which a reader must take as
    // signed.
    put16 (b, 98 + 6, descender & 0xffff);
    return b;
}
} // namespace

TEST (FontData, DataThatIsNoFontGivesNoFace)
{
    const char garbage[] = "this is not a TrueType font, only some text of a reasonable length";
    EXPECT_EQ (cskl::typefaceFromData (garbage, (int) sizeof (garbage)), nullptr);
    EXPECT_EQ (cskl::typefaceFromData (nullptr, 0), nullptr);
}

TEST (FontData, TheSpanOfAscenderAndDescenderInEms)
{
    const auto font = sfnt (1000, 1070, -375);
    // (1070 + 375) / 1000 = 1.445; a descender read as unsigned would miss this.
    EXPECT_FLOAT_EQ (cskl::emToHeightRatio (font.data(), (int) font.size()), 1.445f);

    const auto lato = sfnt (2000, 1974, -426);
    EXPECT_FLOAT_EQ (cskl::emToHeightRatio (lato.data(), (int) lato.size()), 1.2f);
}

TEST (FontData, UnreadableMetricsGiveOne)
{
    const char garbage[] = "this is not a TrueType font, only some text of a reasonable length";
    EXPECT_EQ (cskl::emToHeightRatio (garbage, (int) sizeof (garbage)), 1.0f);
    EXPECT_EQ (cskl::emToHeightRatio (nullptr, 0), 1.0f);

    auto cut = sfnt (1000, 1070, -375);
    cut.resize (100); // the directory promises a 'hhea' table the data no longer holds
    EXPECT_EQ (cskl::emToHeightRatio (cut.data(), (int) cut.size()), 1.0f);

    // Zero units per em would be a division by zero, so the ratio falls back to 1.
    const auto noEm = sfnt (0, 1070, -375);
    EXPECT_EQ (cskl::emToHeightRatio (noEm.data(), (int) noEm.size()), 1.0f);
}
