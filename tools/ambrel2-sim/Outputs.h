#pragma once
#include <string>
#include <vector>

#include "control/ControlModel.h"

namespace ambrel::sim {

// One CSV row of --stats, taken at the end of a displayed frame.
std::string StatsRow(World& world);
const char* StatsHeader();

// Each returns false with a message when the file cannot be written.
bool WriteDump(ControlModel& model, const std::string& path, std::string& error);
bool WriteRecords(World& world, const std::string& path, std::string& error);
bool WriteDefaultGene(const World& world, const std::string& path, std::string& error);
bool WritePicture(const Picture& picture, const std::string& path, std::string& error);
bool WriteText(const std::string& text, const std::string& path, std::string& error);

}  // namespace ambrel::sim
