#pragma once

#include "report/report_template.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <functional>
#include <map>
#include <optional>

class QComboBox;
class QGraphicsScene;
class QListWidget;
class QUndoStack;
class DesignerItem;
class DesignerProperties;
class DesignerView;
class FieldList;

// The template designer ("打印设计"): objects placed on the page in mm, moved with the mouse
// or the arrow keys (0.1 mm; Shift: 1 mm), resized by their grips, aligned, added, deleted,
// copied; a column of the data set is placed by a double click, Enter or a drag onto the page;
// every edit can be undone. Ctrl+S writes the template file.
//
// By keyboard: Tab and Shift+Tab on the page step through the objects, Ctrl+Tab leaves it; the
// object list, the field list and the property panel are reached with Ctrl+1 to Ctrl+4.
//
// The tool bar and its actions are built in designer_actions.cpp, the property panel is
// DesignerProperties; widgets are found by their object names.
class DesignerWindow : public QMainWindow {
    Q_OBJECT
public:
    DesignerWindow(report::ReportTemplate edited, QString path, QStringList fields,
                   QWidget* parent = nullptr);
    ~DesignerWindow() override;

    // What each column means, shown beside its name in the field list.
    void setFieldMeanings(const QHash<QString, QString>& meanings);

    const report::ReportTemplate& currentTemplate() const { return template_; }
    // Replaces the template as one undoable edit named `what`; nothing when it is unchanged.
    void apply(const report::ReportTemplate& after, const QString& what);
    // Shows `edited` without recording an edit (the undo stack's own use). Only the objects
    // that changed are drawn afresh.
    void setTemplate(const report::ReportTemplate& edited);

    QUndoStack* undoStack() const { return undo_; }
    DesignerView* view() const { return view_; }

    QStringList selectedNames() const;
    void select(const QStringList& names);
    // The next (or previous) object of the template after the first selected one, alone.
    void stepSelection(bool forward);
    // Changes the box of every selected object, given the box of the first selected one, as
    // one undo step named `label`; nothing happens with fewer than `least` selected.
    void changeSelectedBoxes(const QString& label, qsizetype least,
                             const std::function<void(QRectF& box, const QRectF& first)>& change);
    void moveSelection(QPointF byMm);
    // An arrow key's move: the moves of one burst of keys (each within a second of the last,
    // the same objects) are one undo step.
    void nudgeSelection(QPointF byMm);
    enum class Edge { Left, Top, Right, Bottom };
    void alignSelection(Edge edge);
    void sameSize(bool width, bool height);
    // A new object, at `atMm` (on the grid) or at a corner of the page.
    void addObject(report::ObjectKind kind, const QString& text = {},
                   std::optional<QPointF> atMm = {});
    // A text object showing `column` of the data set, named after it; nothing for a column
    // it lacks.
    void addField(const QString& column, std::optional<QPointF> atMm = {});
    void deleteSelection();
    void copySelection();
    void paste();
    void setPage(const report::Page& page);
    // The background as the template names it (within the program folder, or absolute).
    void setBackground(const QString& image, double dpi);
    // Copies the scan at `file` beside the template and shows it under the page; `dpi` is its
    // resolution when the file does not say. False, with a message, when it cannot be used.
    bool takeBackground(const QString& file, double dpi);
    // Moves and scales the background so that marks shown at `shown1`, `shown2` lie at
    // `page1`, `page2`.
    bool alignBackground(QPointF shown1, QPointF shown2, QPointF page1, QPointF page2);
    void setZoom(double zoom);
    bool save();
    bool isModified() const;
    // How many pictures were read from their files (the rest came from the cache).
    int picturesRead() const { return picturesRead_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class TemplateEdit;
    void buildActions();
    void buildDocks();
    void syncScene();
    void syncObjectList();
    void itemsEdited(const QString& what);
    double gridStep() const;
    void fillProperties();
    void applyProperties();
    void chooseBackground();
    void askBackgroundMarks();
    void askPageSetup();
    QString programFolder() const;
    QImage picture(const QString& path);

    report::ReportTemplate template_;
    QString path_;
    QStringList fields_;
    QHash<QString, QString> meanings_;
    QUndoStack* undo_;
    DesignerView* view_;
    QGraphicsScene* scene_;
    FieldList* fieldList_;
    QListWidget* objectList_;
    DesignerProperties* properties_;
    QComboBox* zoomBox_;
    std::map<QString, DesignerItem*> items_;
    std::vector<report::ReportObject> clipboard_;
    // Pictures by path and time of change, so that an edit does not read them again.
    QHash<QString, QImage> pictures_;
    int picturesRead_ = 0;
    report::Background shownScan_;
    // The burst of arrow-key moves under way.
    QElapsedTimer lastNudge_;
    QStringList nudged_;
    int nudgeIndex_ = -1;
    bool fitted_ = false;
};
