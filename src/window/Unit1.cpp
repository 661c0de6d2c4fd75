#include "window/Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "control/ControlGlossary.h"
#include "control/ControlModel.h"
#include "display/Views.h"
#include "window/QtPaintBox.h"
#include "world/ParameterTable.h"

namespace ambrel {

namespace {

const QColor kCream(255, 251, 240);
const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);
const QColor kMaroon(128, 0, 0);
const QColor kFuchsia(255, 0, 255);
// The inflow edits' backgrounds, given as blue-green-red words 16765136 and 13696976.
const QColor kLightBlue(0xD0, 0xD0, 0xFF);
const QColor kLightGreen(0xD0, 0xFF, 0xD0);

constexpr int kLabelHeight = 14;
constexpr int kCheckHeight = 16;  // rows of check boxes are designed 16 pixels apart

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QFont FormFont() {
    QFont font;
    font.setFamilies({"MS Sans Serif", "Liberation Sans", "Arimo", "Nimbus Sans", "DejaVu Sans"});
    font.setPixelSize(11);
    return font;
}

QFont MemoFont() {
    QFont font;
    font.setFamilies(
        {"Courier New", "Liberation Mono", "Cousine", "Nimbus Mono PS", "DejaVu Sans Mono"});
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(9);
    return font;
}

QFont StartStopFont() {
    QFont font;
    font.setFamilies({"Arial", "Liberation Sans", "Arimo", "Nimbus Sans", "DejaVu Sans"});
    font.setPixelSize(16);
    font.setBold(true);
    return font;
}

void SetTextColor(QWidget* widget, QColor color) {
    if (!color.isValid()) return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// Shrinks a button's font until its caption fits, whatever fonts the platform has.
void FitButton(QPushButton* button) {
    QFont font = button->font();
    while (font.pixelSize() > 8 &&
           QFontMetrics(font).horizontalAdvance(button->text()) + 8 > button->width()) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    button->setFont(font);
}

// Room for a caption at its place: up to the next widget to its right that
// shares its rows, or the parent's edge.
int RoomRightOf(const QWidget* caption) {
    const QWidget* parent = caption->parentWidget();
    int limit = parent->width() - 3 - caption->x();
    for (const QObject* o : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (!w || w == caption || w->isWindow() || w->x() <= caption->x() ||
            w->y() >= caption->y() + caption->height() || w->y() + w->height() <= caption->y())
            continue;
        limit = std::min(limit, w->x() - 2 - caption->x());
    }
    return limit;
}

// Sizes a caption or check box to its text, shrinking the font until it fits
// its room, so that no caption is cut off or runs into its neighbour.
void FitCaption(QWidget* caption) {
    const int room = RoomRightOf(caption);
    QFont font = caption->font();
    while (font.pixelSize() > 8 && caption->sizeHint().width() > room) {
        font.setPixelSize(font.pixelSize() - 1);
        caption->setFont(font);
    }
    caption->resize(caption->sizeHint().width(), caption->height());
}

// The window's own icon: a patch of field with grass, two animals and the
// circle that marks the best one.
QIcon FormIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(QColor(0, 0, 40));
    QPainter painter(&pixmap);
    const QPoint greens[] = {{5, 6},   {9, 22},  {14, 12}, {22, 5},
                             {26, 20}, {19, 27}, {4, 15},  {28, 11}};
    for (QPoint p : greens) painter.fillRect(QRect(p, QSize(2, 2)), QColor(0, 255, 0));
    painter.fillRect(QRect(20, 15, 3, 3), QColor(60, 120, 255));
    painter.fillRect(QRect(9, 9, 3, 3), QColor(120, 80, 230));
    painter.setPen(Qt::white);
    painter.drawEllipse(QRect(13, 8, 16, 16));
    return QIcon(pixmap);
}

// The control of a parameter or an option, by its Settings field.
const char* NameOf(float Settings::*member) {
    return ParameterOf(member).Control;
}
const char* NameOf(int32_t Settings::*member) {
    return ParameterOf(member).Control;
}
const char* NameOf(bool Settings::*member) {
    return OptionOf(member).CheckBox;
}
const char* CaptionOf(auto Settings::*member) {
    return ParameterOf(member).Caption;
}

}  // namespace

