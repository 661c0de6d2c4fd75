#pragma once
#include <cstdint>
#include <string>

#include "core/Picture.h"

namespace ambrel {

// Decodes a bitmap file into 0x00RRGGBB words. The window and the runner use
// a Qt implementation; tests may use their own.
class ImageDecoder {
  public:
    virtual ~ImageDecoder() = default;
    // On failure returns false and a message the user can read.
    virtual bool Decode(const std::string& path, Picture& out, std::string& error) = 0;
};

// Writes a picture as PNG or BMP (by the file's ending).
class ImageWriter {
  public:
    virtual ~ImageWriter() = default;
    virtual bool Write(const std::string& path, const Picture& picture, std::string& error) = 0;
};

}  // namespace ambrel
