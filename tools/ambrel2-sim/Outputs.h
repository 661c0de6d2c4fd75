#pragma once
#include <string>
#include <vector>

#include "control/ControlModel.h"
#include "environment/ImageDecoder.h"

namespace ambrel::sim {

// A picture of 32-bit words, which needs no toolkit to write.
bool EndsWithRaw(const std::string& path);

// One CSV row of --stats, taken at the end of a displayed frame.
std::string StatsRow(World& world);
const char* StatsHeader();

// Each returns false with a message when the file cannot be written.
bool WriteDump(ControlModel& model, const std::string& path, std::string& error);
bool WriteRecords(World& world, const std::string& path, std::string& error);
bool WriteDefaultGene(const World& world, const std::string& path, std::string& error);
// A .raw picture is written as its words; any other through `encoder`
// (none in a build without a toolkit).
bool WritePicture(const Picture& picture, const std::string& path, ImageWriter* encoder,
                  std::string& error);
bool WriteText(const std::string& text, const std::string& path, std::string& error);

}  // namespace ambrel::sim
