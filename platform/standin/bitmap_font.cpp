// Loads the stand-in's text font from a Linux console font file.
//
// Windows draws the chart's "Terminal" request with a fixed-pitch raster font;
// the nearest thing every Debian machine with console-setup-linux has is a
// console font. Terminus at 8x14 pixels (Lat15-Terminus14) comes first: it has
// exactly the 14-pixel cell the chart asks for, covers ISO 8859-1, and its
// digits are clear at that size. The other 14-pixel Latin fonts follow as
// fallbacks, then the 16-pixel ones (scaled by drawText to the cell asked for).
#include "platform/standin/bitmap_font.h"

#include <zlib.h>

#include <cstddef>

namespace standin::raster {

namespace {

constexpr std::size_t maxFontFileBytes = 4u << 20;

std::optional<std::vector<std::uint8_t>> readMaybeGzipped(const std::string& path) {
    // gzread passes a file that is not compressed through unchanged.
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[16384];
    for (;;) {
        const int got = gzread(file, chunk, sizeof chunk);
        if (got < 0) {
            gzclose(file);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > maxFontFileBytes) {
            gzclose(file);
            return std::nullopt;
        }
    }
    gzclose(file);
    return bytes;
}

std::uint32_t readLe32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Decodes one UTF-8 sequence of a PSF2 table entry; -1 for a malformed one.
long decodeUtf8(const std::vector<std::uint8_t>& bytes, std::size_t& at, std::size_t end) {
    const std::uint8_t lead = bytes[at++];
    int extra = 0;
    long value = 0;
    if (lead < 0x80) {
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        return -1;
    }
    for (; extra > 0; --extra) {
        if (at >= end || (bytes[at] & 0xC0) != 0x80) {
            return -1;
        }
        value = value << 6 | (bytes[at++] & 0x3F);
    }
    return value;
}

// Records the glyph of a code point that is a single ISO 8859-1 character;
// the first glyph listed for a character wins.
void noteCharacter(BitmapFont& font, long codePoint, int glyph, std::array<bool, 256>& seen) {
    if (codePoint >= 0 && codePoint < 256 && !seen[static_cast<std::size_t>(codePoint)]) {
        seen[static_cast<std::size_t>(codePoint)] = true;
        font.glyphOfCharacter[static_cast<std::size_t>(codePoint)] = glyph;
    }
}

// Without a table, glyph n stands for character n; with one, only the
// characters it names are known, and the rest get the glyph of '?'.
bool finishCharacterMap(BitmapFont& font, const std::array<bool, 256>& seen, bool hasTable) {
    if (!hasTable) {
        for (int c = 0; c < 256; ++c) {
            font.glyphOfCharacter[static_cast<std::size_t>(c)] = c < font.glyphCount ? c : 0;
        }
        return font.glyphCount >= 127;
    }
    for (int c = 0x20; c < 0x7F; ++c) {
        if (!seen[static_cast<std::size_t>(c)]) {
            return false;
        }
    }
    const int unknown = font.glyphOfCharacter['?'];
    for (int c = 0; c < 256; ++c) {
        if (!seen[static_cast<std::size_t>(c)]) {
            font.glyphOfCharacter[static_cast<std::size_t>(c)] = unknown;
        }
    }
    return true;
}

std::optional<BitmapFont> parsePsf1(const std::vector<std::uint8_t>& bytes) {
    constexpr std::uint8_t mode512 = 0x01;
    constexpr std::uint8_t modeHasTable = 0x02 | 0x04;
    const std::uint8_t mode = bytes[2];
    BitmapFont font;
    font.glyphWidth = 8;
    font.glyphHeight = bytes[3];
    font.bytesPerRow = 1;
    font.bytesPerGlyph = font.glyphHeight;
    font.glyphCount = (mode & mode512) ? 512 : 256;
    const std::size_t glyphBytes = static_cast<std::size_t>(font.glyphCount) * font.bytesPerGlyph;
    if (font.glyphHeight == 0 || bytes.size() < 4 + glyphBytes) {
        return std::nullopt;
    }
    font.glyphBits.assign(bytes.begin() + 4, bytes.begin() + 4 + static_cast<std::ptrdiff_t>(glyphBytes));
    std::array<bool, 256> seen{};
    const bool hasTable = (mode & modeHasTable) != 0;
    if (hasTable) {
        // Per glyph: 16-bit code points, an optional 0xFFFE and sequences
        // (which never stand for one 8-bit character), then 0xFFFF.
        std::size_t at = 4 + glyphBytes;
        for (int glyph = 0; glyph < font.glyphCount; ++glyph) {
            bool inSequences = false;
            for (;;) {
                if (at + 2 > bytes.size()) {
                    return std::nullopt;
                }
                const unsigned value = bytes[at] | bytes[at + 1] << 8;
                at += 2;
                if (value == 0xFFFF) {
                    break;
                }
                if (value == 0xFFFE) {
                    inSequences = true;
                } else if (!inSequences) {
                    noteCharacter(font, static_cast<long>(value), glyph, seen);
                }
            }
        }
    }
    if (!finishCharacterMap(font, seen, hasTable)) {
        return std::nullopt;
    }
    return font;
}

std::optional<BitmapFont> parsePsf2(const std::vector<std::uint8_t>& bytes) {
    constexpr std::uint32_t flagHasTable = 0x01;
    if (bytes.size() < 32) {
        return std::nullopt;
    }
    const std::uint32_t headerSize = readLe32(bytes, 8);
    const std::uint32_t flags = readLe32(bytes, 12);
    const std::uint32_t count = readLe32(bytes, 16);
    const std::uint32_t perGlyph = readLe32(bytes, 20);
    const std::uint32_t height = readLe32(bytes, 24);
    const std::uint32_t width = readLe32(bytes, 28);
    if (width == 0 || width > 64 || height == 0 || height > 64 || count == 0 || count > 65536 ||
        perGlyph != (width + 7) / 8 * height || headerSize < 32) {
        return std::nullopt;
    }
    const std::size_t glyphBytes = static_cast<std::size_t>(count) * perGlyph;
    if (bytes.size() < headerSize + glyphBytes) {
        return std::nullopt;
    }
    BitmapFont font;
    font.glyphWidth = static_cast<int>(width);
    font.glyphHeight = static_cast<int>(height);
    font.bytesPerRow = static_cast<int>((width + 7) / 8);
    font.bytesPerGlyph = static_cast<int>(perGlyph);
    font.glyphCount = static_cast<int>(count);
    font.glyphBits.assign(bytes.begin() + headerSize,
                          bytes.begin() + static_cast<std::ptrdiff_t>(headerSize + glyphBytes));
    std::array<bool, 256> seen{};
    const bool hasTable = (flags & flagHasTable) != 0;
    if (hasTable) {
        // Per glyph: UTF-8 characters, an optional 0xFE and sequences, then 0xFF.
        std::size_t at = headerSize + glyphBytes;
        for (int glyph = 0; glyph < font.glyphCount; ++glyph) {
            bool inSequences = false;
            for (;;) {
                if (at >= bytes.size()) {
                    return std::nullopt;
                }
                if (bytes[at] == 0xFF) {
                    ++at;
                    break;
                }
                if (bytes[at] == 0xFE) {
                    ++at;
                    inSequences = true;
                    continue;
                }
                const long codePoint = decodeUtf8(bytes, at, bytes.size());
                if (codePoint < 0) {
                    return std::nullopt;
                }
                if (!inSequences) {
                    noteCharacter(font, codePoint, glyph, seen);
                }
            }
        }
    }
    if (!finishCharacterMap(font, seen, hasTable)) {
        return std::nullopt;
    }
    return font;
}

}  // namespace

bool BitmapFont::pixelSet(int glyph, int column, int row) const {
    const std::size_t at = static_cast<std::size_t>(glyph) * bytesPerGlyph +
                           static_cast<std::size_t>(row) * bytesPerRow + static_cast<std::size_t>(column / 8);
    return (glyphBits[at] >> (7 - column % 8) & 1) != 0;
}

std::optional<BitmapFont> loadPsfFont(const std::string& path) {
    const std::optional<std::vector<std::uint8_t>> bytes = readMaybeGzipped(path);
    if (!bytes || bytes->size() < 4) {
        return std::nullopt;
    }
    const std::vector<std::uint8_t>& data = *bytes;
    if (data[0] == 0x36 && data[1] == 0x04) {
        return parsePsf1(data);
    }
    if (data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A && data[3] == 0x86) {
        return parsePsf2(data);
    }
    return std::nullopt;
}

const std::vector<std::string>& consoleFontCandidates() {
    static const std::vector<std::string> candidates = {
        "/usr/share/consolefonts/Lat15-Terminus14.psf.gz", "/usr/share/consolefonts/Uni2-Terminus14.psf.gz",
        "/usr/share/consolefonts/Lat15-Fixed14.psf.gz",    "/usr/share/consolefonts/Lat15-VGA14.psf.gz",
        "/usr/share/consolefonts/Lat15-Terminus16.psf.gz", "/usr/share/consolefonts/Lat15-Fixed16.psf.gz",
        "/usr/share/consolefonts/Lat15-VGA16.psf.gz",      "/usr/share/consolefonts/default8x16.psf.gz",
    };
    return candidates;
}

const BitmapFont* consoleFont() {
    static const std::optional<BitmapFont> font = [] {
        for (const std::string& path : consoleFontCandidates()) {
            std::optional<BitmapFont> loaded = loadPsfFont(path);
            if (loaded) {
                return loaded;
            }
        }
        return std::optional<BitmapFont>();
    }();
    return font ? &*font : nullptr;
}

}  // namespace standin::raster