struct TForm1::SavedHooks {
    std::function<void()> Pump;
    std::function<void(const std::string&)> Message;
    std::function<void(const std::string&)> Changed;
    std::function<bool(std::string&)> ChooseBackground;
};

TForm1::TForm1(ControlModel& model, Mode mode, QWidget* parent)
    : QWidget(parent), model_(model), mode_(mode) {
    setWindowTitle(QStringLiteral("Экосистема Ambrel2"));
    setWindowIcon(FormIcon());
    setFont(FormFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(model_.Engine().FaceColor));
    setPalette(palette);
    setAutoFillBackground(true);
    setGeometry(2, 2, kDesignedWidth, kDesignedHeight);
    BuildWindow();
    if (mode_ == Mode::Live) {
        InstallHooks();
        timer1_ = new QTimer(this);
        timer1_->setInterval(100);
        connect(timer1_, &QTimer::timeout, this, [this] { model_.TimerTick(); });
        model_.FormCreate();
        timer1_->start();
    }
    MirrorAll();
}

TForm1::~TForm1() {
    if (timer1_) timer1_->stop();
    RestoreHooks();
}

void TForm1::InstallHooks() {
    saved_ = std::make_unique<SavedHooks>(SavedHooks{
        model_.PumpHook, model_.MessageHook, model_.ChangedHook, model_.ChooseBackgroundHook});
    model_.ChangedHook = [this](const std::string& name) { Mirror(name); };
    model_.PumpHook = [this] {
        // The surfaces change for the screen at the graph step (its pump runs
        // with Painting set) and through user actions, which refresh by
        // themselves; the pumps between creature turns only dispatch input.
        if (model_.Engine().Painting) RefreshViews();
        QCoreApplication::processEvents();
    };
    model_.MessageHook = [this](const std::string& text) { ShowMessageBox(text); };
    model_.ChooseBackgroundHook = [this](std::string& path) { return ChooseBackground(path); };
}

void TForm1::RestoreHooks() {
    if (!saved_) return;
    model_.PumpHook = saved_->Pump;
    model_.MessageHook = saved_->Message;
    model_.ChangedHook = saved_->Changed;
    model_.ChooseBackgroundHook = saved_->ChooseBackground;
    saved_.reset();
}

// Layout: positions are the designed ones, inside the form or the group named.

void TForm1::BuildWindow() {
    BuildFieldAndGraph();
    BuildRunArea();
    BuildParameters();
    BuildBrain();
    BuildView();
    BuildBackground();
    BuildSelection();
    BuildBest();
    BuildPresets();
    for (QWidget* w : findChildren<QWidget*>())
        if (w->property("caption").toBool()) FitCaption(w);
}

void TForm1::BuildFieldAndGraph() {
    World& world = model_.Engine();
    pb_ = new QtPaintBox(ViewsOf(world).FieldView, this);
    pb_->setGeometry(8, 8, kViewSide, kViewSide);
    pb_->OnMouseDown = [this](MouseButton b, int x, int y) {
        model_.MouseDown(b, x, y);
        AfterUserAction("pb");
    };
    pb_->OnMouseMove = [this](int x, int y) {
        model_.MouseMove(x, y);
        AfterUserAction("pb");
    };
    pb_->OnMouseUp = [this] { model_.MouseUp(); };
    widgets_["pb"] = pb_;

    pbStat_ = new QtPaintBox(ViewsOf(world).GraphView, this);
    pbStat_->setGeometry(8, 528, kGraphWidth, kGraphHeight);
    pbStat_->OnClick = [this] {
        model_.UserClick("pbStat");
        AfterUserAction("pbStat");
    };
    widgets_["pbStat"] = pbStat_;

    auto* memo = new QPlainTextEdit(this);
    memo->setGeometry(8, 8, 513, 513);
    memo->setFont(MemoFont());
    memo->setReadOnly(true);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->hide();
    Register("Memo1", memo);

    Check(this, "cbHelp", 735, 578);
    Trackbar("tbScale", Qt::Vertical, 528, 571, 25, 102);
    Trackbar("tbTimeScale", Qt::Horizontal, 557, 574, 100, 25);
    PlainLabel(this, "lScaleV", 562, 651, 40);
    PlainLabel(this, "lScaleH", 660, 579, 60);
    Check(this, NameOf(&Settings::ScaleAuto), 564, 601);
}

