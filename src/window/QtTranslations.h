#pragma once

namespace ambrel {

// Loads Qt's own Russian texts (standard buttons, file dialog) into the
// application, once. Returns false when the translation files are missing.
bool InstallQtTranslations();

}  // namespace ambrel
