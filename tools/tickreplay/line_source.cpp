// Block-wise line reading with the encoding found from the byte-order mark.
#include "line_source.h"

#include <cstring>

namespace {

// Bytes asked of the stream per read, for UTF-8 and UTF-16 alike.
constexpr std::size_t blockSize = 64 * 1024;
// The unfinished line kept between blocks, and one block of decoded text: a
// block of UTF-16 becomes at most one and a half times as many UTF-8 bytes.
constexpr std::size_t bufferSize = maxLineLength + 2 * blockSize;

// U+FFFD. It is written for a code unit cut short at the end or a surrogate without its partner.
constexpr unsigned replacementCharacter = 0xFFFD;

}  // namespace

// The buffer is allocated once at full size and never grows. All decoded text is written into it
// at end_.
LineSource::LineSource(std::istream& input) : input_(input), text_(bufferSize) {}

// The encoding is found on the first call, which also reads the first block. Later calls hand out
// lines from [begin_, end_) and refill when no '\n' is left.
bool LineSource::next(std::string_view& line, bool& tooLong) {
    if (!started_) {
        started_ = true;
        detectEncoding();
    }
    for (;;) {
        const char* start = text_.data() + begin_;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
        if (newline != nullptr) {
            const auto length = static_cast<std::size_t>(newline - start);
            // A line counts as too long if its start was already dropped (skipping_) or its own
            // length exceeds maxLineLength. Either way it comes back empty, so the caller can
            // count it.
            tooLong = skipping_ || length > maxLineLength;
            line = tooLong ? std::string_view() : std::string_view(start, length);
            // begin_ moves past the '\n'. The returned view stays valid only until a later call
            // moves the text.
            begin_ += length + 1;
            skipping_ = false;
            return true;
        }
        // No line end in what is left: keep it for the next block, unless it
        // is already too long to be a line.
        if (end_ - begin_ > maxLineLength) {
            // Dropping the held text keeps the buffer within bufferSize. skipping_ makes the rest
            // of the line, up to its '\n', come back as one too-long line.
            skipping_ = true;
            end_ = begin_;
        }
        // The unfinished tail moves to the front. At most maxLineLength bytes plus one decoded
        // block then fit in bufferSize.
        std::memmove(text_.data(), start, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        if (!fill()) {
            // The last line needs no line end.
            if (end_ == 0 && !skipping_) return false;
            // Leftover text without a final '\n' becomes the last line. end_ is reset so the next
            // call returns false.
            tooLong = skipping_;
            line = tooLong ? std::string_view() : std::string_view(text_.data(), end_);
            end_ = 0;
            skipping_ = false;
            return true;
        }
    }
}

void LineSource::detectEncoding() {
    std::streambuf* buffer = input_.rdbuf();
    if (buffer == nullptr) return;
    // The first block goes straight into text_, so UTF-8 input is never copied. Only a UTF-16 mark
    // sends the bytes through raw_.
    const std::streamsize got = buffer->sgetn(text_.data(), blockSize);
    if (got <= 0) return;
    bytesRead_ += static_cast<std::size_t>(got);
    end_ = static_cast<std::size_t>(got);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
    if (end_ >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        // A UTF-8 mark is skipped in place, and the rest of the block is used as it stands.
        begin_ = 3;
        return;
    }
    const bool littleEndian = end_ >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    const bool bigEndian = end_ >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    if (!littleEndian && !bigEndian) return;
    encoding_ = littleEndian ? Encoding::utf16LittleEndian : Encoding::utf16BigEndian;
    // The two mark bytes are dropped. The rest is decoded into text_ from position 0, over the raw
    // bytes already saved in raw_.
    raw_.assign(bytes + 2, bytes + end_);
    end_ = 0;
    appendUtf16(raw_.data(), raw_.size());
}

bool LineSource::fill() {
    std::streambuf* buffer = input_.rdbuf();
    if (buffer == nullptr) return false;
    if (encoding_ == Encoding::utf8) {
        const std::streamsize got = buffer->sgetn(text_.data() + end_, blockSize);
        if (got <= 0) {
            // Reading through rdbuf leaves the stream's state alone, so the end is marked on the
            // stream here.
            input_.setstate(std::ios::eofbit);
            return false;
        }
        bytesRead_ += static_cast<std::size_t>(got);
        end_ += static_cast<std::size_t>(got);
        return true;
    }
    raw_.resize(blockSize);
    const std::streamsize got = buffer->sgetn(reinterpret_cast<char*>(raw_.data()), blockSize);
    if (got <= 0) {
        input_.setstate(std::ios::eofbit);
        // A code unit cut short or a lone high surrogate at the very end.
        if (pendingByte_ < 0 && pendingHighSurrogate_ == 0) return false;
        // One replacement character stands for either an odd trailing byte or a dangling high
        // surrogate. Returning true lets next() hand it out as text.
        appendCodePoint(replacementCharacter);
        pendingByte_ = -1;
        pendingHighSurrogate_ = 0;
        return true;
    }
    bytesRead_ += static_cast<std::size_t>(got);
    appendUtf16(raw_.data(), static_cast<std::size_t>(got));
    return true;
}

void LineSource::appendUtf16(const unsigned char* bytes, std::size_t count) {
    const bool littleEndian = encoding_ == Encoding::utf16LittleEndian;
    std::size_t i = 0;
    if (pendingByte_ >= 0 && count > 0) {
        const auto first = static_cast<unsigned>(pendingByte_);
        // The byte kept from the last block pairs with this block's first byte. Endianness decides
        // which of the two is the high byte.
        appendUnit(littleEndian ? (bytes[0] << 8 | first) : (first << 8 | bytes[0]));
        pendingByte_ = -1;
        i = 1;
    }
    // Tick files are nearly all ASCII, one byte each; the end is kept in a
    // local so that the stores through `out` need not reload it.
    char* out = text_.data();
    std::size_t end = end_;
    // The offset of the high byte within each pair: 1 for little-endian, 0 for big-endian.
    const std::size_t high = littleEndian ? 1 : 0;
    for (; i + 1 < count; i += 2) {
        // Example: little-endian bytes 0x41 0x00 give unit 0x0041, 'A'.
        const unsigned unit = static_cast<unsigned>(bytes[i + high]) << 8 | bytes[i + 1 - high];
        // ASCII is copied directly only when no high surrogate is waiting. Otherwise it goes
        // through appendUnit, so the waiting surrogate is replaced first.
        if (unit < 0x80 && pendingHighSurrogate_ == 0) {
            out[end++] = static_cast<char>(unit);
        } else {
            // appendUnit writes at end_, so the local end is stored before the call and reloaded
            // after it.
            end_ = end;
            appendUnit(unit);
            end = end_;
        }
    }
    end_ = end;
    // An odd byte count leaves one byte, which waits for the next block.
    if (i < count) pendingByte_ = bytes[i];
}

// A high surrogate waits in pendingHighSurrogate_, across blocks if needed, until the next unit
// shows whether it pairs.
void LineSource::appendUnit(unsigned unit) {
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (pendingHighSurrogate_ != 0) {
        const unsigned highUnit = pendingHighSurrogate_;
        pendingHighSurrogate_ = 0;
        if (low) {
            // Example: 0xD83D then 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            appendCodePoint(0x10000 + ((highUnit - 0xD800) << 10) + (unit - 0xDC00));
            return;
        }
        // A high surrogate not followed by a low one becomes a replacement character. The current
        // unit is then handled on its own.
        appendCodePoint(replacementCharacter);
    }
    if (high) {
        pendingHighSurrogate_ = unit;
    } else {
        appendCodePoint(low ? replacementCharacter : unit);
    }
}

// Encodes one code point as 1 to 4 UTF-8 bytes, chosen by range. Example: 0xE9 becomes 0xC3 0xA9.
void LineSource::appendCodePoint(unsigned codePoint) {
    char* out = text_.data() + end_;
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        end_ += 1;
    } else if (codePoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | codePoint >> 6);
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        end_ += 2;
    } else if (codePoint < 0x10000) {
        out[0] = static_cast<char>(0xE0 | codePoint >> 12);
        out[1] = static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        end_ += 3;
    } else {
        out[0] = static_cast<char>(0xF0 | codePoint >> 18);
        out[1] = static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
        out[2] = static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
        end_ += 4;
    }
}
