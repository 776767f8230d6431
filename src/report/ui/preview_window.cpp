/*
 * Builds the preview around a PageView held in a centred scroll area, with two toolbar rows and a
 * status bar for the paper, the printer with its offsets, the last print job and the cut texts.
 * refresh() is the one place that hands the current page and render options to the view and
 * updates the labels and which actions are enabled; moving between pages, toggling the background
 * and loading a prepared report all end in it. Every zoom change goes through setZoom, so the view
 * and the zoom box stay in step. Printing checks, opens PrintDialog, calls printOn and then
 * watchJob, whose timer calls pollJob every second while the job is pending.
 */
#include "report/ui/preview_window.h"

#include "platform/global.h"
#include "platform/ini_file.h"
#include "platform/prompt.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"
#include "report/pdf_export.h"
#include "report/picture_file.h"
#include "report/prepared_file.h"
#include "report/printer_offsets.h"
#include "report/ui/calibration_dialog.h"
#include "report/ui/page_view.h"
#include "report/ui/print_dialog.h"
#include "report/ui/print_job.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

using platform::ui::connectGuarded;

namespace {

// Must stay in ascending order: zoomStep walks it expecting that, and the zoom box lists these
// values as percentages.
constexpr double kZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

// Where an exported PDF is suggested: the user's documents folder, under the invoice's name.
QString suggestedPdfPath(const QString& name) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // With no documents location known, the home folder is suggested instead.
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

} // namespace

