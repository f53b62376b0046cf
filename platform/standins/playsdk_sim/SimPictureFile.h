#pragma once
// Writing a decoded I420 picture to a picture file (JPEG or BMP).

#include <cstdint>
#include <string>

namespace playsim {

// Writes the picture (width x height, even sizes, width*height*3/2 bytes) to
// path: a baseline JPEG when jpeg is true, else an uncompressed 24-bit BMP.
// The file is written under a temporary name beside it and renamed into
// place, so a failed write leaves no partial picture. Answers false on any
// failure.
bool WritePictureFile(const std::string& path, const uint8_t* i420, int width, int height, bool jpeg);

} // namespace playsim
