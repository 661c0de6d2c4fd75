/*
 * Scans the program arguments for the thread count in both spellings and checks its range. Without
 * the option both result fields stay empty, so a caller must look at Error to tell a wrong value
 * from an absent one.
 */
#include "control/ThreadsOption.h"

#include <charconv>

namespace ambrel {
namespace {

constexpr int kMostThreads = 256;

std::optional<int> ParseCount(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be used up: "8x" stops before the end, "-4" and "300" parse but miss the
    // range, and a number too big for int sets ec.
    if (text.empty() || ec != std::errc() || ptr != end || value < 1 || value > kMostThreads)
        return std::nullopt;
    return value;
}

}  // namespace

ThreadsOption FindThreadsOption(const std::vector<std::string>& args) {
    ThreadsOption option;
    const std::string name = "--threads";
    for (size_t i = 0; i < args.size(); ++i) {
        std::string text;
        if (args[i] == name) {
            if (i + 1 >= args.size()) return {std::nullopt, "--threads needs a value"};
            // The next argument is consumed whatever it is, so "--threads --help" reports '--help'
            // as a wrong value. A repeated option overrides the earlier one.
            text = args[++i];
        } else if (args[i].rfind(name + "=", 0) == 0) {
            text = args[i].substr(name.size() + 1);
        } else {
            continue;
        }
        option.Threads = ParseCount(text);
        if (!option.Threads)
            return {std::nullopt, "--threads: '" + text + "' is not a whole number from 1 to " +
                                      std::to_string(kMostThreads)};
    }
    return option;
}

}  // namespace ambrel