// refresh() at the end needs the toolbars, the status bar and the remembered printer to exist
// first, because it enables actions, fills the labels and shows that printer's offsets.
PreviewWindow::PreviewWindow(report::PreparedReport prepared, QWidget* parent)
    : QMainWindow(parent, Qt::Window), prepared_(std::move(prepared)),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("打印预览"));
    // Closing, including Esc through actClose, deletes the window.
    setAttribute(Qt::WA_DeleteOnClose);
    view_ = new PageView;
    view_->setObjectName(QStringLiteral("pageView"));
    view_->setAccessibleName(QStringLiteral("票据页面"));
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("pageScroll"));
    scroll_->setAccessibleName(QStringLiteral("页面区域"));
    // Keeps a page that is smaller than the viewport centred rather than in the top-left corner.
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    // The scroll area takes ownership of the parentless view.
    scroll_->setWidget(view_);
    scroll_->setFocusPolicy(Qt::StrongFocus);
    setCentralWidget(scroll_);
    buildToolBar();
    buildStatusBar();
    // Only a remembered printer that is still installed is applied; otherwise the QPrinter keeps
    // the system default.
    try {
        if (const QString remembered = report::invoicePrinter(report::settingsFile());
            !remembered.isEmpty() && report::printerExists(remembered))
            printer_->setPrinterName(remembered);
    } catch (const platform::IniReadError&) {
        // The settings cannot be read: the preview opens all the same, on the default printer;
        // printing says why when it needs them.
    }
    // Ctrl+wheel in the view goes through zoomStep, so the zoom box follows it as well.
    connectGuarded(view_, &PageView::zoomStep, this, [this](int steps) { zoomStep(steps); });
    // The count comes from the view, so it covers only the page shown; an empty list clears the
    // warning.
    connectGuarded(view_, &PageView::cutChanged, this, [this](const QStringList& cut) {
        cutLabel->setText(cut.isEmpty() ? QString()
                                        : QStringLiteral("本页有 %1 处文字太长，打印时会被截断"
                                                         "（已用红框标出，红框不打印）")
                                              .arg(cut.size()));
    });
    // Not started here: watchJob starts it only while a job is pending.
    jobTimer_ = new QTimer(this);
    jobTimer_->setInterval(1000);
    connectGuarded(jobTimer_, &QTimer::timeout, this, [this] { pollJob(); });
    resize(1000, 720);
    refresh();
    view_->setZoom(1.0);
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::buildToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("预览"));
    bar->setObjectName(QStringLiteral("previewBar"));
    bar->setMovable(false);
    // member is a reference to the header's pointer, so each call fills that field. A tooltip
    // showing the shortcut in the platform's notation is set only when a key is given.
    const auto action = [&](QAction*& member, const char* name, const QString& text,
                            const QKeySequence& key, auto handler) {
        member = bar->addAction(text);
        member->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            member->setShortcut(key);
            member->setToolTip(text + QStringLiteral("（") +
                               key.toString(QKeySequence::NativeText) + QStringLiteral("）"));
        }
        connectGuarded(member, &QAction::triggered, this, handler);
        // Every control is reached by Tab as well as by its shortcut.
        if (QWidget* button = bar->widgetForAction(member))
            button->setFocusPolicy(Qt::TabFocus);
    };
    action(actFitPage, "actFitPage", QStringLiteral("整页"), QKeySequence(Qt::CTRL | Qt::Key_1),
           [this] { fitPage(); });
    action(actFitWidth, "actFitWidth", QStringLiteral("页宽"), QKeySequence(Qt::CTRL | Qt::Key_2),
           [this] { fitWidth(); });
    action(actActualSize, "actActualSize", QStringLiteral("100%"),
           QKeySequence(Qt::CTRL | Qt::Key_0), [this] { setZoom(1.0); });
    action(actZoomOut, "actZoomOut", QStringLiteral("缩小"), QKeySequence::ZoomOut,
           [this] { zoomStep(-1); });
    action(actZoomIn, "actZoomIn", QStringLiteral("放大"), QKeySequence::ZoomIn,
           [this] { zoomStep(1); });
    zoomBox = platform::named(new QComboBox(bar), "zoomBox");
    zoomBox->setAccessibleName(QStringLiteral("缩放比例"));
    zoomBox->setPlaceholderText(QStringLiteral("缩放"));
    for (double step : kZoomSteps)
        zoomBox->addItem(QStringLiteral("%1%").arg(qRound(step * 100)), step);
    bar->addWidget(zoomBox);
    // activated fires only on a user choice, so setZoom's own setCurrentIndex does not come back
    // here. The item data is the step's double value.
    connectGuarded(zoomBox, &QComboBox::activated, this,
                   [this](int index) { setZoom(zoomBox->itemData(index).toDouble()); });
    bar->addSeparator();
    action(actFirst, "actFirst", QStringLiteral("首页"), QKeySequence(Qt::Key_Home),
           [this] { showPage(0); });
    // showPage ignores an index out of range, and refresh disables this on the first page anyway.
    action(actPrior, "actPrior", QStringLiteral("上页"), QKeySequence(Qt::Key_PageUp),
           [this] { showPage(page_ - 1); });
    pageLabel = platform::named(new QLabel(bar), "pageLabel");
    bar->addWidget(pageLabel);
    action(actNext, "actNext", QStringLiteral("下页"), QKeySequence(Qt::Key_PageDown),
           [this] { showPage(page_ + 1); });
    // With no pages this asks for page -1, which showPage ignores.
    action(actLast, "actLast", QStringLiteral("末页"), QKeySequence(Qt::Key_End),
           [this] { showPage(int(prepared_.pages.size()) - 1); });
    bar->addSeparator();
    // The second row: paper, files, find and close, so that nothing hides behind an overflow.
    addToolBarBreak();
    bar = addToolBar(QStringLiteral("打印与文件"));
    bar->setObjectName(QStringLiteral("fileBar"));
    bar->setMovable(false);
    action(actPrint, "actPrint", QStringLiteral("打印"), QKeySequence::Print,
           [this] { printClicked(); });
    action(actPageSetup, "actPageSetup", QStringLiteral("页面设置"),
           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), [this] { pageSetupClicked(); });
    action(actCalibrate, "actCalibrate", QStringLiteral("打印机校准"),
           QKeySequence(Qt::CTRL | Qt::Key_K), [this] { calibrateClicked(); });
    action(actExport, "actExport", QStringLiteral("导出PDF"), QKeySequence(Qt::CTRL | Qt::Key_E),
           [this] { exportClicked(); });
    // The empty handler only satisfies the helper. exportClicked reads the checked state when it
    // runs.
    action(actOffsetPdf, "actOffsetPdf", QStringLiteral("PDF含偏移"),
           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), [] {});
    actOffsetPdf->setCheckable(true);
    // Replaces the tooltip the helper set, so it can say what the toggle does.
    actOffsetPdf->setToolTip(QStringLiteral("导出 PDF 时加上当前打印机的偏移（Ctrl+Shift+E）"));
    action(actOpen, "actOpen", QStringLiteral("打开"), QKeySequence::Open,
           [this] { openClicked(); });
    action(actSave, "actSave", QStringLiteral("保存"), QKeySequence::Save,
           [this] { saveClicked(); });
    bar->addSeparator();
    findEdit = platform::named(new QLineEdit(bar), "findEdit");
    findEdit->setAccessibleName(QStringLiteral("查找文字"));
    findEdit->setPlaceholderText(QStringLiteral("查找文字"));
    findEdit->setMaximumWidth(140);
    bar->addWidget(findEdit);
    // The first press moves to an empty find box. Once the box has focus or holds text, each press
    // goes to the next hit.
    action(actFind, "actFind", QStringLiteral("查找"), QKeySequence::Find, [this] {
        if (findEdit->hasFocus() || !findEdit->text().isEmpty())
            findNext(findEdit->text());
        else
            findEdit->setFocus();
    });
    connectGuarded(findEdit, &QLineEdit::returnPressed, this,
                   [this] { findNext(findEdit->text()); });
    // The choice is saved, then refresh rebuilds the render options with or without the picture.
    action(actBackground, "actBackground", QStringLiteral("底图"),
           QKeySequence(Qt::CTRL | Qt::Key_B), [this] {
               // Kept as the clerk leaves it, for the next preview.
               platform::setPreviewShowsBackground(report::settingsFile(),
                                                   actBackground->isChecked());
               refresh();
           });
    actBackground->setCheckable(true);
    // Uses the saved setting when there is one, otherwise the report's own default.
    actBackground->setChecked(platform::previewShowsBackground(report::settingsFile())
                                  .value_or(prepared_.background.showInPreview));
    // Without a background picture in the report there is nothing to toggle.
    actBackground->setEnabled(!prepared_.background.image.isEmpty());
    action(actClose, "actClose", QStringLiteral("关闭"), QKeySequence(Qt::Key_Escape),
           [this] { close(); });
}

