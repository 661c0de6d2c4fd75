// World files as the window sees them: the engine's sections plus one of the
// control model, holding every control, the messages shown and the run state.
#include "control/ControlModel.h"
#include "control/Journal.h"
#include "persistence/ByteStream.h"

namespace ambrel {
namespace {

// The section's name in the file. SaveWorld and LoadWorld both find the section by it, so changing
// it makes existing world files unreadable here.
const char* const kControlsTag = "CTRL";

// The order and the integer widths are the file format. GetControl reads the same fields in the
// same order, so a change here needs the same change there.
void PutControl(ByteWriter& out, const Control& c) {
    out.PutString(c.Name);
    out.Put(static_cast<uint8_t>(c.Kind));
    out.PutString(c.Text);
    out.Put(c.Checked);
    out.Put(c.Enabled);
    out.Put(c.Visible);
    out.Put(static_cast<uint32_t>(c.Items.size()));
    for (const std::string& item : c.Items) out.PutString(item);
    out.Put(static_cast<int32_t>(c.ItemIndex));
    out.Put(static_cast<int32_t>(c.Min));
    out.Put(static_cast<int32_t>(c.Max));
    out.Put(static_cast<int32_t>(c.Position));
}

Control GetControl(ByteReader& in) {
    Control c;
    c.Name = in.GetString();
    // Any byte is accepted at this point. DecodeControls rejects a kind that differs from that of
    // the window's own control.
    c.Kind = static_cast<ControlKind>(in.Get<uint8_t>());
    c.Text = in.GetString();
    in.Into(c.Checked);
    in.Into(c.Enabled);
    in.Into(c.Visible);
    const uint32_t items = in.Get<uint32_t>();
    // The test of Ok stops the loop at the first failed read, so a damaged count can't keep it
    // running for billions of items.
    for (uint32_t i = 0; i < items && in.Ok(); ++i) c.Items.push_back(in.GetString());
    c.ItemIndex = in.Get<int32_t>();
    c.Min = in.Get<int32_t>();
    c.Max = in.Get<int32_t>();
    c.Position = in.Get<int32_t>();
    return c;
}

std::string NotWhole(const std::string& path) {
    return "'" + path + "' does not hold a whole world (section " + kControlsTag +
           " is missing or inconsistent)";
}

}  // namespace

std::vector<uint8_t> ControlModel::EncodeControls(bool betweenFramesOfRun) const {
    ByteWriter out;
    out.Put(static_cast<uint32_t>(order_.size()));
    for (const std::string& name : order_) PutControl(out, Get(name));
    // A world saved in the middle of a run is marked to be continued, so the next RunLoop keeps
    // the saved random state instead of taking the seed from the edit.
    out.Put(betweenFramesOfRun || ContinueRun);
    out.Put(static_cast<uint32_t>(MessagesShown.size()));
    for (const std::string& text : MessagesShown) out.PutString(text);
    out.Put(static_cast<uint32_t>(Labels.size()));
    for (const auto& [name, text] : Labels) {
        out.PutString(name);
        out.PutString(text);
    }
    out.Put(static_cast<int32_t>(PumpCount));
    return std::move(out.Bytes());
}

// Every control of this window must be there with its kind; nothing else may be.
bool ControlModel::DecodeControls(const std::vector<uint8_t>& bytes, std::vector<Control>& controls,
                                  bool& continueRun, std::vector<std::string>& messages,
                                  std::map<std::string, std::string>& labels,
                                  int& pumpCount) const {
    ByteReader in(bytes);
    const uint32_t count = in.Get<uint32_t>();
    // The count is compared before anything else is read, so a file from a window with more or
    // fewer controls fails at once.
    if (!in.Ok() || count != order_.size()) return false;
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        Control c = GetControl(in);
        auto it = controls_.find(c.Name);
        // An index of -1 means that nothing is chosen. A control with three items accepts -1 to 2,
        // and one without items only -1.
        if (!in.Ok() || it == controls_.end() || it->second.Kind != c.Kind || c.ItemIndex < -1 ||
            c.ItemIndex >= int(c.Items.size()))
            return false;
        controls.push_back(std::move(c));
    }
    in.Into(continueRun);
    const uint32_t messageCount = in.Get<uint32_t>();
    for (uint32_t i = 0; i < messageCount && in.Ok(); ++i) messages.push_back(in.GetString());
    const uint32_t labelCount = in.Get<uint32_t>();
    for (uint32_t i = 0; i < labelCount && in.Ok(); ++i) {
        std::string name = in.GetString();
        labels[name] = in.GetString();
    }
    pumpCount = in.Get<int32_t>();
    // The reader must have ended exactly at the last byte, so left-over bytes also make the
    // section invalid.
    return in.Finished();
}

bool ControlModel::SaveWorld(const std::string& path, bool betweenFramesOfRun,
                             const std::vector<WorldSection>& extra,
                             const WorldProgress& progress) {
    // The caller's sections are copied, and the control section goes in after them.
    std::vector<WorldSection> sections = extra;
    sections.push_back({kControlsTag, EncodeControls(betweenFramesOfRun)});
    const std::string error = SaveWorldFile(world_, path, sections, progress);
    if (error.empty()) return true;
    ShowMessage(error);
    return false;
}

bool ControlModel::LoadWorld(const std::string& path,
                             const std::function<std::string(const LoadedWorld&)>& accept,
                             const WorldProgress& progress) {
    std::string error;
    std::unique_ptr<LoadedWorld> loaded = ReadWorldFile(path, error, progress);
    // Everything is decoded into locals first. Until all checks have passed, the world and the
    // controls keep their old state, so a refused file changes nothing but the message shown.
    std::vector<Control> controls;
    bool continueRun = false;
    std::vector<std::string> messages;
    std::map<std::string, std::string> labels;
    int pumpCount = 0;
    if (loaded) {
        const std::vector<uint8_t>* bytes = loaded->Extra(kControlsTag);
        if (!bytes || !DecodeControls(*bytes, controls, continueRun, messages, labels, pumpCount))
            error = NotWhole(path);
        else if (accept)
            error = accept(*loaded);
    }
    if (!error.empty()) {
        ShowMessage(error);
        return false;
    }

    ApplyLoadedWorld(world_, *loaded);
    // std::move is only a cast here, so c.Name is still intact when it serves as the key.
    for (Control& c : controls) controls_[c.Name] = std::move(c);
    ContinueRun = continueRun;
    MessagesShown = std::move(messages);
    Labels = std::move(labels);
    PumpCount = pumpCount;
    buttonHeld_ = false;
    // A world saved while it ran comes back idle; a run goes on only when started.
    At("bStartStop").Text = kCaptionStart;
    At("cbWidth").Enabled = true;
    At("bOpenBg").Enabled = true;
    // Announced only after the three corrections above, so that listeners see the final idle state
    // and not the saved caption.
    for (const std::string& name : order_) Changed(Get(name));
    if (Observer) Observer->WorldReplaced();
    return true;
}

}  // namespace ambrel
