// ambrel2-sweep: many runs of the world, here or on a cluster.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Sweep.h"

int main(int argc, char** argv) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = std::filesystem::absolute(argv[0]);
    return ambrel::sweep::RunSweep(std::vector<std::string>(argv + 1, argv + argc), self);
}
