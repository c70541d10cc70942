// The lines of a text stream in UTF-8 (a byte-order mark is dropped) or in
// UTF-16 little- or big-endian with its byte-order mark (turned into UTF-8),
// read in blocks so that memory stays flat whatever the stream's length.
#pragma once

#include <cstddef>
#include <istream>
#include <string_view>
#include <vector>

// Lines longer than this are refused without being held in memory.
constexpr std::size_t maxLineLength = 4096;

class LineSource {
public:
    explicit LineSource(std::istream& input);

    // The next line without its '\n' (a '\r' before it stays); valid until the
    // next call. False at the end of the stream. A line longer than
    // maxLineLength comes back empty with `tooLong` set.
    bool next(std::string_view& line, bool& tooLong);

    // Bytes taken from the stream so far, for progress reports.
    std::size_t bytesRead() const { return bytesRead_; }

private:
    enum class Encoding { utf8, utf16LittleEndian, utf16BigEndian };

    // Appends more text to the buffer; false at the end of the stream.
    bool fill();
    void detectEncoding();
    void appendUtf16(const unsigned char* bytes, std::size_t count);
    void appendUnit(unsigned unit);
    void appendCodePoint(unsigned codePoint);

    std::istream& input_;
    Encoding encoding_ = Encoding::utf8;
    bool started_ = false;
    std::vector<char> text_;  // decoded UTF-8, [begin_, end_) not yet handed out
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::vector<unsigned char> raw_;  // UTF-16 bytes before decoding
    int pendingByte_ = -1;            // the first byte of a code unit split across blocks
    unsigned pendingHighSurrogate_ = 0;
    bool skipping_ = false;  // inside a line already known to be too long
    std::size_t bytesRead_ = 0;
};
