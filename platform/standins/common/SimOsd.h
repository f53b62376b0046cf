#pragma once
// The on-screen display of the simulated cameras: what a camera burns into
// its pictures, so that an operator tells live video from a still and sees
// which moment a recording shows.
//
// A video packet's body may start with a SIM_OSD_BLOCK (SimStreamFormat.h):
// the stream's date and time and the channel's name, as the device formats
// them. The picture of such a packet carries, over the test picture's
// background colour, two lines of white 5 x 7 dot-matrix text on black:
//   - the date and time at the left, just below the two rows of code blocks;
//   - the channel's name at the bottom left (cut to the width, and never
//     over the bottom-right sample that SimTestPictureHasColour reads).
// Every dot is a square of `scale` pixels, the scale chosen so that the
// nineteen characters of the time fill most of the width (3 at 352 x 288,
// 6 at 704 x 576): the text stays readable when the picture is shrunk into
// a pane of a 16-window split. A picture too small for the lines (under 96
// lines, or too narrow for the time at scale 1) carries none.
//
// The text changes once a second, so a picture buffer that already holds
// the picture of the same header needs only its blocks redrawn, and its
// text lines only when the text differs (SimPaintedPicture,
// SimFillTestPicture): the cost per frame stays that of the blocks.
//
// SimReadOsdLine reads a line back from any plane of samples, at the
// picture's own size or scaled (the pane of a client), for tests.
//
// Header only, no Qt: the stand-ins and the tests include it.

#include "platform/standins/common/SimStreamFormat.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

enum : int {
    SIM_OSD_GLYPH_W = 5,
    SIM_OSD_GLYPH_H = 7,
    SIM_OSD_CELL_W = 6,             // a glyph and one column of space
    SIM_OSD_TIME_CHARS = 19,        // "2024-05-01 08:30:00"
    SIM_OSD_MIN_HEIGHT = 96,        // lines per unit of scale
};

// The date and time as the display shows it, in the local time zone.
inline void SimFormatOsdTime(long long seconds, char* out, size_t size)
{
    const time_t t = time_t(seconds);
    struct tm local;
    if (!out || size == 0)
        return;
    if (!localtime_r(&t, &local)) {
        out[0] = 0;
        return;
    }
    std::strftime(out, size, "%Y-%m-%d %H:%M:%S", &local);
}

// Fills an OSD block with a time and a name (cut to the field, terminated).
inline void SimSetOsd(SIM_OSD_BLOCK& osd, long long seconds, const char* name)
{
    std::memset(&osd, 0, sizeof osd);
    osd.magic = SIM_OSD_MAGIC;
    SimFormatOsdTime(seconds, osd.time, sizeof osd.time);
    if (name) {
        size_t n = std::strlen(name);
        if (n > sizeof osd.name - 1)
            n = sizeof osd.name - 1;
        std::memcpy(osd.name, name, n);
    }
}

