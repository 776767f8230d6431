#pragma once

#include "report/report_template.h"

#include <QMainWindow>
#include <functional>
#include <map>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsScene;
class QLineEdit;
class QListWidget;
class QUndoStack;
class DesignerItem;
class DesignerView;

// The template designer ("打印设计"): objects placed on the page in mm, moved with the mouse
// or the arrow keys (0.1 mm; Shift: 1 mm), resized by their grips, aligned, added, deleted,
// copied; a column of the data set is placed by a double click, Enter or a drag onto the page;
// every edit can be undone. Ctrl+S writes the template file.
class DesignerWindow : public QMainWindow {
    Q_OBJECT
public:
    DesignerWindow(report::ReportTemplate edited, QString path, QStringList fields,
                   QWidget* parent = nullptr);
    ~DesignerWindow() override;

    const report::ReportTemplate& currentTemplate() const { return template_; }
    // Replaces the template as one undoable edit named `what`; nothing when it is unchanged.
    void apply(const report::ReportTemplate& after, const QString& what);
    // Shows `edited` without recording an edit (the undo stack's own use).
    void setTemplate(const report::ReportTemplate& edited);

    QStringList selectedNames() const;
    void select(const QStringList& names);
    // Changes the box of every selected object, given the box of the first selected one, as
    // one undo step named `label`; nothing happens with fewer than `least` selected.
    void changeSelectedBoxes(const QString& label, qsizetype least,
                             const std::function<void(QRectF& box, const QRectF& first)>& change);
    void moveSelection(QPointF byMm);
    enum class Edge { Left, Top, Right, Bottom };
    void alignSelection(Edge edge);
    void sameSize(bool width, bool height);
    // A new object, at `atMm` (on the grid) or at a corner of the page.
    void addObject(report::ObjectKind kind, const QString& text = {},
                   std::optional<QPointF> atMm = {});
    // A text object showing `column` of the data set; nothing for a column it lacks.
    void addField(const QString& column, std::optional<QPointF> atMm = {});
    void deleteSelection();
    void copySelection();
    void paste();
    void setBackground(const QString& image, double dpi);
    void setZoom(double zoom);
    bool save();
    bool isModified() const;

    QUndoStack* undoStack;
    DesignerView* view;
    QListWidget* fieldList;
    QComboBox* zoomBox;
    QAction* actSave;
    QAction* actUndo;
    QAction* actRedo;
    QAction* actSnap;
    QAction* actDelete;
    QAction* actCopy;
    QAction* actPaste;
    QAction* actBackground;

    // The property panel of the one selected object.
    QLineEdit* propName;
    QDoubleSpinBox* propX;
    QDoubleSpinBox* propY;
    QDoubleSpinBox* propWidth;
    QDoubleSpinBox* propHeight;
    QLineEdit* propText;
    QLineEdit* propFont;
    QDoubleSpinBox* propSize;
    QCheckBox* propBold;
    QCheckBox* propItalic;
    QComboBox* propAlign;
    QComboBox* propVAlign;
    QCheckBox* propWrap;
    QCheckBox* propShrink;
    QCheckBox* propFrame[4]; // left, top, right, bottom
    QLineEdit* propPicture;
    QCheckBox* propKeepAspect;
    QDoubleSpinBox* propLineWidth;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildActions();
    QWidget* buildProperties();
    void rebuildScene();
    void itemsEdited(const QString& what);
    double gridStep() const;
    void fillProperties();
    void applyProperties();
    void chooseBackground();

    report::ReportTemplate template_;
    QString path_;
    QStringList fields_;
    QGraphicsScene* scene_;
    std::map<QString, DesignerItem*> items_;
    std::vector<report::ReportObject> clipboard_;
    bool filling_ = false;
};
