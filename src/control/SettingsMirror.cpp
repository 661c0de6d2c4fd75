/*
 * Ties each option's check box to its bool in Settings through one table of member pointers, so a
 * caller can list the options or write a field knowing only the control's name. OptionBindings
 * hands out the whole table, and OptionField searches it for one check box.
 */
#include "control/SettingsMirror.h"

#include <iterator>

namespace ambrel {
namespace {

// The names can't be derived from each other by dropping "cb": cbAge goes with ShowAge and cbMass
// with ShowMass. A new option therefore needs its own row, placed where its field stands in
// Settings.
constexpr OptionBinding kOptions[] = {
    {"cbBg", "Bg", &Settings::Bg},
    {"cbTrace", "Trace", &Settings::Trace},
    {"cbAge", "ShowAge", &Settings::ShowAge},
    {"cbMass", "ShowMass", &Settings::ShowMass},
    {"cbTwo", "Two", &Settings::Two},
    {"cbGreenOn", "GreenOn", &Settings::GreenOn},
    {"cbPath", "Path", &Settings::Path},
    {"cbEaten", "Eaten", &Settings::Eaten},
    {"cbBorn", "Born", &Settings::Born},
    {"cbOnlyBest", "OnlyBest", &Settings::OnlyBest},
    {"cbGreenMove", "GreenMove", &Settings::GreenMove},
    {"cbGreenBars", "GreenBars", &Settings::GreenBars},
    {"cbGreenNear", "GreenNear", &Settings::GreenNear},
    {"cbGreenOnMarks", "GreenOnMarks", &Settings::GreenOnMarks},
    {"cbPredatorOn", "PredatorOn", &Settings::PredatorOn},
    {"cbMutateLoop", "MutateLoop", &Settings::MutateLoop},
    {"cbMarks", "Marks", &Settings::Marks},
    {"cbMarkErase", "MarkErase", &Settings::MarkErase},
    {"cbDarvin", "Darvin", &Settings::Darvin},
    {"cbDNA", "DNA", &Settings::DNA},
    {"cbMemOn", "MemOn", &Settings::MemOn},
    {"cbMemRecur", "MemRecur", &Settings::MemRecur},
    {"cbNoDirect", "NoDirect", &Settings::NoDirect},
    {"cbRsfx", "Rsfx", &Settings::Rsfx},
    {"cbSigm", "Sigm", &Settings::Sigm},
    {"cbRXY", "RXY", &Settings::RXY},
    {"cbRRandom", "RRandom", &Settings::RRandom},
    {"cbRTime", "RTime", &Settings::RTime},
    {"cbRBg", "RBg", &Settings::RBg},
    {"cbRNeig", "RNeig", &Settings::RNeig},
    {"cbRFuel", "RFuel", &Settings::RFuel},
    {"cbRSayListen", "RSayListen", &Settings::RSayListen},
    {"cbScaleAuto", "ScaleAuto", &Settings::ScaleAuto},
    {"cbImageScale", "ImageScale", &Settings::ImageScale},
};

}  // namespace

// The array is static, so the pointer stays valid for the whole program and the caller frees
// nothing.
const OptionBinding* OptionBindings(int& count) {
    count = int(std::size(kOptions));
    return kOptions;
}

// "cbTwo" gives &Settings::Two. The null result must be tested before it is applied to a Settings
// object.
bool Settings::*OptionField(std::string_view checkBox) {
    for (const OptionBinding& b : kOptions)
        if (checkBox == b.CheckBox) return b.Member;
    return nullptr;
}

}  // namespace ambrel
