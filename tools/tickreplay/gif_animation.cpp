// Writing an animated GIF with giflib's sequential calls: screen and palette,
// the looping extension, then per frame its delay and the changed rectangle.
#include "gif_animation.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Delays are whole hundredths of a second, in 16 bits.
constexpr int maxDelayCentiseconds = 65535;

// Formats the low 24 bits as '#' and six upper-case hex digits, so 0x00FF8000 becomes "#FF8000".
// The error for a colour missing from the palette uses it.
std::string colourText(std::uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(colour & 0xFFFFFF));
    return text;
}

// A frame's area in pixels. Left and top are offsets from the picture's top-left corner, the form
// EGifPutImageDesc takes.
struct Rectangle {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The smallest rectangle holding every pixel where the two pictures differ;
// one pixel at the origin when they are equal.
Rectangle changedRectangle(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after, int width,
                           int height) {
    // Left starts at width and right at -1, so the first changed row narrows both. Bottom stays -1
    // when no row differs, which the test after the loop checks.
    int left = width;
    int right = -1;
    int top = height;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* a = before.data() + static_cast<std::size_t>(y) * width;
        const std::uint8_t* b = after.data() + static_cast<std::size_t>(y) * width;
        // Equal rows are skipped. Each while loop below therefore runs on a row known to differ
        // and stops inside it without a bounds check.
        if (std::equal(a, a + width, b)) continue;
        top = std::min(top, y);
        bottom = y;
        int first = 0;
        while (a[first] == b[first]) ++first;
        int last = width - 1;
        while (a[last] == b[last]) --last;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    // A GIF image needs at least one pixel, so an unchanged frame still writes one, repeating the
    // colour already shown. Example: rows 3 and 5 differing in columns 10..12 and 8..9 give {8, 3,
    // 5, 3}.
    if (bottom < 0) return {0, 0, 1, 1};
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

// lastColour_ starts as the first palette entry and lastIndex_ as 0. The lookup cache in toIndices
// is thus already right for that colour.
GifAnimation::GifAnimation(std::vector<std::uint32_t> palette) : palette_(std::move(palette)) {
    if (!palette_.empty()) lastColour_ = palette_.front();
}

// Closes a file left open when finish was not reached. No error can be reported from here.
GifAnimation::~GifAnimation() {
    if (file_ != nullptr) EGifCloseFile(file_, nullptr);
}

// Always returns false, so callers can write return fail(...). A non-zero giflib code adds
// giflib's text after a colon, or the number itself when giflib has no text for it.
bool GifAnimation::fail(const std::string& what, int giflibError) {
    error_ = what;
    if (giflibError != 0) {
        const char* text = GifErrorString(giflibError);
        error_ += std::string(": ") + (text != nullptr ? text : "giflib error " + std::to_string(giflibError));
    }
    return false;
}

// The three index buffers get their size once, here. addFrame and writePending later swap them
// instead of reallocating.
bool GifAnimation::open(const std::string& path, int width, int height, double framesPerSecond) {
    if (palette_.empty() || palette_.size() > 256) return fail("a GIF palette holds 1 to 256 colours", 0);
    width_ = width;
    height_ = height;
    framesPerSecond_ = framesPerSecond;
    // The product is taken in size_t, so a large width times height does not overflow int.
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    shown_.assign(pixels, 0);
    pending_.assign(pixels, 0);
    incoming_.assign(pixels, 0);

    int error = 0;
    // False means no check for an existing file. This lets giflib overwrite a temporary file the
    // caller has already created.
    file_ = EGifOpenFileName(path.c_str(), false, &error);
    if (file_ == nullptr) return fail("cannot create '" + path + "'", error);
    // The colour table's size is a power of two; unused entries stay black.
    int tableSize = 2;
    while (tableSize < static_cast<int>(palette_.size())) tableSize *= 2;
    // Example: 9 palette colours need a table of 16 entries. A single colour still gets 2, the
    // smallest table the loop allows.
    std::vector<GifColorType> colours(static_cast<std::size_t>(tableSize), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        colours[i] = GifColorType{static_cast<GifByteType>(palette_[i] >> 16), static_cast<GifByteType>(palette_[i] >> 8),
                                  static_cast<GifByteType>(palette_[i])};
    }
    ColorMapObject* map = GifMakeMapObject(tableSize, colours.data());
    if (map == nullptr) return fail("out of memory for the GIF palette", 0);
    // True asks for GIF89a, which the graphics control and application extensions below belong to.
    EGifSetGifVersion(file_, true);
    const bool described = EGifPutScreenDesc(file_, width, height, 8, 0, map) == GIF_OK;
    // The map is freed before the result is checked, so the failure path does not keep it.
    GifFreeMapObject(map);
    if (!described) return fail("cannot write the GIF screen", file_->Error);

    // The application extension that makes viewers loop for ever.
    static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // Sub-block id 1 followed by a 16-bit little-endian loop count of 0.
    static const GifByteType loopForever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(file_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(file_, sizeof application, application) != GIF_OK ||
        EGifPutExtensionBlock(file_, sizeof loopForever, loopForever) != GIF_OK ||
        EGifPutExtensionTrailer(file_) != GIF_OK) {
        return fail("cannot write the GIF loop extension", file_->Error);
    }
    return true;
}

// lastColour_ and lastIndex_ cache the previous pixel's lookup, so a run of one colour skips the
// linear palette search. The cache carries over from frame to frame.
bool GifAnimation::toIndices(const std::vector<std::uint32_t>& pixels, std::vector<std::uint8_t>& indices) {
    const std::size_t count = indices.size();
    if (pixels.size() != count) {
        return fail("a frame of " + std::to_string(pixels.size()) + " pixels in an animation of " + std::to_string(width_) +
                        "x" + std::to_string(height_),
                    0);
    }
    for (std::size_t i = 0; i < count; ++i) {
        // The top byte is masked off, so a pixel with anything there still matches the palette's
        // 0x00RRGGBB entries.
        const std::uint32_t colour = pixels[i] & 0xFFFFFF;
        if (colour != lastColour_) {
            const auto found = std::find(palette_.begin(), palette_.end(), colour);
            if (found == palette_.end()) {
                return fail("the picture has colour " + colourText(colour) + ", which the GIF palette lacks", 0);
            }
            lastColour_ = colour;
            lastIndex_ = static_cast<std::uint8_t>(found - palette_.begin());
        }
        indices[i] = lastIndex_;
    }
    return true;
}

// Turns a frame slot into a start time in hundredths, rounded. At 3 frames a second, slots 1, 2
// and 3 start at 33, 67 and 100.
int GifAnimation::centisecondsAt(long long frameSlot) const {
    return static_cast<int>(std::lround(static_cast<double>(frameSlot) * 100.0 / framesPerSecond_));
}

// Each frame is held as pending until a different one arrives. A run of equal frames thus becomes
// one GIF image with a longer delay.
bool GifAnimation::addFrame(const std::vector<std::uint32_t>& pixels) {
    if (file_ == nullptr) return fail("the GIF is not open", 0);
    if (!toIndices(pixels, incoming_)) return false;
    // An equal frame only extends the pending one by a slot. incoming_ is overwritten on the next
    // call.
    if (havePending_ && incoming_ == pending_) {
        ++slots_;
        return true;
    }
    if (havePending_ && !writePending(0)) return false;
    // After the swap, pending_ holds this frame and incoming_ the old pending data, which the next
    // toIndices overwrites.
    std::swap(pending_, incoming_);
    havePending_ = true;
    // The pending frame starts in the current slot and covers one slot until equal frames extend
    // it.
    pendingSlot_ = slots_++;
    return true;
}

bool GifAnimation::writePending(int extraCentiseconds) {
    // Rounding each frame's start, not its length, keeps the whole animation
    // on time at any rate.
    const int delay = centisecondsAt(slots_) - centisecondsAt(pendingSlot_) + extraCentiseconds;
    GraphicsControlBlock control{};
    // Each frame stays on screen under the next. The next frame's changed rectangle is drawn over
    // it, which is what comparing against shown_ relies on.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // The delay is kept between 1 and the 16-bit maximum. A frame held longer than 655.35 seconds
    // is cut to that.
    control.DelayTime = std::clamp(delay, 1, maxDelayCentiseconds);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);

    // The first frame covers the whole screen. Later frames cover only the area differing from
    // shown_, the picture a viewer already displays.
    const Rectangle area =
        haveShown_ ? changedRectangle(shown_, pending_, width_, height_) : Rectangle{0, 0, width_, height_};
    if (EGifPutExtension(file_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK ||
        EGifPutImageDesc(file_, area.left, area.top, area.width, area.height, false, nullptr) != GIF_OK) {
        return fail("cannot write a GIF frame", file_->Error);
    }
    // Rows are written top to bottom. Each is a slice of the full-width pending_ row, starting at
    // area.left.
    for (int y = area.top; y < area.top + area.height; ++y) {
        GifPixelType* row = pending_.data() + static_cast<std::size_t>(y) * width_ + area.left;
        if (EGifPutLine(file_, row, area.width) != GIF_OK) return fail("cannot write a GIF frame", file_->Error);
    }
    // Now shown_ is the frame just written. pending_ holds stale pixels until addFrame swaps new
    // ones in, and havePending_ false marks that.
    std::swap(shown_, pending_);
    haveShown_ = true;
    havePending_ = false;
    ++framesWritten_;
    return true;
}

// The pending frame gets lastFrameHoldCentiseconds added. file_ is cleared right after closing, so
// the destructor never closes it twice, even when closing failed.
bool GifAnimation::finish() {
    if (file_ == nullptr) return fail("the GIF is not open", 0);
    if (havePending_ && !writePending(lastFrameHoldCentiseconds)) return false;
    int error = 0;
    const int closed = EGifCloseFile(file_, &error);
    file_ = nullptr;
    if (closed != GIF_OK) return fail("cannot finish the GIF", error);
    // Viewers and decoders refuse a GIF without an image.
    if (framesWritten_ == 0) return fail("an animation needs a frame", 0);
    return true;
}
