#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Folder.h"

namespace ambrel::sweep {

struct Collected {
    int64_t Finished = 0;
    std::vector<int64_t> Missing;  // runs without a completion marker
    int64_t BestRun = -1;          // the run whose gene became best.dna
};

// Rebuilds summary.csv and best.dna from the run folders.
Collected Collect(const SweepFolder& folder, const Definition& def);

// A CSV field, quoted when it holds a separator, a quote or a line break ("0,01").
std::string CsvField(const std::string& text);

}  // namespace ambrel::sweep
