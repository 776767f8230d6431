/*
 * Builds the roll usage report: per-roll counts from forms::rollReport become rows keyed by the
 * template's field names, and one column table drives the on-screen grid, the report engine's
 * fields and titles, and the .xls sheet, so a column added to that table reaches all of them. The
 * window's query step fills rows_ and the totals line. Preview and export read only rows_, so both
 * refuse until a query has returned rows, while the designer needs only the template. The template
 * is looked up in the program folder and copied there from the delivered files when it is missing.
 */
#include "forms/ui/roll_report_window.h"

#include "forms/ui/number_validator.h"
#include "platform/atomic_file.h"
#include "platform/dates.h"
#include "platform/program_folder.h"
#include "platform/prompt.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"
#include "query/xls/text_sheet.h"
#include "report/template_file.h"
#include "report/ui/designer_window.h"
#include "report/ui/preview_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

using platform::named;
using platform::ui::connectGuarded;

namespace {

// The roll report's template in the program folder; a folder laid out before the report
// existed gets the delivered one at its first use. Empty after the clerk was told it is missing.
QString templateOrMessage(QWidget* parent) {
    // Checked first, so a template already in the program folder, for example one changed in the
    // designer, is used as it is and never replaced by the delivered copy.
    const QString folder = platform::programFolder();
    const QString path = forms::ui::rollReportTemplatePath(folder);
    if (QFileInfo(path).isFile())
        return path;
    // Missing from the program folder: the delivered copy is written there, after creating the
    // report subfolder, and that path is returned so later calls take the first branch.
    QFile delivered(
        QDir(platform::deliveredFilesFolder()).filePath(QStringLiteral("report/fpsy.rmf")));
    if (delivered.open(QIODevice::ReadOnly)) {
        QDir(folder).mkpath(QStringLiteral("report"));
        platform::writeFileAtomically(path, delivered.readAll());
        return path;
    }
    // Reached when the delivered copy cannot be opened either; the empty return tells callers to
    // stop without showing a second message.
    platform::inform(parent, QStringLiteral("报表模板“%1”没有找到！").arg(path));
    return {};
}

} // namespace

