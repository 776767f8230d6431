#pragma once

#include "report/report_template.h"

#include <QImage>
#include <QMap>
#include <QString>
#include <map>
#include <vector>

// Pages prepared once from a template and its data: texts with their fields filled in and
// pictures loaded. The preview, the printer, PDF and images all draw these same pages.
namespace report {

// One row of the data set: column name → text.
using DataRow = QMap<QString, QString>;

struct PreparedPage {
    Page page;
    double minFontSize = kDefaultMinFontSize; // the template's smallest size for a long text
    std::vector<ReportObject> objects;        // texts final, pictures by object name in `images`
    std::map<QString, QImage> images;
    // The data set's columns each text object was filled from, by object name (empty for a
    // report read back from a file): what to call a field to the user.
    std::map<QString, QStringList> fields;
};

struct PreparedReport {
    std::vector<PreparedPage> pages;
    Background background; // shown under the pages when asked, never printed

    // Pages (from 0) and object names whose text contains `text`, in page order.
    struct Hit {
        int page;
        QString object;
    };
    std::vector<Hit> find(const QString& text) const;
};

// Fills the template's fields from the row: "[column]" becomes the row's text of that column
// (a column the row lacks becomes empty).
QString fillFields(const QString& text, const DataRow& row);

// One page per row. A picture object takes the image given for its name in `pictures`, else
// the file it names in the program folder `folder` (pictureInFolder, readPicture). Throws
// PictureError with a message for the user when a named picture cannot be used.
PreparedReport prepareReport(const ReportTemplate& report, const std::vector<DataRow>& rows,
                             const QString& folder, const std::map<QString, QImage>& pictures = {});

} // namespace report
