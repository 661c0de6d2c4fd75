/*
 * Drives the life of the window's model: creation, the frame loop, stop, reset and close. The
 * caption of bStartStop is the state they share: RunLoop goes on while it reads kCaptionStop, and
 * a handler called during a frame ends the run by changing that text. RunLoop then leaves after
 * the current frame and either carries out a pending reset or turns kCaptionStopping back into
 * kCaptionStart. WorldReset is the common path to a fresh world, used at creation, by a reset
 * while idle and after a run that was asked to reset.
 */
#include <cerrno>
#include <utility>

#include "control/ControlModel.h"
#include "control/ParameterReads.h"
#include "core/NumberText.h"
#include "display/BestView.h"
#include "display/FieldPicture.h"
#include "display/Views.h"
#include "environment/Background.h"
#include "frame/Frame.h"
#include "frame/Redraw.h"
#include "heredity/Selection.h"
#include "persistence/GeneFile.h"
#include "world/Store.h"

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace ambrel {
namespace {

// The window's thread yields to the rest of the desktop; on Linux a nice
// value belongs to one thread, so only this thread is lowered, and only once
// however many worlds it creates.
void LowerThreadPriority() {
#ifdef __linux__
    static thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    const id_t thread = static_cast<id_t>(syscall(SYS_gettid));
    // -1 is also a valid nice value, so only errno, cleared beforehand, tells a failed getpriority
    // from a result.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (errno == 0) setpriority(PRIO_PROCESS, thread, current + 1);
#endif
}

}  // namespace

void ControlModel::FormCreate() {
    if (Observer) Observer->SessionStart(world_);
    LowerThreadPriority();
    ViewsOf(world_).FieldView.Fill(0);
    ViewsOf(world_).GraphView.Fill(0);
    ViewsOf(world_).BestView.Fill(world_.FaceColor);
    world_.TimerTicks = 0;
    world_.StatX = 0;
    world_.BestFF = 0.0f;
    world_.GenVersion = 0;
    world_.Params.FieldMask = 511;
    eWidthChange(*this);
    ReadAllParameters(*this);
    LoadBackground(world_, "bg.bmp");
    MakeBrainPicture(world_);
    WorldReset();
    // Must follow WorldReset, which calls ClearBest.
    LoadGene(world_, kGeneFileName, true);
}

void ControlModel::FormClose() {
    if (Observer) Record({.Kind = InputKind::Close});
    SetCaption("bStartStop", kCaptionStart);
}

void ControlModel::bStartStopClick() {
    SetChecked("cbHelp", false);
    const bool wasRunning = Get("bStartStop").Text == kCaptionStop;
    // A second click during a run, while the caption is kCaptionStopping or kCaptionReset, puts
    // kCaptionStop back, so the loop carries on and the pending stop or reset is dropped.
    SetCaption("bStartStop", wasRunning ? kCaptionStopping : kCaptionStop);
    // A click at a pump point only withdraws or asks for a stop: one run at a time.
    if (wasRunning || running_) return;
    SetEnabled("cbWidth", false);
    SetEnabled("bOpenBg", false);
    RunLoop();
    SetEnabled("cbWidth", true);
    SetEnabled("bOpenBg", true);
}

void ControlModel::RunLoop() {
    if (!ContinueRun) {
        const std::string seedText = Get("eRandomSeed").Text;
        const std::optional<int32_t> seed = TextToInt(seedText);
        if (!seed) {
            ShowMessageAbout("eRandomSeed", NotIntMessage(seedText));
            SetCaption("bStartStop", kCaptionStart);
            return;
        }
        // A negative seed wraps modulo 2^32: "-1" becomes 4294967295. bResetClick prints the seed
        // as a signed number, so its text reads back to the same 32 bits.
        world_.Rand.Seed = static_cast<uint32_t>(*seed);
    }
    // Holds for one run only: the next start takes its seed from the edit again.
    ContinueRun = false;
    running_ = true;
    if (RunStartHook) RunStartHook();
    // Looked up once: the caption is read after every frame.
    const Control& startStop = Get("bStartStop");
    while (startStop.Text == kCaptionStop) {
        if (!RunFrame(world_)) {
            // The automatic gene save failed: the run ends without finishing the frame.
            SetCaption("bStartStop", kCaptionStart);
            break;
        }
        if (FrameEndHook) FrameEndHook();
        // The callback is taken out before it is called, so it runs once and may itself set a
        // successor.
        if (AtFrameEnd) std::exchange(AtFrameEnd, nullptr)();
    }
    running_ = false;
    // Serves a callback still pending after a failed frame, which leaves the loop before the call
    // above.
    if (AtFrameEnd) std::exchange(AtFrameEnd, nullptr)();
    const std::string caption = Get("bStartStop").Text;
    if (caption == kCaptionReset) {
        WorldReset();
        SetCaption("bStartStop", kCaptionStart);
    } else if (caption == kCaptionStopping) {
        SetCaption("bStartStop", kCaptionStart);
    }
}

void ControlModel::bResetClick() {
    SetText("eRandomSeed", FormatInt(static_cast<int32_t>(world_.Rand.Seed)));
    // During a run the world is in use by the frame, so only the caption changes here and RunLoop
    // resets once the loop has ended.
    if (Get("bStartStop").Text == kCaptionStart)
        WorldReset();
    else
        SetCaption("bStartStop", kCaptionReset);
    resetPumping_ = true;
    Pump(world_);
    resetPumping_ = false;
}

void ControlModel::WorldReset() {
    ContinueRun = false;
    ClearBest(world_);
    ClearWorld(world_);
    world_.MaxAgeSeen = 1;
    world_.MaxFuelSeen = 1.0f;
    world_.BlueMassPeak = 0.0f;
    world_.WanderX = 0;
    world_.WanderY = 0;
    ViewsOf(world_).FieldView.Fill(0);
    ReadAllParameters(*this);
    tbScaleChange(world_);
    ReadParameterGroup(*this, ParameterRead::BackgroundFactors);
    ReadParameterGroup(*this, ParameterRead::FFDiscount);
    ViewsOf(world_).BestView.ResizeKeep(kBestViewWidth, kBestViewHeight, world_.FaceColor);
    RebuildField(world_);
    Redraw(world_, true);
    buttonHeld_ = false;
}

}  // namespace ambrel
