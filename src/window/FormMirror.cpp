/*
 * Copies the state of the model's controls into the form's Qt widgets, never the other way. Mirror
 * updates one control by name, MirrorAll covers each name the model lists, and AfterUserAction
 * brings one widget back in line after the user touched it. The latter two also request a repaint
 * of the drawn views.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include "control/ControlModel.h"
#include "window/QtPaintBox.h"
#include "window/Unit1.h"

namespace ambrel {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// Mirroring the model. Signals are blocked, so that setting a widget from the
// model never reaches the model again: its handlers run exactly when it says.

void TForm1::Mirror(const std::string& name) {
    QWidget* widget = Widget(name);
    if (!widget || !model_.Has(name)) return;
    const Control& c = model_.Get(name);
    const QSignalBlocker blocker(widget);
    if (widget->isEnabled() != c.Enabled) widget->setEnabled(c.Enabled);
    // isVisibleTo ignores whether the form itself is shown; isVisible would report false for each
    // widget of a hidden form.
    if (widget->isVisibleTo(this) != c.Visible) widget->setVisible(c.Visible);
    const QString text = Q(c.Text);
    switch (c.Kind) {
        case ControlKind::Edit: {
            auto* edit = static_cast<QLineEdit*>(widget);
            // Setting equal text would still move the cursor to the end, disturbing a user who is
            // typing in the middle.
            if (edit->text() != text) edit->setText(text);
            break;
        }
        case ControlKind::CheckBox: {
            auto* box = static_cast<QCheckBox*>(widget);
            if (box->text() != text) box->setText(text);
            box->setChecked(c.Checked);
            break;
        }
        case ControlKind::ComboBox: {
            auto* list = static_cast<QComboBox*>(widget);
            QStringList items;
            for (const std::string& item : c.Items) items << Q(item);
            bool same = list->count() == items.size();
            for (int i = 0; same && i < list->count(); ++i) same = list->itemText(i) == items[i];
            if (!same) {
                list->clear();
                list->addItems(items);
            }
            // Comes after the refill, because clear and addItems change the current index
            // themselves.
            list->setCurrentIndex(c.ItemIndex);
            break;
        }
        case ControlKind::TrackBar: {
            auto* slider = static_cast<QSlider*>(widget);
            // The range goes first because setValue clamps to it: moving from 0..10 to 0..100 with
            // position 50 would otherwise leave the slider at 10.
            if (slider->minimum() != c.Min || slider->maximum() != c.Max)
                slider->setRange(c.Min, c.Max);
            slider->setValue(c.Position);
            break;
        }
        case ControlKind::Label: {
            auto* label = static_cast<QLabel*>(widget);
            if (label->text() != text) label->setText(text);
            break;
        }
        case ControlKind::Button: {
            auto* button = static_cast<QPushButton*>(widget);
            if (button->text() != text) button->setText(text);
            break;
        }
        case ControlKind::Memo: {
            auto* memo = static_cast<QPlainTextEdit*>(widget);
            // setPlainText resets the cursor and the undo history, so equal text is left alone.
            if (memo->toPlainText() != text) memo->setPlainText(text);
            break;
        }
    }
}

void TForm1::MirrorAll() {
    for (const std::string& name : model_.Names()) Mirror(name);
    RefreshViews();
}

void TForm1::RefreshViews() {
    pb_->update();
    pbStat_->update();
    pbBestDna_->update();
    // Lets views outside this form follow; FieldWindow registers its repaint here.
    for (const auto& refreshed : ViewsRefreshed) refreshed();
}

void TForm1::AfterUserAction(const std::string& name) {
    // A refused change (a disabled control, say) puts the widget back.
    Mirror(name);
    RefreshViews();
}

}  // namespace ambrel
