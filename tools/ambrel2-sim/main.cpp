// ambrel2-sim: the world without a window.
#include <string>
#include <vector>

#include "Runner.h"

int main(int argc, char** argv) {
    return ambrel::sim::RunSimulator(std::vector<std::string>(argv + 1, argv + argc),
                                     ambrel::sim::BuiltToolkit());
}