namespace simosd {

// The glyphs of the printable ASCII characters (' ' to '~'), seven rows of
// five dots each, '#' lit.
inline const char* const* GlyphRows(char c)
{
    static const char* const kGlyphs[95][7] = {
        {".....", ".....", ".....", ".....", ".....", ".....", "....."},  // ' '
        {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."},  // !
        {".#.#.", ".#.#.", ".#.#.", ".....", ".....", ".....", "....."},  // "
        {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."},  // #
        {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."},  // $
        {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"},  // %
        {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"},  // &
        {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."},  // '
        {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."},  // (
        {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."},  // )
        {".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", "....."},  // *
        {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."},  // +
        {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."},  // ,
        {".....", ".....", ".....", "#####", ".....", ".....", "....."},  // -
        {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."},  // .
        {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."},  // /
        {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},  // 0
        {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},  // 1
        {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},  // 2
        {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."},  // 3
        {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},  // 4
        {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},  // 5
        {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},  // 6
        {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},  // 7
        {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},  // 8
        {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."},  // 9
        {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."},  // :
        {".....", ".##..", ".##..", ".....", ".##..", "..#..", ".#..."},  // ;
        {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."},  // <
        {".....", ".....", "#####", ".....", "#####", ".....", "....."},  // =
        {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."},  // >
        {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."},  // ?
        {".###.", "#...#", "....#", ".##.#", "#.#.#", "#.#.#", ".###."},  // @
        {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  // A
        {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."},  // B
        {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."},  // C
        {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."},  // D
        {"#####", "#....", "#....", "####.", "#....", "#....", "#####"},  // E
        {"#####", "#....", "#....", "####.", "#....", "#....", "#...."},  // F
        {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"},  // G
        {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  // H
        {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."},  // I
        {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."},  // J
        {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"},  // K
        {"#....", "#....", "#....", "#....", "#....", "#....", "#####"},  // L
        {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"},  // M
        {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"},  // N
        {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},  // O
        {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."},  // P
        {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"},  // Q
        {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"},  // R
        {".####", "#....", "#....", ".###.", "....#", "....#", "####."},  // S
        {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},  // T
        {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},  // U
        {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."},  // V
        {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."},  // W
        {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"},  // X
        {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."},  // Y
        {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"},  // Z
        {".###.", ".#...", ".#...", ".#...", ".#...", ".#...", ".###."},  // [
        {".....", "#....", ".#...", "..#..", "...#.", "....#", "....."},  // backslash
        {".###.", "...#.", "...#.", "...#.", "...#.", "...#.", ".###."},  // ]
        {"..#..", ".#.#.", "#...#", ".....", ".....", ".....", "....."},  // ^
        {".....", ".....", ".....", ".....", ".....", ".....", "#####"},  // _
        {".#...", "..#..", "...#.", ".....", ".....", ".....", "....."},  // `
        {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"},  // a
        {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "####."},  // b
        {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."},  // c
        {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"},  // d
        {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."},  // e
        {"..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#..."},  // f
        {".....", ".####", "#...#", "#...#", ".####", "....#", ".###."},  // g
        {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"},  // h
        {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."},  // i
        {"...#.", ".....", "..##.", "...#.", "...#.", "#..#.", ".##.."},  // j
        {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."},  // k
        {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."},  // l
        {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#...#", "#...#"},  // m
        {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"},  // n
        {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."},  // o
        {".....", ".....", "####.", "#...#", "####.", "#....", "#...."},  // p
        {".....", ".....", ".##.#", "#..##", ".####", "....#", "....#"},  // q
        {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."},  // r
        {".....", ".....", ".###.", "#....", ".###.", "....#", "####."},  // s
        {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."},  // t
        {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"},  // u
        {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."},  // v
        {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."},  // w
        {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"},  // x
        {".....", ".....", "#...#", "#...#", ".####", "....#", ".###."},  // y
        {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"},  // z
        {"...#.", "..#..", "..#..", ".#...", "..#..", "..#..", "...#."},  // {
        {"..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},  // |
        {".#...", "..#..", "..#..", "...#.", "..#..", "..#..", ".#..."},  // }
        {".....", ".....", ".#...", "#.#.#", "...#.", ".....", "....."},  // ~
    };
    const unsigned char u = static_cast<unsigned char>(c);
    // Characters without a glyph (control characters, bytes of UTF-8
    // sequences) show as '?'.
    return kGlyphs[(u >= 0x20 && u <= 0x7E ? u : unsigned('?')) - 0x20];
}

inline bool Lit(const char* const* rows, int column, int row)
{
    return rows[row][column] == '#';
}

// Where the lines go in a picture of a size.
struct Layout {
    bool shown = false;
    int scale = 0;          // pixels per dot
    int pad = 0;            // black border around a line
    int x = 0;              // left edge of both lines
    int timeY = 0;          // top of the time line
    int nameY = 0;          // top of the name line
    int nameChars = 0;      // characters of the name that fit
};

inline Layout LayoutOf(uint32_t width, uint32_t height)
{
    Layout l;
    const int w = int(width), h = int(height);
    int scale = h / SIM_OSD_MIN_HEIGHT;
    // The time with a margin of two dots at the left and its border.
    const int byWidth = w / (2 + SIM_OSD_TIME_CHARS * SIM_OSD_CELL_W);
    if (byWidth < scale)
        scale = byWidth;
    if (scale < 1 || w > int(SIM_MAX_DIMENSION) || h > int(SIM_MAX_DIMENSION))
        return l;
    l.scale = scale;
    l.pad = scale;
    l.x = 2 * scale;
    l.timeY = int(2 * SIM_BLOCK) + 2 * scale;
    l.nameY = h - 2 * scale - SIM_OSD_GLYPH_H * scale;
    // The name stays two pixels off the right edge, away from the
    // bottom-right sample and its chroma.
    l.nameChars = (w - 3 - l.pad - l.x + scale) / (SIM_OSD_CELL_W * scale);
    l.shown = l.nameY > l.timeY + (SIM_OSD_GLYPH_H + 2) * scale;
    return l;
}

struct Planes {
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
    int width;
    int height;

    Planes(uint8_t* i420, uint32_t w, uint32_t h)
        : y(i420), u(i420 + size_t(w) * h), v(i420 + size_t(w) * h + size_t(w / 2) * (h / 2)), width(int(w)),
          height(int(h))
    {
    }

    // Luma `luma` over [x0, x1) x [y0, y1) and the chroma samples under it
    // set to (cu, cv); clipped to the picture.
    void Fill(int x0, int y0, int x1, int y1, uint8_t luma, uint8_t cu, uint8_t cv) const
    {
        x0 = x0 < 0 ? 0 : x0;
        y0 = y0 < 0 ? 0 : y0;
        x1 = x1 > width ? width : x1;
        y1 = y1 > height ? height : y1;
        if (x0 >= x1 || y0 >= y1)
            return;
        for (int row = y0; row < y1; ++row)
            std::memset(y + size_t(row) * size_t(width) + size_t(x0), luma, size_t(x1 - x0));
        const int cw = width / 2;
        for (int row = y0 / 2; row <= (y1 - 1) / 2; ++row) {
            std::memset(u + size_t(row) * size_t(cw) + size_t(x0 / 2), cu, size_t((x1 - 1) / 2 - x0 / 2 + 1));
            std::memset(v + size_t(row) * size_t(cw) + size_t(x0 / 2), cv, size_t((x1 - 1) / 2 - x0 / 2 + 1));
        }
    }
};

inline size_t Length(const char* text, size_t field, int maxChars)
{
    size_t n = 0;
    while (n < field && text[n] && int(n) < maxChars)
        ++n;
    return n;
}

// The area a line of n characters at (x, y) covers, its border included.
inline void LineBox(const Layout& l, int x, int y, size_t n, int box[4])
{
    box[0] = x - l.pad;
    box[1] = y - l.pad;
    box[2] = x + int(n) * SIM_OSD_CELL_W * l.scale - l.scale + l.pad;
    box[3] = y + SIM_OSD_GLYPH_H * l.scale + l.pad;
}

inline void DrawLine(const Planes& p, const Layout& l, int x, int y, const char* text, size_t n)
{
    if (n == 0)
        return;
    int box[4];
    LineBox(l, x, y, n, box);
    p.Fill(box[0], box[1], box[2], box[3], 16, 128, 128);
    const int s = l.scale;
    for (size_t i = 0; i < n; ++i) {
        const char* const* rows = GlyphRows(text[i]);
        const int left = x + int(i) * SIM_OSD_CELL_W * s;
        for (int r = 0; r < SIM_OSD_GLYPH_H; ++r)
            for (int c = 0; c < SIM_OSD_GLYPH_W; ++c)
                if (Lit(rows, c, r))
                    p.Fill(left + c * s, y + r * s, left + (c + 1) * s, y + (r + 1) * s, 235, 128, 128);
    }
}

inline void ClearLine(const Planes& p, const Layout& l, int x, int y, size_t n, SIM_YUV background)
{
    if (n == 0)
        return;
    int box[4];
    LineBox(l, x, y, n, box);
    p.Fill(box[0], box[1], box[2], box[3], background.y, background.u, background.v);
}

} // namespace simosd

// Draws the display of `osd` into an I420 picture of width x height
// (nothing when the picture is too small).
inline void SimDrawOsd(uint8_t* i420, uint32_t width, uint32_t height, const SIM_OSD_BLOCK& osd)
{
    const simosd::Layout l = simosd::LayoutOf(width, height);
    if (!i420 || !l.shown)
        return;
    const simosd::Planes p(i420, width, height);
    simosd::DrawLine(p, l, l.x, l.timeY, osd.time, simosd::Length(osd.time, sizeof osd.time, SIM_OSD_TIME_CHARS));
    simosd::DrawLine(p, l, l.x, l.nameY, osd.name, simosd::Length(osd.name, sizeof osd.name, l.nameChars));
}

// Puts the background back where SimDrawOsd drew `osd`.
inline void SimClearOsd(uint8_t* i420, uint32_t width, uint32_t height, const SIM_OSD_BLOCK& osd, SIM_YUV background)
{
    const simosd::Layout l = simosd::LayoutOf(width, height);
    if (!i420 || !l.shown)
        return;
    const simosd::Planes p(i420, width, height);
    simosd::ClearLine(p, l, l.x, l.timeY, simosd::Length(osd.time, sizeof osd.time, SIM_OSD_TIME_CHARS), background);
    simosd::ClearLine(p, l, l.x, l.nameY, simosd::Length(osd.name, sizeof osd.name, l.nameChars), background);
}

// What a picture buffer was last filled with, so that the next picture of
// the same size, device tag and channel redraws only its blocks, and its
// display only when the text changed.
struct SimPaintedPicture {
    bool valid = false;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t channel = 0;
    char tag[SIM_DEVICE_TAG_SIZE] = {};
    bool hasOsd = false;
    SIM_OSD_BLOCK osd = {};

    bool Holds(const SIM_STREAM_HEADER& h) const
    {
        return valid && width == h.width && height == h.height && channel == h.channel
               && std::memcmp(tag, h.deviceTag, SIM_DEVICE_TAG_SIZE) == 0;
    }
    void Set(const SIM_STREAM_HEADER& h, const SIM_OSD_BLOCK* display)
    {
        valid = true;
        width = h.width;
        height = h.height;
        channel = h.channel;
        std::memcpy(tag, h.deviceTag, SIM_DEVICE_TAG_SIZE);
        SetOsd(display);
    }
    void SetOsd(const SIM_OSD_BLOCK* display)
    {
        hasOsd = display != nullptr;
        if (display)
            osd = *display;
    }
    bool SameOsd(const SIM_OSD_BLOCK* display) const
    {
        return display ? hasOsd && std::memcmp(&osd, display, sizeof osd) == 0 : !hasOsd;
    }
};

// Draws the test picture of a header with its display (`osd` may be null)
// into an I420 buffer of SimI420Size(width, height) bytes; false (nothing
// drawn) when the size cannot hold the test picture.
inline bool SimDrawTestPictureWithOsd(const SIM_STREAM_HEADER& h, const SIM_OSD_BLOCK* osd, uint8_t* i420,
                                      size_t size)
{
    if (!SimDrawTestPicture(h, i420, size))
        return false;
    if (osd)
        SimDrawOsd(i420, h.width, h.height, *osd);
    return true;
}

// The same for a buffer whose last fill `painted` records (and keeps up to
// date): a buffer holding the picture of the same header gets its blocks,
// and its display when that changed. The result is the same picture.
inline bool SimDrawTestPictureWithOsd(const SIM_STREAM_HEADER& h, const SIM_OSD_BLOCK* osd, uint8_t* i420,
                                      size_t size, SimPaintedPicture* painted)
{
    if (painted->Holds(h) && SimDrawTestPictureBlocks(h, i420, size)) {
        if (!painted->SameOsd(osd)) {
            if (painted->hasOsd)
                SimClearOsd(i420, h.width, h.height, painted->osd, SimTestColour(SimHeaderTag(h).text, h.channel));
            if (osd)
                SimDrawOsd(i420, h.width, h.height, *osd);
            painted->SetOsd(osd);
        }
        return true;
    }
    painted->valid = false;
    if (!SimDrawTestPictureWithOsd(h, osd, i420, size))
        return false;
    painted->Set(h, osd);
    return true;
}

// Reads one line of the display back from a plane of samples (a luma plane,
// or one channel of an RGB picture: pixelStep bytes between samples, stride
// bytes between rows) of imageWidth x imageHeight that shows a picture of
// sourceWidth x sourceHeight, scaled to fill it. Line 0 is the time, line 1
// the name. Each dot is read at its middle: lit above 160 (the line's ground
// is black). The line ends at the first cell whose space column (always on
// the black ground within the line) is not dark. A cell whose dots match no
// glyph reads as '?'; trailing blanks are dropped. False when the picture
// carries no display at that size.
inline bool SimReadOsdLine(const uint8_t* plane, int pixelStep, int stride, int imageWidth, int imageHeight,
                           uint32_t sourceWidth, uint32_t sourceHeight, int line, std::string* out)
{
    const simosd::Layout l = simosd::LayoutOf(sourceWidth, sourceHeight);
    if (!plane || !out || !l.shown || pixelStep < 1 || imageWidth < 1 || imageHeight < 1
        || stride < imageWidth * pixelStep)
        return false;
    const double fx = double(imageWidth) / double(sourceWidth);
    const double fy = double(imageHeight) / double(sourceHeight);
    const int chars = line == 0 ? SIM_OSD_TIME_CHARS : l.nameChars;
    const int top = line == 0 ? l.timeY : l.nameY;
    // The sample at the middle of dot (c, r) of cell i.
    auto sample = [&](int i, int c, int r) {
        const double sx = l.x + i * SIM_OSD_CELL_W * l.scale + c * l.scale + l.scale / 2.0;
        const double sy = top + r * l.scale + l.scale / 2.0;
        int x = int(sx * fx), y = int(sy * fy);
        x = x >= imageWidth ? imageWidth - 1 : x;
        y = y >= imageHeight ? imageHeight - 1 : y;
        return plane[size_t(y) * size_t(stride) + size_t(x) * size_t(pixelStep)];
    };
    out->clear();
    for (int i = 0; i < chars; ++i) {
        if (sample(i, SIM_OSD_GLYPH_W, SIM_OSD_GLYPH_H / 2) >= 96)
            break;
        bool dots[SIM_OSD_GLYPH_H][SIM_OSD_GLYPH_W];
        for (int r = 0; r < SIM_OSD_GLYPH_H; ++r)
            for (int c = 0; c < SIM_OSD_GLYPH_W; ++c)
                dots[r][c] = sample(i, c, r) > 160;
        char found = '?';
        for (int ch = 0x20; ch <= 0x7E; ++ch) {
            const char* const* rows = simosd::GlyphRows(char(ch));
            bool same = true;
            for (int r = 0; same && r < SIM_OSD_GLYPH_H; ++r)
                for (int c = 0; same && c < SIM_OSD_GLYPH_W; ++c)
                    same = simosd::Lit(rows, c, r) == dots[r][c];
            if (same) {
                found = char(ch);
                break;
            }
        }
        out->push_back(found);
    }
    while (!out->empty() && out->back() == ' ')
        out->pop_back();
    return true;
}