void PreviewWindow::buildStatusBar() {
    paperLabel = platform::named(new QLabel(this), "paperLabel");
    printerLabel = platform::named(new QLabel(this), "printerLabel");
    cutLabel = platform::named(new QLabel(this), "cutLabel");
    jobLabel = platform::named(new QLabel(this), "jobLabel");
    cutLabel->setStyleSheet(QStringLiteral("color: #c00000;"));
    statusBar()->addWidget(paperLabel);
    statusBar()->addWidget(printerLabel);
    statusBar()->addWidget(jobLabel);
    // A stretch factor of 1 gives the cut warning whatever width the other labels leave.
    statusBar()->addWidget(cutLabel, 1);
}

QString PreviewWindow::printerName() const {
    return printer_->printerName();
}

// A settings file that cannot be read is reported in the label instead of letting the exception
// escape into the constructor or refresh.
void PreviewWindow::showPrinter() {
    const QString name = printerName();
    if (name.isEmpty()) {
        printerLabel->setText(QStringLiteral("打印机：未选择"));
        return;
    }
    QString offset;
    try {
        offset = report::offsetText(report::printerOffset(report::settingsFile(), name));
    } catch (const platform::IniReadError&) {
        offset = QStringLiteral("无法读取（设置文件不可读）");
    }
    printerLabel->setText(QStringLiteral("打印机：%1，偏移 %2").arg(name, offset));
}

// Collects the cut objects of every page. Each one is named by the columns it shows as
// "title（column）", falling back to the bare column when no title is set, joined with "、". An
// object with no fields is named by its id. The same name from several pages appears once.
// Example: with titles {amt → Amount}, an object showing amt and tax becomes
// "Amount（amt）、tax（tax）".
QStringList PreviewWindow::cutFields() const {
    QStringList named;
    for (const report::PreparedPage& page : prepared_.pages) {
        for (const QString& object : report::cutTexts(page)) {
            QStringList titles;
            if (const auto it = page.fields.find(object); it != page.fields.end()) {
                for (const QString& column : it->second) {
                    const auto title = fieldTitles_.find(column);
                    titles << (title == fieldTitles_.end() ? column : title->second) +
                                  QStringLiteral("（") + column + QStringLiteral("）");
                }
            }
            const QString name = titles.isEmpty() ? QStringLiteral("对象 %1").arg(object)
                                                  : titles.join(QStringLiteral("、"));
            if (!named.contains(name))
                named << name;
        }
    }
    return named;
}

