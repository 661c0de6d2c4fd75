#pragma once

namespace ambrel {

class MainWindow;

// The File menu's item that starts and stops writing the session journal.
// Uses the journal installed in the window's model, or installs one of its
// own; must run before the form's creation so that the journal sees it.
void InstallJournalActions(MainWindow& window);

}  // namespace ambrel