void TForm1::BuildRunArea() {
    Button(this, "bStartStop", 816, 13, 97, 39);
    widgets_["bStartStop"]->setFont(StartStopFont());
    Button(this, "bReset", 920, 13, 65, 39);
    ValueLabel(this, "laIteration", 825, 59, 77, 14, QColor(), true);
    Caption(this, "время", 906, 59);
    ValueLabel(this, "laBCount", 825, 75, 77, 14, kBlue);
    Caption(this, "синих сейчас", 906, 75);
    ValueLabel(this, "laTotalCount", 825, 91, 77, 14, kNavy);
    Caption(this, "синих было", 906, 91);
    List(this, NameOf(&Settings::FieldMask), 912, 109, 57, 21);
    Caption(this, CaptionOf(&Settings::FieldMask), 824, 113);
    Check(this, NameOf(&Settings::ImageScale), 971, 110);
    Edit(this, "eRandomSeed", 912, 131, 73, 21);
    Caption(this, "RandomSeed", 824, 134);
}

void TForm1::BuildParameters() {
    QWidget* g = Group(" Параметры ", 528, 8, 282, 257);
    constexpr int kAnimals = 117, kPlants = 187, kW = 59, kH = 21;
    Caption(g, "Животные", kAnimals, 14, kBlue);
    Caption(g, "Растения", kPlants, 14, kGreen);
    auto row = [](auto Settings::*member) { return &ParameterOf(member); };
    const struct {
        int Top;
        const NumericParameter* Animal;
        const NumericParameter* Plant;
    } rows[] = {{31, row(&Settings::RedFuelInit), row(&Settings::GreenFuelInit)},
                {53, row(&Settings::RedFuelLoss), row(&Settings::GreenFuelLoss)},
                {75, row(&Settings::RedAdd), row(&Settings::GreenAdd)},
                {97, row(&Settings::RedChild), row(&Settings::GreenChild)},
                {119, row(&Settings::MaxAge), nullptr},
                {141, row(&Settings::StepPrice), nullptr},
                {163, row(&Settings::BrainPrice), nullptr}};
    // The inflow edits have backgrounds of their own.
    const NumericParameter* redAdd = row(&Settings::RedAdd);
    const NumericParameter* greenAdd = row(&Settings::GreenAdd);
    for (const auto& r : rows) {
        Caption(g, r.Animal->Caption, 11, r.Top + 4);
        Edit(g, r.Animal->Control, kAnimals, r.Top, kW, kH,
             r.Animal == redAdd ? kLightBlue : QColor());
        if (r.Plant)
            Edit(g, r.Plant->Control, kPlants, r.Top, kW, kH,
                 r.Plant == greenAdd ? kLightGreen : QColor());
    }
    Check(g, NameOf(&Settings::GreenMove), kPlants, 120);
    Check(g, NameOf(&Settings::GreenBars), kPlants, 137);
    Check(g, NameOf(&Settings::GreenNear), kPlants, 154);
    Check(g, NameOf(&Settings::PredatorOn), kAnimals, 187, kRed);
    Check(g, NameOf(&Settings::GreenOnMarks), kPlants, 171);
    Caption(g, "Срок жизни ~", 11, 207);
    ValueLabel(g, "laCalc1", kAnimals, 207, 57, kLabelHeight);
    Caption(g, "+", 178, 207);
    ValueLabel(g, "laCalc2", kPlants, 207, 57, kLabelHeight);
    Caption(g, CaptionOf(&Settings::MutationValue), 69, 230);
    Edit(g, NameOf(&Settings::MutationValue), kAnimals, 226, kW, kH);
    Check(g, NameOf(&Settings::MutateLoop), 180, 228);
}

