#pragma once

#include "report/cups_jobs.h"
#include "report/prepared_report.h"

#include <QMainWindow>
#include <QPrinter>
#include <QPrinterInfo>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTimer;
class PageView;

// The preview of a prepared report: zoom, pages, print, page setup, PDF, saving and loading
// the prepared report, find, the printer calibration; Esc closes it. The pages are those the
// printer gets.
class PreviewWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit PreviewWindow(report::PreparedReport prepared, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    const report::PreparedReport& prepared() const { return prepared_; }

    // The name the printed invoice goes by: the print job's, and the PDF's suggested file name.
    void setDocumentName(const QString& name) { documentName_ = name; }
    const QString& documentName() const { return documentName_; }
    // What to call the data set's columns when a field is named to the user (column → words).
    void setFieldTitles(std::map<QString, QString> titles) { fieldTitles_ = std::move(titles); }
    // The texts of all pages that would be printed cut, each named as the user knows it.
    QStringList cutFields() const;
    // The printer the next print goes to, and the offsets kept for it.
    QString printerName() const;
    int currentPage() const { return page_; }
    double zoom() const;
    PageView* view() const { return view_; }

    void showPage(int page);
    void setZoom(double zoom);
    void fitPage();
    void fitWidth();
    void zoomStep(int steps);

    // Prints on `printer` (set up by the print dialog) with that printer's offsets.
    void printOn(QPrinter& printer);
    // What "打印" does: no printer installed is said; a text that would be cut is asked about;
    // then the print dialog, and the printer chosen is remembered for the next invoice.
    void printClicked();
    // What "页面设置" does: the template's paper is shown; it is changed in the designer.
    void pageSetupClicked();
    // Writes the pages as PDF; with `offsetMm` when the user asked for a printer's offsets.
    void exportPdf(const QString& path, QPointF offsetMm = {});
    void savePrepared(const QString& path) const;
    void loadPrepared(const QString& path);
    // Goes to the next object whose text holds `text`; false (and a message) when none does.
    bool findNext(const QString& text);

    QAction* actFitPage;
    QAction* actFitWidth;
    QAction* actActualSize;
    QAction* actZoomIn;
    QAction* actZoomOut;
    QComboBox* zoomBox;
    QAction* actFirst;
    QAction* actPrior;
    QAction* actNext;
    QAction* actLast;
    QLabel* pageLabel;
    QAction* actPrint;
    QAction* actPageSetup;
    QAction* actExport;
    QAction* actOffsetPdf; // PDF export with the current printer's offsets
    QAction* actOpen;
    QAction* actSave;
    QLineEdit* findEdit;
    QAction* actFind;
    QAction* actBackground; // the scanned form under the page
    QAction* actCalibrate;
    QAction* actClose;
    QLabel* paperLabel;   // status bar: the template's paper
    QLabel* printerLabel; // status bar: the printer and its offsets
    QLabel* cutLabel;     // status bar: texts that would be printed cut

    // The installed printers; tests replace it.
    std::function<QStringList()> installedPrinters = [] {
        return QPrinterInfo::availablePrinterNames();
    };

    // Test hook: how many pages went to a printer.
    int printedPages() const { return printedPages_; }

    // Asked before the print dialog opens; false stops the print (the hook has said why).
    std::function<bool()> mayPrint;
    // The job of the last print to a printer: 0 when the scheduler took none.
    int lastJobId() const { return jobId_; }
    // Reads the state of the last job from the scheduler now, as the timer does every second
    // until the job is done; emits jobStateRead when it changed.
    void pollJob();
    QLabel* jobLabel; // status bar: the last print job and what became of it

signals:
    // Pages went to `printer` (never for PDF): the scheduler's job id, 0 when it took none
    // (the clerk has been told).
    void printed(const QString& printer, int copies, int jobId);
    // The state of job `jobId` as the scheduler last reported it, each time it changes.
    void jobStateRead(int jobId, report::JobState state);

private:
    void buildToolBar();
    void buildStatusBar();
    void refresh();
    void showPrinter();
    void exportClicked();
    void openClicked();
    void saveClicked();
    void calibrateClicked();
    void watchJob(const QString& printer, const QString& title, const QDateTime& since);

    report::PreparedReport prepared_;
    QImage background_;
    int page_ = 0;
    PageView* view_;
    QScrollArea* scroll_;
    std::unique_ptr<QPrinter> printer_;
    QString findText_;
    int findFrom_ = 0;
    QString documentName_ = QStringLiteral("发票");
    std::map<QString, QString> fieldTitles_;
    int printedPages_ = 0;
    QTimer* jobTimer_;
    QString jobPrinter_;
    int jobId_ = 0;
    int jobPolls_ = 0;
    report::JobState jobState_ = report::JobState::Unknown;
};