namespace forms::ui {

// Built once, on the first call. Order matters: the grid shows the first eleven entries by
// position, so the two period dates qsrq and jzrq must stay last. Rows, fields, meanings and sheet
// cells all follow this order.
const std::vector<ReportColumn>& rollReportColumns() {
    static const std::vector<ReportColumn> columns = {
        {"fpdm", "发票代码"}, {"qshm", "起始号码"}, {"zzhm", "终止号码"}, {"lyrq", "领用日期"},
        {"lyfs", "领用份数"}, {"kjfs", "已开具"},   {"dyzf", "打印作废"}, {"zffs", "作废"},
        {"wsy", "未使用"},    {"kh", "空号"},       {"zt", "状态"},       {"qsrq", "期间起"},
        {"jzrq", "期间止"},
    };
    return columns;
}

// The field names in column order, given to the template loader and the designer.
QStringList rollReportFields() {
    QStringList fields;
    for (const ReportColumn& c : rollReportColumns())
        fields << QLatin1String(c.name);
    return fields;
}

// Maps each field name to its Chinese title, for the designer's list of fields.
QHash<QString, QString> rollReportMeanings() {
    QHash<QString, QString> meanings;
    for (const ReportColumn& c : rollReportColumns())
        meanings.insert(QLatin1String(c.name), QString::fromUtf8(c.title));
    return meanings;
}

// One row per usage entry, in the same order, which queryClicked relies on when it pairs grid rows
// with usage for its totals. Every row carries the same period in qsrq and jzrq so the template
// can print it on any row.
std::vector<report::DataRow> rollReportRows(const std::vector<RollUsage>& usage, QDate from,
                                            QDate to) {
    std::vector<report::DataRow> rows;
    for (const RollUsage& u : usage) {
        report::DataRow row;
        row.insert(QStringLiteral("fpdm"), u.roll.code);
        row.insert(QStringLiteral("qshm"), u.roll.first);
        row.insert(QStringLiteral("zzhm"), u.roll.last);
        row.insert(QStringLiteral("lyrq"), platform::dateText(u.roll.received));
        row.insert(QStringLiteral("lyfs"), QString::number(u.received));
        row.insert(QStringLiteral("kjfs"), QString::number(u.printed));
        row.insert(QStringLiteral("dyzf"), QString::number(u.spoiled));
        row.insert(QStringLiteral("zffs"), QString::number(u.voided));
        row.insert(QStringLiteral("wsy"), QString::number(u.unused));
        // Gaps are joined with a full-width comma, e.g. gaps 00000012 and 00000015 give
        // 00000012，00000015; a roll without gaps shows 无.
        row.insert(QStringLiteral("kh"),
                   u.gaps.isEmpty() ? QStringLiteral("无") : u.gaps.join(QStringLiteral("，")));
        // An early-closed roll names the number it was closed from; otherwise unused 0 means used
        // up and any other count means in use.
        QString state = u.roll.closedFrom.isEmpty()
                            ? (u.unused == 0 ? QStringLiteral("已用完") : QStringLiteral("使用中"))
                            : QStringLiteral("自 %1 起提前结束").arg(u.roll.closedFrom);
        // Entries that are no numbers are said where the clerk reads the roll's state.
        if (const QString note = malformedNote(u); !note.isEmpty())
            state = u.malformedBounds ? note : state + QStringLiteral("；") + note;
        // When the roll's own bounds are malformed the note replaces the state entirely; otherwise
        // the note is appended, e.g. 使用中；followed by the note.
        row.insert(QStringLiteral("zt"), state);
        row.insert(QStringLiteral("qsrq"), platform::dateText(from));
        row.insert(QStringLiteral("jzrq"), platform::dateText(to));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Relative to the folder given, on the same subpath the delivered copy is read from.
QString rollReportTemplatePath(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("report/fpsy.rmf"));
}

// A title row first, then one sheet row per data row with a cell for every column in table order,
// so the sheet also holds the two period dates that the grid leaves out.
QByteArray rollReportXls(const std::vector<report::DataRow>& rows) {
    xls::TextSheet sheet;
    std::vector<QString> titles;
    for (const ReportColumn& c : rollReportColumns())
        titles.push_back(QString::fromUtf8(c.title));
    sheet.addTitles(titles);
    for (const report::DataRow& row : rows) {
        std::vector<std::optional<QString>> cells;
        for (const ReportColumn& c : rollReportColumns())
            cells.emplace_back(row.value(QLatin1String(c.name)));
        sheet.addRow(cells);
    }
    return sheet.toXls();
}

} // namespace forms::ui

// The period starts as the 1st of the current month through today. The window deletes itself when
// closed, so no pointer to it may be used after close.
RollReportWindow::RollReportWindow(Tdbhouse& house, QWidget* parent)
    : QWidget(parent, Qt::Window), house_(house) {
    setObjectName(QStringLiteral("RollReportWindow"));
    setWindowTitle(QStringLiteral("发票使用情况"));
    setAttribute(Qt::WA_DeleteOnClose);
    const QDate today = QDate::currentDate();
    fromEdit = named(new QLineEdit(platform::dateText(QDate(today.year(), today.month(), 1)), this),
                     "fromEdit");
    toEdit = named(new QLineEdit(platform::dateText(today), this), "toEdit");
    codeEdit = named(new QLineEdit(this), "codeEdit");
    codeEdit->setPlaceholderText(QStringLiteral("空：全部代码"));
    forms::ui::acceptDigitsOnly(codeEdit, forms::NumberField::Code);
    queryButton = named(new QPushButton(QStringLiteral("查询(&Q)"), this), "queryButton");
    previewButton = named(new QPushButton(QStringLiteral("预览/打印(&P)"), this), "previewButton");
    designButton = named(new QPushButton(QStringLiteral("设计报表(&D)"), this), "designButton");
    exportButton = named(new QPushButton(QStringLiteral("导出Excel(&X)"), this), "exportButton");
    closeButton = named(new QPushButton(QStringLiteral("关闭"), this), "closeButton");
    const auto& columns = forms::ui::rollReportColumns();
    // Two columns fewer than the table: the last two, the period dates, are equal on every row and
    // already visible in the date fields. The title loop below stops at the same place.
    grid = named(new QTableWidget(0, int(columns.size()) - 2, this), "grid");
    grid->setAccessibleName(QStringLiteral("发票使用情况"));
    QStringList titles;
    for (size_t c = 0; c + 2 < columns.size(); ++c)
        titles << QString::fromUtf8(columns[c].title);
    grid->setHorizontalHeaderLabels(titles);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    totalsLabel = named(new QLabel(this), "totalsLabel");
    connectGuarded(queryButton, &QPushButton::clicked, this, [this] { queryClicked(); });
    connectGuarded(previewButton, &QPushButton::clicked, this, [this] { previewClicked(); });
    connectGuarded(designButton, &QPushButton::clicked, this, [this] { designClicked(); });
    connectGuarded(exportButton, &QPushButton::clicked, this, [this] { exportClicked(); });
    connectGuarded(closeButton, &QPushButton::clicked, this, [this] { close(); });
    // Escape closes the window just as the close button does; a plain QWidget window does not
    // react to Escape by itself.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connectGuarded(escape, &QShortcut::activated, this, [this] { close(); });
    buildLayout();
    resize(1000, 600);
}

void RollReportWindow::buildLayout() {
    auto* conditions = new QHBoxLayout;
    using platform::labelFor;
    conditions->addWidget(labelFor(QStringLiteral("日期从"), fromEdit, this));
    conditions->addWidget(fromEdit);
    conditions->addWidget(labelFor(QStringLiteral("到"), toEdit, this));
    conditions->addWidget(toEdit);
    conditions->addWidget(labelFor(QStringLiteral("发票代码"), codeEdit, this));
    conditions->addWidget(codeEdit, 1);
    conditions->addWidget(queryButton);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(totalsLabel, 1);
    for (QPushButton* b : {previewButton, designButton, exportButton, closeButton})
        buttons->addWidget(b);
    auto* page = new QVBoxLayout(this);
    page->addLayout(conditions);
    page->addWidget(grid, 1);
    page->addLayout(buttons);
}

void RollReportWindow::queryClicked() {
    // Both dates are checked in order, from then to; the first that does not parse is reported and
    // receives focus, and no query runs.
    const std::optional<QDate> from = platform::parseDate(fromEdit->text().trimmed());
    const std::optional<QDate> to = platform::parseDate(toEdit->text().trimmed());
    for (auto [date, field] : {std::pair{from, fromEdit}, std::pair{to, toEdit}}) {
        if (!date) {
            platform::inform(this, platform::notADateMessage(field->text()));
            field->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // Equal dates pass, giving a one-day period.
    if (*to < *from) {
        platform::inform(this, QStringLiteral("结束日期早于开始日期。"));
        toEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    const std::vector<forms::RollUsage> usage =
        forms::rollReport(house_, *from, *to, forms::typedDigits(codeEdit->text()));
    // rows_ is replaced on every query that runs, so preview and export always use the latest
    // result, including an empty one.
    rows_ = forms::ui::rollReportRows(usage, *from, *to);
    const auto& columns = forms::ui::rollReportColumns();
    // Setting the row count drops rows left from an earlier query. Each cell's tooltip repeats its
    // text, so text cut off by the column width can still be read.
    grid->setRowCount(int(rows_.size()));
    long long printed = 0, spoiled = 0, voided = 0, unused = 0, malformed = 0;
    for (int r = 0; r < int(rows_.size()); ++r) {
        // Running up to the grid's column count fills the first eleven fields by position and
        // skips the period dates.
        for (int c = 0; c < grid->columnCount(); ++c) {
            auto* item = new QTableWidgetItem(
                rows_[size_t(r)].value(QLatin1String(columns[size_t(c)].name)));
            item->setToolTip(item->text());
            grid->setItem(r, c, item);
        }
        // usage and rows_ share indices because rollReportRows emits one row per usage entry in
        // order; two rolls with printed 5 and 3 give 已开具 8.
        printed += usage[size_t(r)].printed;
        spoiled += usage[size_t(r)].spoiled;
        voided += usage[size_t(r)].voided;
        unused += usage[size_t(r)].unused;
        // Each malformed entry counts once, and a roll whose own bounds are malformed adds one
        // more; a nonzero total appends a pointer to the 状态 column.
        malformed += usage[size_t(r)].malformed.size() + (usage[size_t(r)].malformedBounds ? 1 : 0);
    }
    grid->resizeColumnsToContents();
    totalsLabel->setText(
        QStringLiteral("共 %1 卷：已开具 %2，打印作废 %3，作废 %4，未使用 %5")
            .arg(rows_.size())
            .arg(printed)
            .arg(spoiled)
            .arg(voided)
            .arg(unused) +
        (malformed ? QStringLiteral("；%1 处号码格式不对，见“状态”").arg(malformed) : QString()));
    // Selects the first row after a query that found rolls; with no rows nothing is selected.
    if (!rows_.empty())
        grid->setCurrentCell(0, 0);
}

// Needs a prior query with at least one row. The template is loaded against the report's field
// list and filled with rows_; the preview window is a child of this one and receives a title for
// each field name.
void RollReportWindow::previewClicked() {
    if (rows_.empty()) {
        platform::inform(this, QStringLiteral("没有可预览的内容，请先查询。"));
        return;
    }
    const QString path = templateOrMessage(this);
    if (path.isEmpty())
        return;
    const QString folder = platform::programFolder();
    const report::ReportTemplate loaded = report::loadTemplate(path, forms::ui::rollReportFields());
    auto* preview = new PreviewWindow(report::prepareReport(loaded, rows_, folder), this);
    preview->setDocumentName(QStringLiteral("发票使用情况"));
    std::map<QString, QString> titles;
    for (const forms::ui::ReportColumn& c : forms::ui::rollReportColumns())
        titles[QLatin1String(c.name)] = QString::fromUtf8(c.title);
    preview->setFieldTitles(std::move(titles));
    preview->show();
    preview->fitPage();
    preview->activateWindow();
}

// Needs no query: the designer gets the same template and path the preview loads from, together
// with the field list and each field's meaning.
void RollReportWindow::designClicked() {
    const QString path = templateOrMessage(this);
    if (path.isEmpty())
        return;
    auto* designer = new DesignerWindow(report::loadTemplate(path, forms::ui::rollReportFields()),
                                        path, forms::ui::rollReportFields(), this);
    designer->setFieldMeanings(forms::ui::rollReportMeanings());
    designer->show();
    designer->activateWindow();
}

void RollReportWindow::exportClicked() {
    if (rows_.empty()) {
        platform::inform(this, QStringLiteral("没有可导出的内容，请先查询。"));
        return;
    }
    // Without a chooser set by the application the button does nothing, and a cancelled choice
    // does nothing either.
    if (!chooseExportFile)
        return;
    if (const std::optional<QString> path = chooseExportFile(this))
        exportTo(*path);
}

// The sheet is built from rows_, so it holds all thirteen columns of the last query, including the
// period dates the grid does not show.
void RollReportWindow::exportTo(const QString& path) {
    platform::writeFileAtomically(path, forms::ui::rollReportXls(rows_));
    platform::inform(this, QStringLiteral("已导出到“%1”。").arg(path));
}
