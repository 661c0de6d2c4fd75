/*
 * Holds two constant tables that tie each numeric field and each option of Settings to its
 * control, caption, default and dump key, and answers lookups on them. Callers walk a whole table,
 * take the numeric rows of one kind of read, or find a single row by control name or by member
 * pointer. Everything handed out points into the tables themselves, so results stay valid for the
 * whole run and two lookups of one row give the same address. Two row lists are built on first use
 * and kept.
 */
#include "world/ParameterTable.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace ambrel {
namespace {

using R = ParameterRead;
using S = Settings;

// clang-format off
constexpr NumericParameter kNumeric[] = {
    // Control          Caption              Default    Key              Float               Int          Read                 ReadOrder
    {"eGreenFuelInit", "Масса начальная",    "500,0",   "GreenFuelInit", &S::GreenFuelInit,  nullptr,     R::Parameters,        0},
    {"eGreenFuelLoss", "Расход за такт",     "0,1",     "GreenFuelLoss", &S::GreenFuelLoss,  nullptr,     R::Parameters,        1},
    {"eGreenAdd",      "Создать новых",      "10,0",    "GreenAdd",      &S::GreenAdd,       nullptr,     R::Parameters,        2},
    {"eGreenChild",    "Размножение",        "0,2",     "GreenChild",    &S::GreenChild,     nullptr,     R::Parameters,        3},
    {"eRedFuelInit",   "Масса начальная",    "500,0",   "RedFuelInit",   &S::RedFuelInit,    nullptr,     R::Parameters,        4},
    {"eRedFuelLoss",   "Расход за такт",     "5,0",     "RedFuelLoss",   &S::RedFuelLoss,    nullptr,     R::Parameters,        5},
    {"eRedAdd",        "Создать новых",      "1,0",     "RedAdd",        &S::RedAdd,         nullptr,     R::Parameters,        7},
    {"eRedChild",      "Размножение",        "0,9",     "RedChild",      &S::RedChild,       nullptr,     R::Parameters,        6},
    {"eStepPrice",     "Расход за движение", "5,0",     "StepPrice",     &S::StepPrice,      nullptr,     R::Parameters,        8},
    {"eBrainPrice",    "Расход за мозг",     "1,0",     "BrainPrice",    &S::BrainPrice,     nullptr,     R::Parameters,        9},
    {"eMaxAge",        "Макс.возраст",       "10000",   "MaxAge",        nullptr,            &S::MaxAge,  R::Parameters,       10},
    {"eMutationValue", "Мутации",            "0,02",    "MutationValue", &S::MutationValue,  nullptr,     R::MutationValue,    11},
    {"eFFDiscount",    "Устаревание",        "0,9999",  "FFDiscount",    &S::FFDiscount,     nullptr,     R::FFDiscount,       -1},
    {"cbMemSteps",     "Тактов мозга",       "1",       "MemSteps",      nullptr,            &S::MemSteps, R::Parameters,      12},
    {"eKG",            "Масса +",            "-1,0",    "KG",            &S::KG,             nullptr,     R::BackgroundFactors, -1},
    {"eKB",            "Скорость *",         "0,7",     "KB",            &S::KB,             nullptr,     R::BackgroundFactors, -1},
    {"cbWidth",        "Размер поля",        "512",     "FieldMask",     nullptr,            &S::FieldMask, R::FieldSide,      13},
    {"",               "",                   "",        "GreenInflow",   &S::GreenInflow,    nullptr,     R::None,             -1},
    {"",               "",                   "",        "TotalInflow",   &S::TotalInflow,    nullptr,     R::None,             -1},
};

// Captions are no key here: cbBg, cbDarvin and cbDNA all show the same one, so a row is identified
// by its check box name or its member. Rows stand in the order of the Settings record, which
// OptionParameters passes on to its callers.
constexpr OptionParameter kOptions[] = {
    // Check box        Caption               Default  Key             Member
    {"cbBg",           "вкл",                 true,  "Bg",           &S::Bg},
    {"cbTrace",        "след",                false, "Trace",        &S::Trace},
    {"cbAge",          "возраст",             false, "ShowAge",      &S::ShowAge},
    {"cbMass",         "масса",               false, "ShowMass",     &S::ShowMass},
    {"cbTwo",          "*2",                  true,  "Two",          &S::Two},
    {"cbGreenOn",      "Зеленые",             true,  "GreenOn",      &S::GreenOn},
    {"cbPath",         "рельеф",              false, "Path",         &S::Path},
    {"cbEaten",        "съедения",            false, "Eaten",        &S::Eaten},
    {"cbBorn",         "рождения",            false, "Born",         &S::Born},
    {"cbOnlyBest",     "лучший",              false, "OnlyBest",     &S::OnlyBest},
    {"cbGreenMove",    "движение",            false, "GreenMove",    &S::GreenMove},
    {"cbGreenBars",    "грядки",              false, "GreenBars",    &S::GreenBars},
    {"cbGreenNear",    "блуждать",            false, "GreenNear",    &S::GreenNear},
    {"cbGreenOnMarks", "обход меток",         false, "GreenOnMarks", &S::GreenOnMarks},
    {"cbPredatorOn",   "Хищники",             true,  "PredatorOn",   &S::PredatorOn},
    {"cbMutateLoop",   "разные",              true,  "MutateLoop",   &S::MutateLoop},
    {"cbMarks",        "Синие ставят метки",  false, "Marks",        &S::Marks},
    {"cbMarkErase",    "Метки стираются",     false, "MarkErase",    &S::MarkErase},
    {"cbDarvin",       "вкл",                 true,  "Darvin",       &S::Darvin},
    {"cbDNA",          "вкл",                 true,  "DNA",          &S::DNA},
    {"cbMemOn",        "память",              true,  "MemOn",        &S::MemOn},
    {"cbMemRecur",     "рекурсия",            true,  "MemRecur",     &S::MemRecur},
    {"cbNoDirect",     "без прямых R->E",     true,  "NoDirect",     &S::NoDirect},
    {"cbRsfx",         "sfx",                 false, "Rsfx",         &S::Rsfx},
    {"cbSigm",         "сигмоида",            false, "Sigm",         &S::Sigm},
    {"cbRXY",          "x,y",                 false, "RXY",          &S::RXY},
    {"cbRRandom",      "random",              true,  "RRandom",      &S::RRandom},
    {"cbRTime",        "время",               true,  "RTime",        &S::RTime},
    {"cbRBg",          "фон",                 true,  "RBg",          &S::RBg},
    {"cbRNeig",        "соседи",              true,  "RNeig",        &S::RNeig},
    {"cbRFuel",        "масса",               true,  "RFuel",        &S::RFuel},
    {"cbRSayListen",   "слух",                true,  "RSayListen",   &S::RSayListen},
    {"cbScaleAuto",    "авто масштаб",        true,  "ScaleAuto",    &S::ScaleAuto},
    {"cbImageScale",   "",                    false, "ImageScale",   &S::ImageScale},
};
// clang-format on

static_assert(std::size(kNumeric) == kNumericParameterCount);
// The header's counts must match the tables, since the size check below relies on them: 19 numbers
// and 34 options take 76 + 34 = 110 bytes, rounded up to a multiple of 4 as 112. Adding a field
// therefore means adding its row and raising the count together.
static_assert(std::size(kOptions) == kOptionParameterCount);
// Every field of Settings (4-byte numbers, then one-byte options) has its row above.
static_assert(sizeof(Settings) == (4 * kNumericParameterCount + kOptionParameterCount + 3) / 4 * 4,
              "a Settings field without a row in the parameter table");

// Collects pointers to the matching rows, in table order; a caller that needs another order sorts
// the result itself.
std::vector<const NumericParameter*> RowsWhere(auto keep) {
    std::vector<const NumericParameter*> rows;
    for (const NumericParameter& p : kNumeric)
        if (keep(p)) rows.push_back(&p);
    return rows;
}

// Takes the table by reference to an array, so its length is deduced and the returned pointer
// refers to the table's own row, not to a copy. The scan is linear and stops at the first match;
// no match gives null, which the Find functions pass on and Required turns into an abort.
template <typename Row, size_t N, typename Key>
const Row* FindRow(const Row (&rows)[N], Key key) {
    const auto it = std::find_if(std::begin(rows), std::end(rows), key);
    return it == std::end(rows) ? nullptr : &*it;
}

// A member without a row is a build without its table entry: fail at once.
template <typename Row>
const Row& Required(const Row* row) {
    if (!row) std::abort();
    return *row;
}

}  // namespace

