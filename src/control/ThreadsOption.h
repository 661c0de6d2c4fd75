#pragma once
#include <optional>
#include <string>
#include <vector>

namespace ambrel {

// The window's --threads N (or --threads=N) among its program arguments.
struct ThreadsOption {
    std::optional<int> Threads;  // not given: the default
    std::string Error;           // a wrong value, as one line for stderr
};
ThreadsOption FindThreadsOption(const std::vector<std::string>& args);

}  // namespace ambrel
