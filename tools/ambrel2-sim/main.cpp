// ambrel2-sim: the world without a window.
#include <malloc.h>

#include <string>
#include <vector>

#include "Runner.h"

int main(int argc, char** argv) {
    // Pictures of a megabyte come and go as backgrounds load. Taken from the
    // heap, a freed one's pages serve the next, where fresh mappings would
    // each be cleared by the kernel page by page: a short run starts 2 ms
    // sooner. Blocks above 64 MB still get mappings of their own.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    return ambrel::sim::RunSimulator(std::vector<std::string>(argv + 1, argv + argc),
                                     ambrel::sim::BuiltToolkit());
}