void TForm1::BuildBrain() {
    QWidget* g = Group(" Мозг ", 528, 272, 282, 137);
    const struct {
        const char* Name;
        int X, Y;
    } checks[] = {{NameOf(&Settings::DNA), 11, 17},         {NameOf(&Settings::MemOn), 11, 34},
                  {NameOf(&Settings::MemRecur), 11, 50},    {NameOf(&Settings::NoDirect), 11, 66},
                  {NameOf(&Settings::Rsfx), 11, 82},        {NameOf(&Settings::Sigm), 11, 98},
                  {NameOf(&Settings::RBg), 153, 22},        {NameOf(&Settings::RNeig), 153, 38},
                  {NameOf(&Settings::RSayListen), 153, 54}, {NameOf(&Settings::RFuel), 153, 70},
                  {NameOf(&Settings::RTime), 217, 22},      {NameOf(&Settings::RXY), 217, 38},
                  {NameOf(&Settings::RRandom), 217, 54}};
    for (const auto& c : checks) Check(g, c.Name, c.X, c.Y);
    Caption(g, "Рецепторы", 153, 8);  // a pixel up: the platform's line may be taller
    List(g, NameOf(&Settings::MemSteps), 224, 107, 46, 21);
    Caption(g, CaptionOf(&Settings::MemSteps), 145, 111);
}

void TForm1::BuildView() {
    QWidget* g = Group(" Вид ", 816, 152, 169, 113);
    Check(g, NameOf(&Settings::GreenOn), 8, 18, kGreen);
    Check(g, NameOf(&Settings::Trace), 8, 35);
    Check(g, NameOf(&Settings::ShowMass), 8, 52);
    Check(g, NameOf(&Settings::ShowAge), 8, 69);
    Check(g, NameOf(&Settings::OnlyBest), 8, 86);
    Check(g, NameOf(&Settings::Path), 80, 35);
    Check(g, NameOf(&Settings::Born), 80, 52);
    Check(g, NameOf(&Settings::Eaten), 80, 69);
    Check(g, NameOf(&Settings::Two), 80, 86);
}

void TForm1::BuildBackground() {
    QWidget* g = Group(" Фон ", 816, 272, 169, 137);
    Check(g, NameOf(&Settings::Bg), 8, 19);
    Button(g, "bOpenBg", 68, 15, 75, 22);
    Edit(g, NameOf(&Settings::KG), 68, 48, 75, 21);
    Caption(g, CaptionOf(&Settings::KG), 8, 52, kGreen);
    Edit(g, NameOf(&Settings::KB), 68, 70, 75, 21);
    Caption(g, CaptionOf(&Settings::KB), 8, 74, kNavy);
    Check(g, NameOf(&Settings::Marks), 8, 93, kMaroon);
    Check(g, NameOf(&Settings::MarkErase), 8, 110);
}

void TForm1::BuildSelection() {
    QWidget* g = Group(" Селекция лучшего ", 816, 416, 169, 153);
    Check(g, NameOf(&Settings::Darvin), 11, 20);
    Button(g, "bBestClear", 80, 19, 75, 23);
    Button(g, "bBestLoad", 80, 43, 75, 23);
    Button(g, "bBestSave", 80, 67, 75, 23);
    ValueLabel(g, "laGenVersion", 91, 94, 64, 14);
    Caption(g, "версия", 11, 94);
    ValueLabel(g, "laFF", 91, 110, 64, 14);
    Caption(g, "Масса*Возраст", 8, 110, kFuchsia);
    Edit(g, NameOf(&Settings::FFDiscount), 96, 127, 59, 21);
    Caption(g, CaptionOf(&Settings::FFDiscount), 11, 131);
}

