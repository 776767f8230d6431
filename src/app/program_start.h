#pragma once

#include <QString>

// Finds the program folder (`option` is --folder, empty when not given), creates it when it is
// missing and lays it out on its first use with the delivered files installed beside the
// program. Says in Chinese, with the path, why it cannot serve (a message box and standard
// error); false then, and nothing was made anywhere.
bool prepareProgramFolder(const QString& option);
