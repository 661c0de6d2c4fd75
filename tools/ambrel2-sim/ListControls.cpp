/*
 * Builds the text table of the window's controls from the glossary and a freshly made control
 * model. RowOf turns each glossary entry into a Row of strings, taking kind, default and accepted
 * values from the model where it has the control. ListControlsText collects the rows first, since
 * the column widths depend on all of them, and then pads and joins them in glossary order.
 */
#include "ListControls.h"

#include "control/ControlGlossary.h"
#include "control/ControlModel.h"
#include "world/ParameterTable.h"

namespace ambrel::sim {
namespace {

// Display width of UTF-8 text: one column per code point.
size_t Columns(const std::string& text) {
    size_t n = 0;
    // UTF-8 continuation bytes look like 10xxxxxx and are skipped, so the two bytes C3 A9 count as
    // one column.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

std::string Pad(const std::string& text, size_t width) {
    const size_t used = Columns(text);
    // A text that fills or exceeds the width still gets one blank, so neighbouring columns never
    // run together.
    return text + std::string(used < width ? width - used : 1, ' ');
}

const char* KindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::Edit:
            return "edit";
        case ControlKind::CheckBox:
            return "checkbox";
        case ControlKind::ComboBox:
            return "list";
        case ControlKind::TrackBar:
            return "trackbar";
        case ControlKind::Label:
            return "label";
        case ControlKind::Button:
            return "button";
        case ControlKind::Memo:
            return "text";
    }
    return "";
}

std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : "|") + item;
    return text;
}

// The seed and the table's integer fields take whole numbers only.
bool IsIntegerEdit(const std::string& name) {
    const NumericParameter* p = FindParameter(name);
    // A name outside the table yields null here, and of those only the seed counts as an integer.
    return p ? p->Int != nullptr : name == "eRandomSeed";
}

struct Row {
    std::string Name, Kind, Caption, Default, Values, Meaning;
};

Row RowOf(const ControlModel& model, const ControlGlossaryEntry& e) {
    // The row starts out as a paintbox without default or values; this is what remains for an
    // entry the model does not have.
    Row r{e.Name, "paintbox", e.Caption, "-", "-", e.Meaning};
    if (*e.Unit) r.Meaning += std::string(" [") + e.Unit + "]";
    // With both present the caption reads "Group: Caption"; a group without a caption stands
    // alone.
    if (*e.Group) r.Caption = r.Caption.empty() ? e.Group : std::string(e.Group) + ": " + e.Caption;
    if (r.Caption.empty()) r.Caption = "-";
    // Has must be asked before Get, because the glossary also lists drawing areas that are not
    // controls of the model.
    if (!model.Has(e.Name)) {
        if (r.Name == "pb") r.Values = "--place, --drag";
        if (r.Name == "pbStat") r.Values = "--click";
        return r;
    }
    const Control& c = model.Get(e.Name);
    r.Kind = KindName(c.Kind);
    switch (c.Kind) {
        case ControlKind::Edit:
            r.Default = "\"" + c.Text + "\"";
            r.Values = IsIntegerEdit(r.Name) ? "integer" : "decimal";
            break;
        case ControlKind::CheckBox:
            r.Default = c.Checked ? "on" : "off";
            r.Values = "on|off";
            break;
        case ControlKind::ComboBox:
            r.Default = c.Items[c.ItemIndex];
            r.Values = Join(c.Items);
            break;
        case ControlKind::TrackBar:
            r.Default = std::to_string(c.Position);
            r.Values = std::to_string(c.Min) + ".." + std::to_string(c.Max);
            break;
        case ControlKind::Label:
            r.Default = "\"" + c.Text + "\"";
            break;
        case ControlKind::Button:
            r.Values = "--click";
            break;
        case ControlKind::Memo:
            r.Default = c.Visible ? "shown" : "hidden";
            break;
    }
    return r;
}

}  // namespace

std::string ListControlsText() {
    World world;
    const ControlModel model(world);  // the window's defaults, before any start-up step
    // The headings are an ordinary row, so they take part in the width calculation: "NAME" alone
    // makes its column at least 6 wide.
    std::vector<Row> rows = {{"NAME", "KIND", "CAPTION", "DEFAULT", "VALUES", "MEANING"}};
    for (const ControlGlossaryEntry& e : ControlGlossary()) rows.push_back(RowOf(model, e));
    size_t name = 0, kind = 0, caption = 0, def = 0, values = 0;
    for (const Row& r : rows) {
        name = std::max(name, Columns(r.Name) + 2);
        kind = std::max(kind, Columns(r.Kind) + 2);
        caption = std::max(caption, Columns(r.Caption) + 2);
        def = std::max(def, Columns(r.Default) + 2);
        values = std::max(values, Columns(r.Values) + 2);
    }
    std::string text;
    // The meaning comes last and is not padded, so it needs no width of its own.
    for (const Row& r : rows)
        text += Pad(r.Name, name) + Pad(r.Kind, kind) + Pad(r.Caption, caption) +
                Pad(r.Default, def) + Pad(r.Values, values) + r.Meaning + "\n";
    return text;
}

}  // namespace ambrel::sim