double PreviewWindow::zoom() const {
    return view_->zoom();
}

void PreviewWindow::refresh() {
    const int count = int(prepared_.pages.size());
    // Keeps page_ valid after loading or clamping: page_ 5 with 3 pages gives 2, and with no pages
    // max(0, -1) = 0 gives 0.
    page_ = std::clamp(page_, 0, std::max(0, count - 1));
    report::RenderOptions options;
    // The picture is read once and cached in background_; loadPrepared clears the cache. If the
    // read gives a null image, the next refresh tries again.
    if (actBackground->isChecked() && !prepared_.background.image.isEmpty()) {
        if (background_.isNull())
            background_ = report::readPictureOrNothing(prepared_.background.image);
        options.background = background_;
        options.backgroundDpi = prepared_.background.dpi;
        options.backgroundAtMm = {prepared_.background.x, prepared_.background.y};
    }
    // The view gets a pointer into prepared_.pages, or null when there are no pages.
    view_->setPage(count ? &prepared_.pages[size_t(page_)] : nullptr, options);
    // With no pages the paper label keeps its earlier text.
    if (count) {
        const report::Page& paper = prepared_.pages[size_t(page_)].page;
        paperLabel->setText(
            QStringLiteral("纸张 %1 × %2 mm").arg(paper.size().width()).arg(paper.size().height()));
    }
    showPrinter();
    pageLabel->setText(
        QStringLiteral(" 第 %1 页，共 %2 页 ").arg(count ? page_ + 1 : 0).arg(count));
    actFirst->setEnabled(page_ > 0);
    actPrior->setEnabled(page_ > 0);
    actNext->setEnabled(page_ + 1 < count);
    actLast->setEnabled(page_ + 1 < count);
    // Printing, exporting and saving need at least one page; opening a file does not.
    for (QAction* a : {actPrint, actExport, actSave})
        a->setEnabled(count > 0);
}

// The mark is cleared because it belongs to the page being left; findNext sets a new one after
// this call.
void PreviewWindow::showPage(int page) {
    if (page < 0 || page >= int(prepared_.pages.size()))
        return;
    page_ = page;
    view_->setMarked(QString());
    refresh();
}

void PreviewWindow::setZoom(double zoom) {
    view_->setZoom(zoom);
    // The zoom is read back from the view, so the box shows whatever the view kept. An exact match
    // selects its step; a fitted value matches none, the index becomes -1 and the box shows its
    // placeholder instead.
    const int index = zoomBox->findData(view_->zoom());
    zoomBox->setCurrentIndex(index);
    // A fitted zoom between the steps is shown as a figure of its own.
    zoomBox->setPlaceholderText(QStringLiteral("%1%").arg(qRound(view_->zoom() * 100)));
}

void PreviewWindow::zoomStep(int steps) {
    const double now = view_->zoom();
    double next = now;
    if (steps > 0) {
        for (double step : kZoomSteps) {
            if (step > now + 1e-6) {
                next = step;
                break;
            }
        }
    } else {
        for (double step : kZoomSteps) {
            if (step < now - 1e-6)
                next = step;
        }
    }
    setZoom(next);
}

void PreviewWindow::fitPage() {
    const QSizeF one = view_->pageSizeAtOne();
    if (one.isEmpty())
        return;
    // An 8-pixel margin keeps the page edges off the viewport's border. Example: a viewport of 808
    // × 608 and a page of 1000 × 500 at zoom 1 give min(0.8, 1.2) = 0.8.
    const QSize room = scroll_->viewport()->size() - QSize(8, 8);
    setZoom(std::min(room.width() / one.width(), room.height() / one.height()));
}

