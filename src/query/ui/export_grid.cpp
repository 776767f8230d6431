#include "query/ui/export_grid.h"

#include "data/paged_query_model.h"
#include "platform/atomic_file.h"
#include "platform/prompt.h"
#include "platform/ui/grid.h"
#include "query/export_rows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardPaths>

namespace {

constexpr qint64 kProgressStepMs = 100;

// The hourglass for as long as the export runs, on every way out.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

std::vector<query::ExportColumn> visibleColumns(const platform::BoundGrid& grid) {
    std::vector<query::ExportColumn> columns;
    const QHeaderView* header = grid.horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!grid.isColumnHidden(logical))
            columns.push_back(
                {logical, grid.model()->headerData(logical, Qt::Horizontal).toString()});
    }
    return columns;
}

} // namespace

void ExportGridToExcel(platform::BoundGrid& grid, const data::PagedQueryModel& result,
                       const ExportHooks& hooks) {
    const int rows = result.rowCount();
    if (rows > query::kMaxExportRows && !platform::confirm(&grid, query::tooManyRowsQuestion()))
        return;
    if (!hooks.chooseFile)
        return;
    const std::optional<QString> chosen = hooks.chooseFile(&grid);
    if (!chosen || chosen->isEmpty())
        return;
    // The file that would be replaced is the one asked about; it stays until the new one
    // is complete.
    const QString path = query::xlsFileName(*chosen);
    const QFileInfo existing(path);
    if ((existing.exists() || existing.isSymLink()) &&
        !platform::confirm(&grid, QStringLiteral("该文件已经存在，要覆盖吗？")))
        return;

    std::optional<xls::TextSheet> workbook;
    {
        const WaitCursor wait;
        const int total = std::min(rows, query::kMaxExportRows);
        QProgressDialog progress(QStringLiteral("正在导出到 %1 …").arg(path),
                                 QStringLiteral("取消"), 0, total, &grid);
        progress.setObjectName(QStringLiteral("exportProgress"));
        progress.setWindowTitle(platform::applicationTitle());
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(400);
        // A modal progress dialog runs the event loop at each new value: it is given one about
        // ten times a second, often enough for the bar and the cancel button, and not so often
        // that painting it weighs on the export.
        QElapsedTimer sinceShown;
        sinceShown.start();
        workbook = query::exportWorkbook(result, visibleColumns(grid), total, [&](int done) {
            if (done < total && sinceShown.elapsed() < kProgressStepMs)
                return true;
            sinceShown.restart();
            progress.setValue(done);
            return !progress.wasCanceled();
        });
        progress.reset();
        if (!workbook)
            return; // cancelled: nothing written
        // The sheet holds the shop's invoices: readable by its owner (and a shared folder's
        // group) only. A link at `path` is replaced, never written through.
        platform::writeFileAtomically(
            path, [&](QIODevice& file) { return workbook->write(file); },
            platform::FileAccess::Private);
    }
    if (hooks.openFile && !hooks.openFile(path))
        platform::inform(&grid, QStringLiteral("已导出到 %1。\n本机没有可以打开 .xls 文件的程序，"
                                               "请安装电子表格软件后再打开它。")
                                    .arg(QDir::toNativeSeparators(path)));
}

std::optional<QString> chooseXlsFile(QWidget* parent) {
    const QString name = QFileDialog::getSaveFileName(parent, QStringLiteral("导出Excel"),
                                                      QString(), QStringLiteral("Excel文件(*.xls)"),
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

bool openWithDesktop(const QString& path) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    const QString mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (opener.isEmpty() || mime.isEmpty())
        return false;
    QProcess query;
    query.start(mime, {QStringLiteral("query"), QStringLiteral("default"),
                       QStringLiteral("application/vnd.ms-excel")});
    if (!query.waitForFinished(5000) || query.readAllStandardOutput().trimmed().isEmpty())
        return false;
    return QProcess::startDetached(opener, {path});
}