std::span<const NumericParameter> NumericParameters() {
    return kNumeric;
}

std::span<const OptionParameter> OptionParameters() {
    return kOptions;
}

std::span<const NumericParameter* const> ParametersInReadOrder() {
    // Built once, on the first call, and never changed afterwards, so the returned span stays
    // valid. The language makes this initialisation safe even when two threads call first at the
    // same time.
    static const std::vector<const NumericParameter*> rows = [] {
        std::vector<const NumericParameter*> read =
            RowsWhere([](const NumericParameter& p) { return p.ReadOrder >= 0; });
        // The reading order differs from the table order: eRedChild has place 6 and eRedAdd place
        // 7, although eRedAdd stands first in the table. No two kept rows share a place, so the
        // result does not depend on how the sort treats equals.
        std::sort(read.begin(), read.end(),
                  [](auto* a, auto* b) { return a->ReadOrder < b->ReadOrder; });
        return read;
    }();
    return rows;
}

std::span<const NumericParameter* const> ParametersOfRead(ParameterRead read) {
    static const auto rows = [] {
        // One list per enumerator, indexed by its value. The size is taken from None, so None has
        // to remain the last enumerator; one added after it would index past the end.
        std::array<std::vector<const NumericParameter*>, size_t(ParameterRead::None) + 1> all;
        // Rows are appended in table order, which is what makes BackgroundFactors yield eKG before
        // eKB. Swapping those two rows would swap the order of their reading.
        for (const NumericParameter& p : kNumeric) all[size_t(p.Read)].push_back(&p);
        return all;
    }();
    return rows[size_t(read)];
}

