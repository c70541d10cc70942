// The bitmap font behind the stand-in's text: a Linux console font (PSF1 or
// PSF2, gzip-compressed or plain) read at run time, with a map from the
// chart's 8-bit characters to its glyphs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace standin::raster {

struct BitmapFont {
    int glyphWidth = 0;
    int glyphHeight = 0;
    int bytesPerRow = 0;
    int bytesPerGlyph = 0;
    int glyphCount = 0;
    std::vector<std::uint8_t> glyphBits;      // glyph after glyph, rows top down, leftmost pixel in the high bit
    std::array<int, 256> glyphOfCharacter{};  // ISO 8859-1 character to glyph index

    bool pixelSet(int glyph, int column, int row) const;
};

// Reads a console font file; nothing when the file is missing, unreadable or
// not a PSF font with at least the printable ASCII characters.
std::optional<BitmapFont> loadPsfFont(const std::string& path);

// The font text is drawn in, loaded on first use from the first of the
// candidate files below that loads; null when none does.
const BitmapFont* consoleFont();

// The candidate files, best first.
const std::vector<std::string>& consoleFontCandidates();

}  // namespace standin::raster
