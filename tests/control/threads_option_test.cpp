/*
 * Feeds argument lists to the thread option parser and checks the count or the refusal. Counts
 * from 1 to 256 pass, the last of several wins, and unrelated arguments are ignored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/ThreadsOption.h"

namespace ambrel {
namespace {

struct Row {
    std::vector<std::string> args;
    int threads;  // 0: not given
    bool error;
};

TEST(ThreadsOption, ReadsTheCountOrRefusesIt) {
    const std::vector<Row> rows = {
        {{}, 0, false},
        {{"-platform", "offscreen"}, 0, false},
        {{"--threads", "3"}, 3, false},
        {{"--threads=8"}, 8, false},
        {{"--threads", "1", "--threads", "256"}, 256, false},
        {{"--threads"}, 0, true},
        {{"--threads", "0"}, 0, true},
        {{"--threads", "257"}, 0, true},
        {{"--threads", "-2"}, 0, true},
        {{"--threads", "2x"}, 0, true},
        {{"--threads="}, 0, true},
    };
    for (const Row& row : rows) {
        const ThreadsOption option = FindThreadsOption(row.args);
        std::string line;
        for (const auto& a : row.args) line += a + " ";
        // Zero can stand for an absent count because it is itself refused; a refused option must
        // therefore leave Threads empty as well.
        EXPECT_EQ(option.Threads.value_or(0), row.threads) << line;
        EXPECT_EQ(!option.Error.empty(), row.error) << line;
    }
}

}  // namespace
}  // namespace ambrel
