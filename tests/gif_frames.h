// Decodes an animated GIF with giflib into the pictures a viewer shows, one per
// frame: each frame's rectangle drawn over the picture before it.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

// The rectangle comes from the image descriptor. The delay and disposal come from the frame's
// graphics control block.
struct GifFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int delayCentiseconds = 0;
    int disposal = 0;
    std::vector<std::uint32_t> picture;  // the whole screen after this frame, 0x00RRGGBB
};

struct DecodedGif {
    int width = 0;
    int height = 0;
    int colourCount = 0;   // entries in the global colour table
    bool loops = false;    // has the looping application extension
    std::vector<GifFrame> frames;
    std::string error;     // empty when the file decoded
};

// Any failure to open or read the file sets error from giflib's message and returns no frames. The
// screen starts all 0, and each frame's non-transparent pixels are drawn over it. Every frame then
// gets a copy of the whole screen, which applies no disposal other than leaving frames in place.
inline DecodedGif decodeGif(const std::string& path) {
    DecodedGif gif;
    int error = 0;
    GifFileType* file = DGifOpenFileName(path.c_str(), &error);
    if (file == nullptr) {
        gif.error = GifErrorString(error);
        return gif;
    }
    if (DGifSlurp(file) != GIF_OK) {
        gif.error = GifErrorString(file->Error);
        DGifCloseFile(file, &error);
        return gif;
    }
    gif.width = file->SWidth;
    gif.height = file->SHeight;
    const ColorMapObject* global = file->SColorMap;
    gif.colourCount = global != nullptr ? global->ColorCount : 0;
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(gif.width) * gif.height, 0);
    for (int i = 0; i < file->ImageCount; ++i) {
        const SavedImage& image = file->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            // The loop flag is the 11-byte NETSCAPE2.0 application extension. It is looked for on
            // every image, and a match on any of them sets it.
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0") {
                gif.loops = true;
            }
        }
        GraphicsControlBlock control{};
        // The result is not checked. Whatever this call leaves in the zero-initialised block
        // supplies the delay, disposal and transparent index.
        DGifSavedExtensionToGCB(file, i, &control);
        GifFrame frame;
        frame.left = image.ImageDesc.Left;
        frame.top = image.ImageDesc.Top;
        frame.width = image.ImageDesc.Width;
        frame.height = image.ImageDesc.Height;
        frame.delayCentiseconds = control.DelayTime;
        frame.disposal = control.DisposalMode;
        // A frame's own colour map wins over the global one.
        const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : global;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                // RasterBits holds one colour index per pixel, row by row across the frame's own
                // width, not the screen's.
                const int index = image.RasterBits[y * frame.width + x];
                if (index == control.TransparentColor) continue;
                const GifColorType& c = map->Colors[index];
                // The frame's left and top shift its pixels into screen coordinates, and the
                // colour is packed as 0x00RRGGBB.
                screen[static_cast<std::size_t>(frame.top + y) * gif.width + frame.left + x] =
                    static_cast<std::uint32_t>(c.Red) << 16 | static_cast<std::uint32_t>(c.Green) << 8 | c.Blue;
            }
        }
        frame.picture = screen;
        gif.frames.push_back(std::move(frame));
    }
    DGifCloseFile(file, &error);
    return gif;
}
