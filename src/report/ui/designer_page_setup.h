#pragma once

#include "report/report_template.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QDoubleSpinBox;

// The common invoice papers: continuous forms fed through a dot-matrix printer's tractor and
// cut forms, then the ISO sizes. Sizes as the paper is fed, portrait.
struct PaperPreset {
    const char* name; // UTF-8
    double width;     // mm
    double height;    // mm
};
inline constexpr PaperPreset kPaperPresets[] = {
    {"241 × 139.7 mm（连续纸，二等分）", 241, 139.7},
    {"241 × 93.1 mm（连续纸，三等分）", 241, 93.1},
    {"210 × 139.7 mm", 210, 139.7},
    {"210 × 93 mm", 210, 93},
    {"A5（148 × 210 mm）", 148, 210},
    {"A4（210 × 297 mm）", 210, 297},
};

// The preset a page's size is, as its index in kPaperPresets; nothing for another size.
std::optional<int> presetOf(const report::Page& page);

// "页面设置": the template's paper (a preset or width and height), orientation and margins.
class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    PageSetupDialog(const report::Page& page, QWidget* parent = nullptr);
    report::Page page() const;

private:
    void presetChosen(int index);
    void sizeTyped();

    QComboBox* preset_;
    QDoubleSpinBox* width_;
    QDoubleSpinBox* height_;
    QComboBox* orientation_;
    QDoubleSpinBox* margins_[4]; // left, top, right, bottom
};
