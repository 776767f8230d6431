#pragma once

class QCoreApplication;

// Loads Qt's own Chinese texts (qtbase_zh_CN from the folder Qt reports), so that the dialogs
// Qt draws itself (files, printing, page set-up, printer properties) and the standard buttons
// speak Chinese like the rest of the program, with the few words that translation lacks
// supplied here; Chinese is also the default locale, for the dates and units those dialogs show.
// Must run before the first window. Returns false when Qt's translations are not installed;
// the program then goes on with Qt's English.
bool loadQtTranslations(QCoreApplication& app);