void TForm1::BuildBest() {
    QWidget* g = Group(" Лучший ", 528, 416, 282, 153);
    Caption(g, "id", 13, 18);
    ValueLabel(g, "laBestId", 80, 18, 64, 14, kFuchsia);
    Caption(g, "Возраст", 152, 18);
    ValueLabel(g, "laBestAge", 205, 18, 64, 14, kFuchsia);
    Caption(g, "Поколение", 13, 35);
    ValueLabel(g, "laBestGeneration", 80, 35, 64, 14);
    Caption(g, "Масса", 152, 35);
    ValueLabel(g, "laBestFuel", 205, 35, 64, 14, kFuchsia);
    pbBestDna_ = new QtPaintBox(ViewsOf(model_.Engine()).BestView, g);
    pbBestDna_->setGeometry(13, 54, kBestViewWidth, kBestViewHeight);
    pbBestDna_->OnMouseDown = [this](MouseButton b, int x, int y) {
        model_.BestDnaMouseDown(b, x, y);
        AfterUserAction("pbBestDna");
    };
    widgets_["pbBestDna"] = pbBestDna_;
}

void TForm1::BuildPresets() {
    QWidget* g = Group(" Установки ", 816, 576, 169, 97);
    const struct {
        const char* Name;
        int X, Y;
    } presets[] = {{"bPresetDefault", 11, 15}, {"bPresetFeer", 57, 15},  {"bPresetBars", 103, 15},
                   {"bPresetBoot", 11, 41},    {"bPresetTest", 57, 41},  {"bPresetWaves", 103, 41},
                   {"bPreset128", 11, 67},     {"bPreset32mark", 57, 67}};
    for (const auto& p : presets)
        Button(g, p.Name, p.X, p.Y, 45, 25, std::string(p.Name) == "bPresetBoot");
}

// Widget makers.

QWidget* TForm1::Group(const char* title, int x, int y, int w, int h) {
    auto* group = new QGroupBox(QString::fromUtf8(title), this);
    group->setGeometry(x, y, w, h);
    return group;
}

void TForm1::Caption(QWidget* parent, const char* text, int x, int y, QColor color) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    SetTextColor(label, color);
    label->setGeometry(x, y, label->sizeHint().width(), kLabelHeight);
    label->setProperty("caption", true);
}

void TForm1::Edit(QWidget* parent, const char* name, int x, int y, int w, int h,
                  QColor background) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(x, y, w, h);
    if (background.isValid()) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, background);
        edit->setPalette(palette);
    }
    const std::string control = name;
    connect(edit, &QLineEdit::textEdited, this, [this, control](const QString& text) {
        model_.UserSetText(control, text.toStdString());
        AfterUserAction(control);
    });
    Register(name, edit);
}

void TForm1::Check(QWidget* parent, const char* name, int x, int y, QColor color) {
    auto* box = new QCheckBox(Q(model_.Get(name).Text), parent);
    SetTextColor(box, color);
    box->setGeometry(x, y, box->sizeHint().width(), kCheckHeight);
    box->setProperty("caption", true);
    const std::string control = name;
    connect(box, &QCheckBox::clicked, this, [this, control](bool checked) {
        model_.UserSetChecked(control, checked);
        AfterUserAction(control);
    });
    Register(name, box);
}

void TForm1::List(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* list = new QComboBox(parent);
    list->setGeometry(x, y, w, h);
    const std::string control = name;
    connect(list, &QComboBox::activated, this, [this, control](int index) {
        model_.UserChooseItem(control, index);
        AfterUserAction(control);
    });
    Register(name, list);
}

