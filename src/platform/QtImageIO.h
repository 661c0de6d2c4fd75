#pragma once
#include "environment/ImageDecoder.h"

namespace ambrel {

// Decodes every bitmap variant QImage reads (RLE included).
class QtImageDecoder : public ImageDecoder {
public:
    bool Decode(const std::string& path, Picture& out, std::string& error) override;
};

// Writes .png or .bmp through QImage (red, green and blue channels).
class QtImageWriter : public ImageWriter {
public:
    bool Write(const std::string& path, const Picture& picture, std::string& error) override;
};

}  // namespace ambrel
