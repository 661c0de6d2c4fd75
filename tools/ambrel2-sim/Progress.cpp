/*
 * Reports how far a run has come, as a bar redrawn in place on a terminal or as occasional plain
 * lines elsewhere. Begin sets the total and the time origin and must precede Show, which decides
 * whether an update is due and passes it to DrawBar or WriteLine. Both take their speed and
 * remaining time from SpeedText and record when they last wrote, which is what Show measures its
 * intervals from.
 */
#include "Progress.h"

#include <chrono>
#include <cmath>

namespace ambrel::sim {
namespace {

constexpr double kLineEverySeconds = 10.0;
constexpr double kRedrawEverySeconds = 0.1;

double SteadySeconds() {
    using namespace std::chrono;
    // The steady clock never runs backwards, so adjusting the system time cannot distort
    // intervals.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string DurationText(double seconds) {
    // Rounding precedes the choice of format, so 59.6 becomes 60 and reads "1:00"; negative times
    // count as 0.
    const int64_t s = int64_t(std::llround(std::max(0.0, seconds)));
    char buf[48];
    if (s < 60)
        std::snprintf(buf, sizeof buf, "%lld s", static_cast<long long>(s));
    else if (s < 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(s / 60),
                      static_cast<long long>(s % 60));
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return buf;
}

std::string SpeedText(int64_t done, int64_t total, double elapsed) {
    // No rate can be formed yet, and the divisions below need both values positive. For 300 of
    // 1000 frames in 3 s the text is "100 frames/s, 7 s left".
    if (done <= 0 || elapsed <= 0) return "";
    const double rate = double(done) / elapsed;
    char buf[64];
    std::snprintf(buf, sizeof buf, rate >= 10 ? "%.0f frames/s" : "%.1f frames/s", rate);
    std::string text = buf;
    if (done < total) text += ", " + DurationText(double(total - done) / rate) + " left";
    return text;
}

Progress::Progress(std::FILE* out, bool terminal, Clock clock)
    : out_(out), terminal_(terminal), clock_(clock ? std::move(clock) : Clock(SteadySeconds)) {}

void Progress::Begin(int64_t total) {
    total_ = total;
    start_ = clock_();
    lastDrawn_ = start_;
    // No real permille is -1, so it equals nothing drawn before.
    shownPermille_ = -1;
    nextTenth_ = 1;
    if (terminal_) DrawBar(0, start_);
}

void Progress::Show(int64_t done) {
    const double now = clock_();
    if (terminal_) {
        const int64_t permille = total_ > 0 ? done * 1000 / total_ : 1000;
        const bool last = done >= total_;
        // Skips a redraw that would show the same permille or come too soon. The last frame is
        // always drawn, as is the first one after BreakLine.
        if (onLine_ && !last &&
            (permille == shownPermille_ || now - lastDrawn_ < kRedrawEverySeconds))
            return;
        DrawBar(done, now);
        return;
    }
    // A line when the run passes the next tenth, or when 10 s went by without one.
    const bool tenth = total_ > 0 && done * 10 >= nextTenth_ * total_;
    // With a total of 250 the first tenth is due at frame 25. The loop below passes over every
    // tenth already reached, so a jump from 20 to 80 writes one line, not three.
    if (!tenth && now - lastDrawn_ < kLineEverySeconds) return;
    while (total_ > 0 && done * 10 >= nextTenth_ * total_) ++nextTenth_;
    WriteLine(done, now);
}

void Progress::DrawBar(int64_t done, double now) {
    const int64_t permille = total_ > 0 ? done * 1000 / total_ : 1000;
    constexpr int kWidth = 40;
    // Rounds down: 999 permille fills 39 of 40 places, and only a complete run fills the bar.
    const int filled = int(permille * kWidth / 1000);
    const std::string speed = SpeedText(done, total_, now - start_);
    // The trailing blanks wipe a longer text of the previous draw.
    std::fprintf(out_, "\r[%s%s] %lld/%lld%s%s   ", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, '.').c_str(), static_cast<long long>(done),
                 static_cast<long long>(total_), speed.empty() ? "" : "  ", speed.c_str());
    std::fflush(out_);
    shownPermille_ = permille;
    lastDrawn_ = now;
    // The cursor now rests on the bar's line, which BreakLine must end before other text is
    // written.
    onLine_ = true;
}

void Progress::WriteLine(int64_t done, double now) {
    const int percent = total_ > 0 ? int(done * 100 / total_) : 100;
    const std::string speed = SpeedText(done, total_, now - start_);
    std::fprintf(out_, "ambrel2-sim: frame %lld of %lld (%d %%)%s%s\n",
                 static_cast<long long>(done), static_cast<long long>(total_), percent,
                 speed.empty() ? "" : ", ", speed.c_str());
    std::fflush(out_);
    lastDrawn_ = now;
}

void Progress::BreakLine() {
    // Without an open bar nothing is written, so repeated calls add no blank lines.
    if (onLine_) std::fputc('\n', out_);
    onLine_ = false;
}

void Progress::End() {
    BreakLine();
}

}  // namespace ambrel::sim
