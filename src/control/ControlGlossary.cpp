/*
 * Explains the window's controls in words. ControlGlossary holds one row for each control,
 * FindGlossaryEntry walks the rows by name, and CaptionForMessage turns the row it finds into text
 * for a message. Rows of parameters and options get their names from the parameter table through
 * Param and Option, so a control renamed there is still found here. The rows are built once and
 * never change afterwards, so pointers to them stay good.
 */
#include "control/ControlGlossary.h"

#include "world/ParameterTable.h"

namespace ambrel {
namespace {

// Parameters and options are named by their table row, so that only the table
// spells their controls.
const char* Param(float Settings::*member) {
    // A pointer to member carries its type, so a float member lands here and an int32_t one in the
    // overload below; neither converts to the other. The characters are not copied, so the table's
    // strings have to stay in place as long as the glossary is in use.
    return ParameterOf(member).Control;
}
const char* Param(int32_t Settings::*member) {
    // Needed at least for FieldMask and MemSteps, which the model also handles as int32_t members
    // when it fills its lists.
    return ParameterOf(member).Control;
}
const char* Option(bool Settings::*member) {
    // Options have their own lookup and keep the name in CheckBox. A numeric member passed here by
    // mistake does not compile.
    return OptionOf(member).CheckBox;
}

}  // namespace

// A row is filled by position: Name, Group, Caption, Meaning, Unit. All five are plain character
// pointers, so two swapped texts still compile. A missing value is written as "", not left out: an
// omitted one would become a null pointer, and CaptionForMessage reads the first character of
// Caption and Group without testing the pointer. The rows follow the order of
// ControlModel::AddControls, so a control added there needs its row at the same place here;
// without one, messages show its bare name.
const std::vector<ControlGlossaryEntry>& ControlGlossary() {
    // Built on the first call; the language makes other threads wait if they arrive meanwhile. The
    // table lookups in the rows run then too, not among the start-up initialisers of different
    // source files, whose order is not fixed. Captions are typed out here even for options, while
    // the model takes a check box's caption from the parameter table, so a new caption has to be
    // entered in both places.
    static const std::vector<ControlGlossaryEntry> kEntries = {
        // Field, graph and help.
        {"pb", "", "",
         "the field: one pixel per cell; left button places animals, right button plants", ""},
        {"pbStat", "", "",
         "the population graph: mass of each kind per displayed frame; a click clears it", ""},
        {"Memo1", "", "", "the help text (Russian), laid over the field while Помощь is ticked",
         ""},
        {"cbHelp", "", "Помощь", "shows the help text over the field; Старт hides it", ""},
        {"tbScale", "", "", "vertical scale of the graph (the vertical slider beside it)",
         "position 1..100"},
        {"tbTimeScale", "", "", "time scale: frames per displayed frame, (position/100)^3 x 1000",
         "position 1..200"},
        {"lScaleV", "", "", "shows the graph's vertical scale", ""},
        {"lScaleH", "", "", "shows the frames per displayed frame", "frames"},
        {Option(&Settings::ScaleAuto), "", "авто масштаб",
         "adjusts the time scale after a long pause of the display", ""},
        // Run area.
        {"bStartStop", "", "Старт", "starts the run; pressed again, stops it after the frame", ""},
        {"bReset", "", "Сброс", "writes the current seed into RandomSeed and clears the world", ""},
        {"laIteration", "", "время", "frame counter", "frames"},
        {"laBCount", "", "синих сейчас", "living animals", "creatures"},
        {"laTotalCount", "", "синих было", "animals created since the reset", "creatures"},
        {Param(&Settings::FieldMask), "", "Размер поля",
         "side of the square, wrapping field; the inflows are rescaled to keep creations per cell",
         "cells"},
        {Option(&Settings::ImageScale), "", "",
         "(the box right of Размер поля) stretches a smaller field over the 512-pixel view", ""},
        {"eRandomSeed", "", "RandomSeed",
         "seed of the random generator, read at every start; the same seed repeats the history",
         "integer"},
        // Parameters.
        {Param(&Settings::RedFuelInit), "Параметры", "Масса начальная, Животные",
         "fuel (mass) of a new animal; also the mass unit of the graph", "fuel"},
        {Param(&Settings::GreenFuelInit), "Параметры", "Масса начальная, Растения",
         "fuel (mass) of a new plant", "fuel"},
        {Param(&Settings::RedFuelLoss), "Параметры", "Расход за такт, Животные",
         "fuel an animal loses every frame", "fuel per frame"},
        {Param(&Settings::GreenFuelLoss), "Параметры", "Расход за такт, Растения",
         "fuel a plant loses every frame", "fuel per frame"},
        {Param(&Settings::RedAdd), "Параметры", "Создать новых, Животные",
         "animals created from the default gene per frame; below 1 a chance per frame",
         "creatures per frame"},
        {Param(&Settings::GreenAdd), "Параметры", "Создать новых, Растения",
         "plants created per frame; below 1 a chance per frame", "creatures per frame"},
        {Param(&Settings::RedChild), "Параметры", "Размножение, Животные",
         "chance that two animals that meet mate", "probability 0..1"},
        {Param(&Settings::GreenChild), "Параметры", "Размножение, Растения",
         "chance that two moving plants that meet have a child", "probability 0..1"},
        {Param(&Settings::MaxAge), "Параметры", "Макс.возраст", "age beyond which an animal dies",
         "frames"},
        {Option(&Settings::GreenMove), "Параметры", "движение",
         "plants take random steps, feed on the background and pair", ""},
        {Param(&Settings::StepPrice), "Параметры", "Расход за движение",
         "fuel an animal pays for moving", "fuel per cell moved"},
        {Option(&Settings::GreenBars), "Параметры", "грядки",
         "new plants appear on lines (garden beds)", ""},
        {Param(&Settings::BrainPrice), "Параметры", "Расход за мозг",
         "fuel an animal pays for the activity of its brain", "fuel per unit of activity"},
        {Option(&Settings::GreenNear), "Параметры", "блуждать",
         "new plants appear around a wandering point", ""},
        {Option(&Settings::PredatorOn), "Параметры", "Хищники",
         "animals may prey on each other (carnivory, drawn red)", ""},
        {Option(&Settings::GreenOnMarks), "Параметры", "обход меток",
         "plants avoid the animals' marks (the red channel)", ""},
        {"laCalc1", "Параметры", "Срок жизни ~", "frames an animal lives on its initial fuel alone",
         "frames"},
        {"laCalc2", "Параметры", "+",
         "lifetime that the plant mass created per created animal adds", "frames"},
        {Param(&Settings::MutationValue), "Параметры", "Мутации",
         "mutation rate of inherited weights", "fraction"},
        {Option(&Settings::MutateLoop), "Параметры", "разные",
         "the mutation rate cycles from one displayed frame to the next", ""},
        // Brain.
        {Option(&Settings::DNA), "Мозг", "вкл",
         "animals are steered by their brains; off: a random walk", ""},
        {Option(&Settings::MemOn), "Мозг", "память", "the 21 memory neurons take part", ""},
        {Option(&Settings::MemRecur), "Мозг", "рекурсия",
         "memory outputs feed back as inputs (a recurrent network)", ""},
        {Option(&Settings::NoDirect), "Мозг", "без прямых R->E",
         "effectors see the senses only through the memory neurons", ""},
        {Option(&Settings::Rsfx), "Мозг", "sfx", "kept for the presets; changes nothing", ""},
        {Option(&Settings::Sigm), "Мозг", "сигмоида",
         "sigmoid-like neurons; effector 1 scales the step", ""},
        {Option(&Settings::RBg), "Мозг", "фон",
         "receptors see the background 3 x 3 around the animal", ""},
        {Option(&Settings::RNeig), "Мозг", "соседи",
         "receptors see plants and animals 5 x 5 around", ""},
        {Option(&Settings::RSayListen), "Мозг", "слух", "animals hear their neighbours' speech",
         ""},
        {Option(&Settings::RFuel), "Мозг", "масса", "hunger receptor (square root of the fuel)",
         ""},
        {Option(&Settings::RTime), "Мозг", "время", "time receptor (a saw wave of 256 frames)", ""},
        {Option(&Settings::RXY), "Мозг", "x,y", "receptors of the animal's own coordinates", ""},
        {Option(&Settings::RRandom), "Мозг", "random",
         "a random receptor (one draw per evaluation)", ""},
        {Param(&Settings::MemSteps), "Мозг", "Тактов мозга",
         "memory passes of one brain evaluation", "passes"},
        // View.
        {Option(&Settings::GreenOn), "Вид", "Зеленые", "plants are drawn", ""},
        {Option(&Settings::Trace), "Вид", "след",
         "the field is not cleared each frame, so creatures leave traces", ""},
        {Option(&Settings::ShowMass), "Вид", "масса", "colour by fuel", ""},
        {Option(&Settings::ShowAge), "Вид", "возраст", "colour by age", ""},
        {Option(&Settings::OnlyBest), "Вид", "лучший",
         "with след only the best animal is drawn; otherwise a circle marks it", ""},
        {Option(&Settings::Path), "Вид", "рельеф", "relief: animals brighten the pixels they pass",
         ""},
        {Option(&Settings::Born), "Вид", "рождения", "births are marked", ""},
        {Option(&Settings::Eaten), "Вид", "съедения", "meals are marked and plants are hidden", ""},
        {Option(&Settings::Two), "Вид", "*2", "animals in plain colours are drawn 2 x 2 pixels",
         ""},
        // Background.
        {Option(&Settings::Bg), "Фон", "вкл",
         "the background is drawn and feeds or drains and slows the creatures", ""},
        {"bOpenBg", "Фон", "файл ...", "loads a background picture (.bmp); disabled while running",
         ""},
        {Param(&Settings::KG), "Фон", "Масса +",
         "fuel change per step per level of the green channel (negative drains)", "fuel per level"},
        {Param(&Settings::KB), "Фон", "Скорость *",
         "slowdown by the blue channel: the step is multiplied by 1 - B x KB / 255", "factor"},
        {Option(&Settings::Marks), "Фон", "Синие ставят метки",
         "animals lay marks in the red channel; unticking wipes them", ""},
        {Option(&Settings::MarkErase), "Фон", "Метки стираются",
         "marks fade by one level per displayed frame", ""},
        // Selection of the best.
        {Option(&Settings::Darvin), "Селекция лучшего", "вкл",
         "selection: a fitter animal's gene becomes the default gene and is saved", ""},
        {"bBestClear", "Селекция лучшего", "очистить",
         "clears the default gene (new animals get random brains)", ""},
        {"bBestLoad", "Селекция лучшего", "из файла", "loads the default gene from Ambrel2.dna",
         ""},
        {"bBestSave", "Селекция лучшего", "в файл", "saves the best gene to Ambrel2.dna", ""},
        {"laGenVersion", "Селекция лучшего", "версия", "how often the default gene was replaced",
         ""},
        {"laFF", "Селекция лучшего", "Масса*Возраст", "best fitness (fuel x age), decaying",
         "fuel x frames"},
        {Param(&Settings::FFDiscount), "Селекция лучшего", "Устаревание",
         "factor applied to the best fitness every frame", "factor per frame"},
        // The best creature.
        {"laBestId", "Лучший", "id", "the best animal's record number", ""},
        {"laBestFuel", "Лучший", "Масса", "the best animal's fuel", "fuel"},
        {"laBestGeneration", "Лучший", "Поколение", "the best animal's generation", ""},
        {"laBestAge", "Лучший", "Возраст", "the best animal's age", "frames"},
        {"pbBestDna", "Лучший", "",
         "the best animal's brain: receptors along the top, effectors at the right", ""},
        // Presets.
        {"bPresetDefault", "Установки", "default",
         "preset: the continent picture, rich grass, predators", ""},
        {"bPresetFeer", "Установки", "feer",
         "preset: a roaming cloud of grass on a stretched 256 field", ""},
        {"bPresetBars", "Установки", "грядки", "preset: grass in garden beds, no predators", ""},
        {"bPresetBoot", "Установки", "boot", "preset: breeds a first default gene on a 64 field",
         ""},
        {"bPresetTest", "Установки", "test", "preset: lines of creatures to watch, nothing created",
         ""},
        {"bPresetWaves", "Установки", "waves",
         "preset: moving grass that sweeps the field in waves", ""},
        {"bPreset128", "Установки", "128",
         "preset: a labyrinth on a 128 field, brains from nothing", ""},
        {"bPreset32mark", "Установки", "32mark", "preset: a tiny field where animals lay marks",
         ""},
    };
    // Hands out the one vector itself, not a copy; it lives until the program ends, so callers may
    // keep pointers to its rows.
    return kEntries;
}

// Compares whole names, case included, from the top and stops at the first hit, so a second row
// with the same name would never be found. It also finds pb, pbStat and pbBestDna, for which
// ControlModel has no Control. An unknown name is an ordinary result here, whereas
// ControlModel::Get throws for it.
const ControlGlossaryEntry* FindGlossaryEntry(std::string_view name) {
    // The row must be taken by reference: with a copy, &e would point at an object that is gone
    // once the loop is left.
    for (const ControlGlossaryEntry& e : ControlGlossary())
        if (name == e.Name) return &e;
    return nullptr;
}

// bReset gives «Сброс», bBestLoad gives «из файла» (Селекция лучшего), and tbScale, whose caption
// is empty, gives plain tbScale.
std::string CaptionForMessage(std::string_view name) {
    const ControlGlossaryEntry* e = FindGlossaryEntry(name);
    // The null test has to come first, since the second test reads the row. The star looks at the
    // caption's first character; the pointer alone would not do, because a pointer to "" is not
    // null. Either way the caller gets its own name back, so a message about an unlisted control
    // still names it.
    if (!e || !*e->Caption) return std::string(name);
    std::string text = std::string("«") + e->Caption + "»";
    // The group tells equal captions apart: «вкл» stands in Мозг, Фон and Селекция лучшего, and
    // «грядки» in both Параметры and Установки. A control on the form itself has an empty group
    // and gets no brackets, so laIteration is «время» while the time receptor's box is «время»
    // (Мозг).
    if (*e->Group) text += std::string(" (") + e->Group + ")";
    return text;
}

}  // namespace ambrel
