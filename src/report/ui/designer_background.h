#pragma once

#include "report/report_template.h"

#include <QDialog>
#include <QPointF>
#include <optional>

class QDoubleSpinBox;

// The scanned form under the designer's page: kept beside the template, and lined up with the
// page by two marks.

// Copies the scan at `source` into the report folder of `programFolder` (a file already there
// is used as it is; one of the same name but other bytes is not overwritten: the copy takes
// a free name) and gives its name within the program folder ("report/scan.png"), which the
// template keeps. Throws report::PictureError for a file that is no picture we read,
// platform::FileWriteError when the copy cannot be written.
QString keepBackground(const QString& source, const QString& programFolder);

// The background moved and scaled so that the marks now shown at `shown1` and `shown2` on the
// page (mm) come to lie at `page1` and `page2`. The scan keeps its proportions: the scale is
// the ratio of the two distances, the first mark lands exactly. Nothing when the marks are
// too close together to tell (less than 5 mm), or the scale leaves 10 to 4,800 dpi.
std::optional<report::Background> alignedBackground(const report::Background& background,
                                                    QPointF shown1, QPointF shown2, QPointF page1,
                                                    QPointF page2);

// "底图对齐": the two marks, each where the scan shows it now (read off the rulers) and where
// the form's own measure puts it on the page.
class BackgroundAlignDialog : public QDialog {
    Q_OBJECT
public:
    explicit BackgroundAlignDialog(QWidget* parent = nullptr);
    QPointF shown(int mark) const;
    QPointF onPage(int mark) const;

private:
    QDoubleSpinBox* boxes_[2][4]; // per mark: shown x, y; on the page x, y
};
