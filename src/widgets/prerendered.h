#pragma once

#include <cstdint>

// The pictures the main page shows, rendered when the program is built (tools/prerender.cpp)
// for the sizes and screen ratios the page uses, so the first page needs neither an image
// plugin nor a drawing parsed before it can paint.
struct PrerenderedPicture
{
    enum Kind { Icon, Scaled };
    const char *path;
    Kind kind;
    // What the page asks for, in logical pixels, and the screen ratio it was rendered for.
    int requestedWidth;
    int requestedHeight;
    int dprPercent;
    // The pixels: premultiplied ARGB, one 32-bit word each, rows without padding.
    int width;
    int height;
    const std::uint32_t *pixels;
};

extern const PrerenderedPicture prerenderedPictures[];
extern const int prerenderedPictureCount;
