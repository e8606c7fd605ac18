// Qt's own texts (the buttons of its message boxes, its edit menus) in the interface's
// language: the program's texts are French, Qt's are English unless Qt's translation is loaded.
#pragma once

// Loads Qt's translation for the language identifier (1036 French; 1033 English needs none)
// into the application, replacing the one loaded before. False when the language has no
// translation here: Qt's English texts stay.
bool UseQtTranslation(int languageId);