void TForm1::Button(QWidget* parent, const char* name, int x, int y, int w, int h, bool bold) {
    auto* button = new QPushButton(Q(model_.Get(name).Text), parent);
    button->setGeometry(x, y, w, h);
    if (bold) {
        QFont font = button->font();
        font.setBold(true);
        button->setFont(font);
    }
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::TabFocus);
    FitButton(button);
    const std::string control = name;
    connect(button, &QPushButton::clicked, this, [this, control] {
        model_.UserClick(control);
        AfterUserAction(control);
    });
    Register(name, button);
}

void TForm1::ValueLabel(QWidget* parent, const char* name, int x, int y, int w, int h, QColor color,
                        bool bold) {
    auto* label = new QLabel(parent);
    label->setGeometry(x, y, w, h);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, kCream);
    label->setPalette(palette);
    SetTextColor(label, color);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    Register(name, label);
}

void TForm1::PlainLabel(QWidget* parent, const char* name, int x, int y, int w) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(x, y, w, kLabelHeight);
    Register(name, label);
}

void TForm1::Trackbar(const char* name, Qt::Orientation orientation, int x, int y, int w, int h) {
    auto* slider = new QSlider(orientation, this);
    slider->setGeometry(x, y, w, h);
    slider->setTickPosition(QSlider::NoTicks);
    // A vertical trackbar has its minimum at the top.
    slider->setInvertedAppearance(orientation == Qt::Vertical);
    slider->setInvertedControls(orientation == Qt::Vertical);
    const std::string control = name;
    connect(slider, &QSlider::valueChanged, this, [this, control](int position) {
        model_.UserSetPosition(control, position);
        AfterUserAction(control);
    });
    Register(name, slider);
}

void TForm1::Register(const char* name, QWidget* widget) {
    widget->setObjectName(QString::fromUtf8(name));
    widgets_[name] = widget;
}

QWidget* TForm1::Widget(std::string_view name) const {
    auto it = widgets_.find(std::string(name));
    return it == widgets_.end() ? nullptr : it->second;
}

// Platform pieces.

void TForm1::ShowMessageBox(const std::string& text) {
    // The read may have stopped at another edit than the one being typed in:
    // the box names it, and the focus goes there.
    const std::string control = model_.MessageControl();
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Ambrel2"), Q(text), QMessageBox::Ok,
                    isVisible() ? this : nullptr);
    if (!control.empty())
        box.setInformativeText(QStringLiteral("Поле: ") + Q(CaptionForMessage(control)));
    box.exec();
    if (QWidget* edit = control.empty() ? nullptr : Widget(control)) edit->setFocus();
}

bool TForm1::ChooseBackground(std::string& path) {
    const std::string& dir = model_.Engine().WorkDir;
    QFileDialog dialog(this, QString(), dir.empty() ? QString(".") : Q(dir),
                       QStringLiteral("Bitmaps (*.bmp)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    // Qt's own dialog speaks the window's language whatever the desktop's is.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().front().toStdString();
    return true;
}

// Form events.

void TForm1::FormClose() {
    if (mode_ == Mode::Live && !closed_) model_.FormClose();
    closed_ = true;
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

// The form may be a window of its own or the child of a larger one: what
// counts is the exposure of the top-level window that shows it.
void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWindow* top = window()->windowHandle();
    if (mode_ == Mode::Live && !exposeWatched_ && top) {
        top->installEventFilter(this);
        watchedWindow_ = top;
        exposeWatched_ = true;
    }
}

// The form's paint event is the exposure of its window (shown, restored,
// uncovered), not the repaint of a child: that is when the graph and the best
// view are redrawn in full, unless the graph step is dispatching input.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == watchedWindow_ &&
        watchedWindow_->isExposed()) {
        model_.FormPaint();
        RefreshViews();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace ambrel
