// Qt's own texts in the interface's language: the file dialogs, the edit fields' context menus,
// the standard buttons. Qt speaks English by itself; Russian comes from Qt's translations of its
// base module (qtbase_ru.qm, Debian package qt6-translations-l10n). GUI thread, with the
// application made.
#ifndef PROGRAM_UI_TOOLKITTRANSLATION_H
#define PROGRAM_UI_TOOLKITTRANSLATION_H

#include <QString>

#include <cstdint>

namespace prog {

// Where Qt's translations are installed (QLibraryInfo's TranslationsPath).
QString ToolkitTranslationsFolder();

// Makes Qt speak `language`: Russian loads qtbase_ru.qm from `folder` and installs it in place
// of the one installed before; English removes it. A Russian file that is missing or unreadable
// leaves Qt in English (the program runs on; the first time, stderr says which file and package
// are missing) and gives false. A language other than Russian and English changes nothing and
// gives false. True when Qt now speaks `language`.
bool UseToolkitLanguage(uint8_t language, const QString& folder = ToolkitTranslationsFolder());

}  // namespace prog

#endif
