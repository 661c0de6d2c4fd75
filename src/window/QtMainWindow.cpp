#include "window/QtMainWindow.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMenuBar>
#include <QScrollArea>

#include "window/QtFieldWindow.h"
#include "window/QtHistoryChartWindow.h"
#include "window/QtJournalActions.h"
#include "window/QtTranslations.h"
#include "window/QtVideoRecording.h"
#include "window/QtWorldActions.h"
#include "window/Unit1.h"

namespace ambrel {

MainWindow::MainWindow(ControlModel& model, QWidget* parent) : QMainWindow(parent), model_(model) {
    InstallQtTranslations();
    fileMenu_ = menuBar()->addMenu(QStringLiteral("Файл"));
    viewMenu_ = menuBar()->addMenu(QStringLiteral("Вид"));
    InstallWorldActions(*this);
    InstallJournalActions(*this);  // before the form's creation, which the journal records

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(false);
    scroll_->setAlignment(Qt::AlignCenter);
    form_ = new TForm1(model_, TForm1::Mode::Live);
    form_->setFixedSize(TForm1::kDesignedWidth, TForm1::kDesignedHeight);
    scroll_->setWidget(form_);
    scroll_->setBackgroundRole(form_->backgroundRole());
    setCentralWidget(scroll_);

    InstallVideoRecording(*this);
    InstallHistoryChart(*this);

    setWindowTitle(form_->windowTitle());
    // The installed icon when the desktop knows it, the form's own otherwise.
    setWindowIcon(QIcon::fromTheme(QStringLiteral("ambrel2"), form_->windowIcon()));
    resize(TForm1::kDesignedWidth + 4,
           TForm1::kDesignedHeight + menuBar()->sizeHint().height() + 4);
    // Small screens scroll the designed form; large ones centre it.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    InstallFieldWindow(*this);
}

MainWindow::~MainWindow() = default;

// The form is a child here: the window's close is the form's close.
void MainWindow::closeEvent(QCloseEvent* event) {
    form_->FormClose();
    event->accept();
}

}  // namespace ambrel