void PreviewWindow::fitWidth() {
    const QSizeF one = view_->pageSizeAtOne();
    if (one.isEmpty())
        return;
    // The vertical scroll bar's width is set aside, because a page fitted to width may be taller
    // than the viewport; the bar that then appears would otherwise eat into the page's width.
    const int room =
        scroll_->viewport()->width() - scroll_->verticalScrollBar()->sizeHint().width() - 8;
    setZoom(room / one.width());
}

void PreviewWindow::printOn(QPrinter& printer) {
    QPointF offset;
    // Offsets apply only to a real printer; a QPrinter set to PDF output gets none.
    if (printer.outputFormat() == QPrinter::NativeFormat)
        offset = report::printerOffset(report::settingsFile(), printer.printerName());
    printer.setDocName(documentName_);
    report::printReport(printer, prepared_, offset);
    // printedPages() counts pages times copies across all prints.
    printedPages_ += int(prepared_.pages.size()) * printer.copyCount();
}

// The order matters: no printer installed is reported, cut texts are confirmed, then the mayPrint
// hook runs, and only then does the dialog open. Leaving at any step prints nothing and remembers
// nothing.
void PreviewWindow::printClicked() {
    if (prepared_.pages.empty())
        return;
    const QStringList printers = installedPrinters();
    if (printers.isEmpty()) {
        // Never a PDF file written instead without a word: the clerk expects paper.
        platform::inform(this, report::noPrinterMessage());
        return;
    }
    if (const QStringList cut = cutFields(); !cut.isEmpty()) {
        if (!platform::confirm(this,
                               QStringLiteral("以下内容太长，在票据上放不下，打印出来会被截断："
                                              "%1。\n仍要打印吗？")
                                   .arg(cut.join(QStringLiteral("；")))))
            return;
    }
    // mayPrint is empty unless set, so it is tested before it is called.
    if (mayPrint && !mayPrint())
        return;
    const QString settings = report::settingsFile();
    // The dialog preselects the remembered invoice printer, and failing that the system default.
    PrintDialog dialog(printers, report::invoicePrinter(settings),
                       QPrinterInfo::defaultPrinterName(), this);
    if (dialog.exec() != QDialog::Accepted || dialog.printer().isEmpty())
        return;
    printer_->setPrinterName(dialog.printer());
    printer_->setOutputFormat(QPrinter::NativeFormat);
    printer_->setCopyCount(dialog.copies());
    // Taken before printing, so that findOwnJob looks only at jobs that started from now on.
    const QDateTime start = QDateTime::currentDateTime();
    printOn(*printer_);
    // The printer is remembered only once the pages have been handed to it.
    report::setInvoicePrinter(settings, dialog.printer());
    showPrinter();
    watchJob(dialog.printer(), documentName_, start);
    // Emitted even when jobId_ is 0; the clerk has already been told in that case.
    emit printed(dialog.printer(), dialog.copies(), jobId_);
}

// Resets all job state before looking. A job that cannot be found gives a message saying whether
// the printer refuses jobs or simply shows none. A found job is read once at once, and the timer
// starts only while it is pending.
void PreviewWindow::watchJob(const QString& printer, const QString& title, const QDateTime& since) {
    jobTimer_->stop();
    jobPrinter_ = printer;
    jobPolls_ = 0;
    jobState_ = report::JobState::Unknown;
    jobId_ = report::findOwnJob(printer, title, since);
    if (jobId_ == 0) {
        jobLabel->setText(QStringLiteral("打印任务：打印机没有接收"));
        platform::inform(
            this, report::printerAcceptsJobs(printer)
                      ? QStringLiteral("打印机“%1”上找不到这次的打印任务，无法确认票据是否已打印。"
                                       "\n请查看打印机和纸张后再决定是否重新打印。")
                            .arg(printer)
                      : QStringLiteral("打印机“%1”拒绝接收打印任务，票据没有打印。\n请在系统设置的"
                                       "“打印机”中让它接收任务（或换一台打印机）后重新打印。")
                            .arg(printer));
        return;
    }
    jobLabel->setText(QStringLiteral("打印任务 %1").arg(jobId_));
    pollJob();
    if (jobState_ == report::JobState::Pending)
        jobTimer_->start();
}

