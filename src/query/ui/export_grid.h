#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;
namespace data {
class PagedQueryModel;
}
namespace platform {
class BoundGrid;
}

struct ExportHooks {
    // Asks for the file; nullopt when the user cancels.
    std::function<std::optional<QString>(QWidget* parent)> chooseFile;
    // Opens the saved file; false when the desktop has no application for it.
    std::function<bool(const QString& path)> openFile;
};

// Exports the rows of `result` as `grid` shows them (its visible columns in its order, the
// titles on top) into an .xls file the user chooses, then opens it. An existing file is
// replaced only after the user agreed and the new one was written completely; a long export
// shows its progress and can be cancelled, leaving no file.
void ExportGridToExcel(platform::BoundGrid& grid, const data::PagedQueryModel& result,
                       const ExportHooks& hooks);

// The save dialog of an export ("Excel文件(*.xls)").
std::optional<QString> chooseXlsFile(QWidget* parent);

// Opens `path` with the desktop's default application for its type; false when none is set.
bool openWithDesktop(const QString& path);
