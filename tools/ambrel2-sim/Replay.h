#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

#include "control/ControlModel.h"
#include "control/Journal.h"

namespace ambrel::sim {

// Plays a session journal of the window: the start state is laid out in a
// folder of the replay's own (the user's gene file is never touched), then
// every input is applied at its recorded place, with the recorded timer ticks
// in place of any clock.
class JournalReplay {
  public:
    JournalReplay(ControlModel& model, World& world, std::string journalPath);
    ~JournalReplay();
    JournalReplay(const JournalReplay&) = delete;
    JournalReplay& operator=(const JournalReplay&) = delete;

    // Before the window's creation: reads the journal and makes the start
    // folder the world's. A journal that cannot be used is a usage error.
    void Prepare();
    // After the creation: every input, in order and in place.
    void Play();

  private:
    void AtPump();
    bool ChooseBackground(std::string& path);
    void Apply(const InputEvent& e);
    bool SamePlace(const InputEvent& e) const;
    bool InOrder(const InputEvent& e);
    void Diverge(const InputEvent& e, const std::string& why);
    void EndRun();
    std::string PicturePath(const InputEvent& e);
    void LayOutStart(const std::string& userFolder);

    ControlModel& model_;
    World& world_;
    std::string path_;
    JournalFile journal_;
    std::filesystem::path folder_;
    size_t next_ = 0;
    int64_t idleApplied_ = 0;
    bool stopped_ = false;
};

}  // namespace ambrel::sim
