#pragma once
// A software surface layer that stands where a display driver's 2-D
// acceleration would: a draw object per display device, off-screen surfaces
// in packed and planar YUV layouts (UYVY, YUY2, YV12) and 32-bit RGB, scaled
// blits that convert YUV to RGB, a clipper that ties a window's primary
// surface to it, lost surfaces that must be restored, and a capability
// mask that tests narrow to reach each failure. Colour conversion and
// scaling are libyuv's.
//
// The primary surface is per window: it holds the picture of that window's
// client area (an RGB32 QImage whose owner hands it to the window to paint).
//
// Threads and locks: a draw object and its surfaces are used by one thread
// at a time (their owner serialises its calls). The process-wide state (the
// capability mask, the display-mode generation, the lost-surface
// generation) is atomic and may be changed from any thread.

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace softdraw {

// Results: 0 is success, the rest are failures.
enum Result : int {
    SD_OK = 0,
    SDERR_GENERIC = 1,
    SDERR_UNSUPPORTED = 2,
    SDERR_INVALIDPARAMS = 3,
    SDERR_SURFACELOST = 4,
    SDERR_WRONGMODE = 5,
    SDERR_OUTOFMEMORY = 6,
    SDERR_NOTLOCKED = 7,
};

// What the layer can do. All bits are set unless a test narrows them.
enum Capability : std::uint32_t {
    SD_CAP_CREATE = 1u << 0,        // a draw object can be made
    SD_CAP_COOPLEVEL = 1u << 1,     // a cooperative level can be set
    SD_CAP_PRIMARY = 1u << 2,       // a primary surface can be made
    SD_CAP_READCAPS = 1u << 3,      // the device capabilities can be read
    SD_CAP_BLT = 1u << 4,           // blits
    SD_CAP_BLTFOURCC = 1u << 5,     // blits from YUV surfaces
    SD_CAP_STRETCHX = 1u << 6,
    SD_CAP_STRETCHY = 1u << 7,
    SD_CAP_SHRINKX = 1u << 8,
    SD_CAP_SHRINKY = 1u << 9,
    SD_CAP_UYVY = 1u << 10,         // off-screen surfaces in these layouts
    SD_CAP_YUY2 = 1u << 11,
    SD_CAP_YV12 = 1u << 12,
    SD_CAP_RGBSURFACE = 1u << 13,   // off-screen RGB32 surfaces
    SD_CAP_CLIPPER = 1u << 14,
    SD_CAP_ALL = (1u << 15) - 1,
};

void SetCapabilities(std::uint32_t mask);
std::uint32_t Capabilities();
// Marks every existing surface lost (as a display switch would).
void LoseAllSurfaces();
// Changes the display mode: surfaces are lost and a primary surface made
// before cannot be restored (SDERR_WRONGMODE) until it is made again.
void ChangeDisplayMode();

enum class PixelFormat { RGB32, UYVY, YUY2, YV12 };

// Device capabilities as the layer reports them.
struct DeviceCaps {
    bool blt = false;
    bool bltFourCC = false;
    bool stretchX = false;
    bool stretchY = false;
    bool shrinkX = false;
    bool shrinkY = false;
};

// One display device: a 16-byte id and the screen it drives.
struct DeviceInfo {
    std::uint8_t guid[16] = {};
    int monitor = -1;        // index of the screen
    QRect geometry;          // the screen's place on the desktop
};

class Surface;

class Clipper
{
public:
    void SetWindow(quintptr window) { m_window = window; }
    quintptr Window() const { return m_window; }

private:
    quintptr m_window = 0;
};

class Surface
{
public:
    Surface(PixelFormat format, int width, int height, bool primary, unsigned modeGeneration);

    PixelFormat Format() const { return m_format; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool IsPrimary() const { return m_primary; }

    // Locks the whole surface for writing: *memory and *pitch describe the
    // first plane (YV12: the V and U planes follow at Height() x pitch and
    // then a quarter more, at half the pitch). SDERR_SURFACELOST when lost.
    int Lock(std::uint8_t **memory, int *pitch);
    int Unlock();
    bool IsLost() const;
    // Brings a lost surface back (its contents are undefined);
    // SDERR_WRONGMODE for a primary surface made before a mode change.
    int Restore();

    // Copies (scales, converts YUV to RGB) `src` or its rectangle `srcRect`
    // onto this RGB32 surface's `dstRect` (null: whole surfaces). Rectangles
    // are clipped to their surfaces; an empty one after clipping draws
    // nothing. A primary surface takes the picture of its clipper's window.
    int Blt(const QRect *dstRect, Surface *src, const QRect *srcRect);

    // Draws a one-pixel rectangle outline from (x1, y1) to (x2, y2) in
    // colour 0xRRGGBB onto an RGB32 surface, clipped to it.
    int DrawRectOutline(int x1, int y1, int x2, int y2, std::uint32_t rgb);

    void SetClipper(const std::shared_ptr<Clipper> &clipper) { m_clipper = clipper; }
    std::shared_ptr<Clipper> GetClipper() const { return m_clipper; }

    // RGB32 surfaces: the current picture (implicitly shared; the surface
    // never writes into a picture someone else still holds).
    QImage Image() const { return m_image; }

private:
    int MakeImageWritable();
    void EnsureYuvStorage();

    PixelFormat m_format;
    int m_width;
    int m_height;
    bool m_primary;
    unsigned m_lostGeneration;
    unsigned m_modeGeneration;
    bool m_locked = false;
    std::vector<std::uint8_t> m_yuv;     // YUV layouts
    int m_pitch = 0;
    QImage m_image;                      // RGB32
    QImage m_spare[2];                   // pictures to write into while m_image is held
    std::vector<std::uint8_t> m_scratch; // a converted source rectangle
    std::shared_ptr<Clipper> m_clipper;
};

class Draw
{
public:
    // The device capabilities; SDERR_GENERIC when they cannot be read.
    int GetCaps(DeviceCaps *caps) const;
    int SetCooperativeLevel(quintptr window);
    // Makes a surface; SDERR_UNSUPPORTED when the layout is not offered,
    // SDERR_INVALIDPARAMS for a size below 1 or above 16384.
    int CreateSurface(PixelFormat format, int width, int height, std::unique_ptr<Surface> *out);
    // The primary surface of a window of `width` x `height`.
    int CreatePrimarySurface(int width, int height, std::unique_ptr<Surface> *out);
    int CreateClipper(std::shared_ptr<Clipper> *out);
};

// Makes a draw object for a device (null id: the default device).
int Create(const std::uint8_t *guid, std::unique_ptr<Draw> *out);

// The display devices: one per screen that Qt reports (GUI thread).
std::vector<DeviceInfo> EnumerateDevices();

} // namespace softdraw
