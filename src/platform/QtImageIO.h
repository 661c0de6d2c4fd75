#pragma once
#include <cstddef>
#include <cstdint>

#include "environment/ImageDecoder.h"

namespace ambrel {

// Decodes bitmap files through QImage, after checking their structure, so
// that a damaged or foreign file is refused with a reason instead of leaving
// pixels unwritten.
class QtImageDecoder : public ImageDecoder {
  public:
    bool Decode(const std::string& path, Picture& out, std::string& error) override;
    // The same for a file already in memory; name is only for messages.
    bool DecodeBytes(const uint8_t* data, size_t size, const std::string& name, Picture& out,
                     std::string& error);
};

// Writes .png or .bmp through QImage (red, green and blue channels), whole or
// not at all.
class QtImageWriter : public ImageWriter {
  public:
    bool Write(const std::string& path, const Picture& picture, std::string& error) override;
};

}  // namespace ambrel