void PreviewWindow::pollJob() {
    if (jobId_ == 0)
        return;
    const report::JobState state = report::jobState(jobPrinter_, jobId_);
    // A job that stays pending is left to the print log after ten minutes.
    if (state != report::JobState::Pending || ++jobPolls_ >= 600)
        jobTimer_->stop();
    // watchJob resets jobState_ to Unknown, so the first known state of a new job is always
    // emitted.
    if (state == jobState_)
        return;
    jobState_ = state;
    emit jobStateRead(jobId_, state);
}

// Only shows the template's paper and margins from the first page; nothing here changes the
// printer or the pages.
void PreviewWindow::pageSetupClicked() {
    if (prepared_.pages.empty())
        return;
    // The paper belongs to the template: what the preview shows is what the printer is asked
    // for. A setting here that the printing would not follow would only mislead.
    const report::Page& paper = prepared_.pages.front().page;
    const QSizeF size = paper.size();
    platform::inform(
        this,
        QStringLiteral("页面设置\n\n纸张：%1 × %2 mm，%3，边距 左 %4 上 %5 右 %6 下 %7 mm。\n\n"
                       "纸张由票据模板决定，预览、打印和导出PDF都按这个纸张进行，"
                       "在这里不能更改。要换纸张（例如 241 × 93.1 mm 的票据），"
                       "请在“打印设计”中用“页面设置”修改模板并保存。")
            .arg(size.width())
            .arg(size.height())
            .arg(paper.landscape ? QStringLiteral("横向") : QStringLiteral("纵向"))
            .arg(paper.marginLeft)
            .arg(paper.marginTop)
            .arg(paper.marginRight)
            .arg(paper.marginBottom));
}

void PreviewWindow::exportPdf(const QString& path, QPointF offsetMm) {
    report::writePdf(prepared_, path, offsetMm);
}

void PreviewWindow::exportClicked() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出PDF"),
                                                      suggestedPdfPath(documentName_),
                                                      QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    QPointF offset;
    // The offsets are those of printer_'s current printer: the remembered one, or the last one
    // printed to.
    if (actOffsetPdf->isChecked())
        offset = report::printerOffset(report::settingsFile(), printer_->printerName());
    exportPdf(path, offset);
}

void PreviewWindow::savePrepared(const QString& path) const {
    report::savePreparedReport(prepared_, path);
}

// The background cache and the page are reset for the new report. The background toggle keeps its
// checked state but is enabled only if the new report has a picture.
void PreviewWindow::loadPrepared(const QString& path) {
    prepared_ = report::loadPreparedReport(path);
    background_ = QImage();
    page_ = 0;
    actBackground->setEnabled(!prepared_.background.image.isEmpty());
    refresh();
}

void PreviewWindow::openClicked() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("打开已生成的报表"), QString(),
        QStringLiteral("已生成的报表 (*%1)").arg(report::kPreparedSuffix));
    if (!path.isEmpty())
        loadPrepared(path);
}

void PreviewWindow::saveClicked() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("保存已生成的报表"), QStringLiteral("发票") + report::kPreparedSuffix,
        QStringLiteral("已生成的报表 (*%1)").arg(report::kPreparedSuffix));
    if (!path.isEmpty())
        savePrepared(path);
}

// Cycles through the hits. A changed text starts again from the first hit, and the modulo wraps
// around. Example: with 3 hits and findFrom_ at 4, hit 1 is shown. The hits are searched again on
// each call.
bool PreviewWindow::findNext(const QString& text) {
    if (text != findText_) {
        findText_ = text;
        findFrom_ = 0;
    }
    const auto hits = prepared_.find(text);
    if (hits.empty()) {
        platform::inform(this, QStringLiteral("没有找到“%1”。").arg(text));
        return false;
    }
    const auto& hit = hits[size_t(findFrom_) % hits.size()];
    ++findFrom_;
    showPage(hit.page);
    // Set after showPage, because showPage clears the mark.
    view_->setMarked(hit.object);
    return true;
}

void PreviewWindow::calibrateClicked() {
    // Without pages the dialog gets a default-constructed Page. showPrinter runs afterwards so
    // that offsets changed in the dialog appear in the status bar.
    CalibrationDialog dialog(
        printer_->printerName(),
        prepared_.pages.empty() ? report::Page{} : prepared_.pages.front().page, this);
    dialog.exec();
    showPrinter();
}