const NumericParameter* FindParameter(std::string_view control) {
    // Derived fields carry an empty control name, so without this test an empty query would match
    // the GreenInflow row instead of giving null.
    if (control.empty()) return nullptr;
    return FindRow(kNumeric, [&](const NumericParameter& p) { return control == p.Control; });
}

// Needs no test for an empty name, since every option row names a check box. The comparison is by
// content, not by pointer.
const OptionParameter* FindOption(std::string_view checkBox) {
    return FindRow(kOptions, [&](const OptionParameter& o) { return checkBox == o.CheckBox; });
}

// Rows of integer fields hold a null Float, which never equals a pointer to a real member, so the
// scan passes over them. The argument must not be null itself: it would match the first integer
// row, eMaxAge.
const NumericParameter& ParameterOf(float Settings::*member) {
    return Required(
        FindRow(kNumeric, [&](const NumericParameter& p) { return p.Float == member; }));
}

// The overload is chosen by the member's type: &Settings::MaxAge arrives here and finds eMaxAge,
// while &Settings::KG goes to the float version. Here the float rows are the ones with a null
// pointer.
const NumericParameter& ParameterOf(int32_t Settings::*member) {
    return Required(FindRow(kNumeric, [&](const NumericParameter& p) { return p.Int == member; }));
}

const OptionParameter& OptionOf(bool Settings::*member) {
    return Required(
        FindRow(kOptions, [&](const OptionParameter& o) { return o.Member == member; }));
}

}  // namespace ambrel
