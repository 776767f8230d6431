#pragma once

#include "report/report_template.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;

// The designer's property panel: the one selected object's name, box, text, font, alignment,
// frame, picture and line width. A value is committed when the clerk leaves its field (Tab,
// Enter, a click elsewhere); the focus stays in the panel.
class DesignerProperties : public QWidget {
    Q_OBJECT
public:
    explicit DesignerProperties(QWidget* parent = nullptr);

    // Shows `object` (nothing: every field disabled) without reporting an edit.
    void show(const report::ReportObject* object);
    // `object` with the values the panel holds.
    report::ReportObject edited(const report::ReportObject& object) const;

    // A value was committed.
    std::function<void()> committed;

private:
    void commit();

    QLineEdit* name_;
    QDoubleSpinBox* x_;
    QDoubleSpinBox* y_;
    QDoubleSpinBox* width_;
    QDoubleSpinBox* height_;
    QLineEdit* text_;
    QComboBox* font_;
    QDoubleSpinBox* size_;
    QCheckBox* bold_;
    QCheckBox* italic_;
    QComboBox* align_;
    QComboBox* vAlign_;
    QCheckBox* wrap_;
    QCheckBox* shrink_;
    QCheckBox* frame_[4]; // left, top, right, bottom
    QLineEdit* picture_;
    QCheckBox* keepAspect_;
    QDoubleSpinBox* lineWidth_;
    bool filling_ = false;
};
