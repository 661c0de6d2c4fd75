#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace ambrel::sim {

// The progress of one --run on stderr. On a terminal a bar redrawn in place
// with the speed and the time left; into a file or a pipe one plain line every
// tenth of the run or every 10 seconds, so that logs stay small and readable.
class Progress {
  public:
    using Clock = std::function<double()>;  // seconds from any fixed origin
    Progress(std::FILE* out, bool terminal, Clock clock = {});

    void Begin(int64_t total);
    void Show(int64_t done);
    // A message gets a line of its own; the next frame draws the bar below it.
    void BreakLine();
    void End();

  private:
    void DrawBar(int64_t done, double now);
    void WriteLine(int64_t done, double now);

    std::FILE* out_;
    bool terminal_;
    Clock clock_;
    int64_t total_ = 0;
    double start_ = 0;
    double lastDrawn_ = -1;
    int64_t shownPermille_ = -1;
    int64_t nextTenth_ = 1;
    bool onLine_ = false;
};

// "17 s", "4:05", "1:02:03"
std::string DurationText(double seconds);
// "523 frames/s, 17 s left" (or "... left" omitted while nothing is known).
std::string SpeedText(int64_t done, int64_t total, double elapsed);

}  // namespace ambrel::sim
