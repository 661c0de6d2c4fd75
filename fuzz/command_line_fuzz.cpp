// Any argument list (NUL-separated) through the runner's parser: it either
// accepts it or throws a usage error, nothing else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += char(data[i]);
    }
    try {
        const ambrel::sim::CommandLine cl = ambrel::sim::ParseCommandLine(args);
        for (const auto& a : cl.Actions)
            if (a.Kind == ambrel::sim::ActionKind::Run && a.Frames < 0) __builtin_trap();
    } catch (const ambrel::sim::UsageError&) {
    }
    return 0;
}
