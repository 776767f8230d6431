/*
 * Edits a report page's paper size, orientation and margins in a dialog that offers each size in
 * kPaperPresets by name plus a final custom entry. The constructor fills every field from the
 * given page before it connects any handler, so filling the dialog triggers nothing. Choosing a
 * preset writes its width and height into the size boxes, and typing a size moves the preset box
 * to the matching preset or to the custom entry. page() reads the boxes back, rounded by
 * report::roundMm.
 */
#include "report/ui/designer_page_setup.h"

#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"
#include "report/ui/designer_controls.h"
#include "report/template_limits.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <cmath>

using platform::ui::connectGuarded;

// Checks the presets in order with a 0.05 mm tolerance on both width and height, and the first
// match wins. Orientation plays no part, because presets are stored portrait and the page keeps
// width and height as entered. For example, 241 × 139.7 gives 0, 241.04 × 139.7 still gives 0, and
// 241.1 × 139.7 gives nothing.
std::optional<int> presetOf(const report::Page& page) {
    for (int i = 0; i < int(std::size(kPaperPresets)); ++i) {
        if (std::abs(page.width - kPaperPresets[i].width) < 0.05 &&
            std::abs(page.height - kPaperPresets[i].height) < 0.05)
            return i;
    }
    return std::nullopt;
}

namespace {

QDoubleSpinBox* mmBox(QWidget* parent, const char* name, double low, double high) {
    auto* box = tenthsBox(parent, name, low, high);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

} // namespace

PageSetupDialog::PageSetupDialog(const report::Page& page, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("页面设置"));
    auto* form = new QFormLayout(this);
    const auto row = [&](const QString& label, QWidget* field) {
        form->addRow(platform::labelFor(label, field, this), field);
    };
    preset_ = platform::named(new QComboBox(this), "pagePreset");
    // Presets take indexes 0 to size-1 in table order, so an index from presetOf selects its item
    // directly. The custom entry added next is the last item, at count() - 1.
    for (const PaperPreset& p : kPaperPresets)
        preset_->addItem(QString::fromUtf8(p.name));
    preset_->addItem(QStringLiteral("自定义"));
    width_ = mmBox(this, "pageWidth", report::kMinPageMm, report::kMaxPageMm);
    height_ = mmBox(this, "pageHeight", report::kMinPageMm, report::kMaxPageMm);
    orientation_ = platform::named(new QComboBox(this), "pageOrientation");
    orientation_->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    const char* marginNames[] = {"marginLeft", "marginTop", "marginRight", "marginBottom"};
    const QString marginTexts[] = {QStringLiteral("左边距"), QStringLiteral("上边距"),
                                   QStringLiteral("右边距"), QStringLiteral("下边距")};
    row(QStringLiteral("纸张(&P)"), preset_);
    row(QStringLiteral("宽(&W)"), width_);
    row(QStringLiteral("高(&H)"), height_);
    row(QStringLiteral("方向(&O)"), orientation_);
    for (int i = 0; i < 4; ++i) {
        margins_[i] = mmBox(this, marginNames[i], 0, 500);
        row(marginTexts[i], margins_[i]);
    }
    addOkCancel(this, form);

    // These values are set before any connection exists, so they run neither sizeTyped nor
    // presetChosen.
    width_->setValue(page.width);
    height_->setValue(page.height);
    orientation_->setCurrentIndex(page.landscape ? 1 : 0);
    const double margins[] = {page.marginLeft, page.marginTop, page.marginRight, page.marginBottom};
    for (int i = 0; i < 4; ++i)
        margins_[i]->setValue(margins[i]);
    preset_->setCurrentIndex(presetOf(page).value_or(preset_->count() - 1));
    // activated fires only for a user's choice, not for setCurrentIndex, so sizeTyped moving the
    // combo never feeds back into presetChosen.
    connectGuarded(preset_, &QComboBox::activated, this,
                   [this](int index) { presetChosen(index); });
    for (QDoubleSpinBox* box : {width_, height_})
        connectGuarded(box, &QDoubleSpinBox::valueChanged, this, [this] { sizeTyped(); });
}

void PageSetupDialog::presetChosen(int index) {
    // The custom entry, or no item (-1), leaves the typed size as it is.
    if (index < 0 || index >= int(std::size(kPaperPresets)))
        return;
    // Both boxes are blocked so that setting the width alone does not run sizeTyped against the
    // old height and move the combo to another or the custom entry midway.
    const QSignalBlocker w(width_);
    const QSignalBlocker h(height_);
    width_->setValue(kPaperPresets[index].width);
    height_->setValue(kPaperPresets[index].height);
}

void PageSetupDialog::sizeTyped() {
    // This uses the rounded size from page(), so a typed value that rounds onto a preset selects
    // that preset.
    preset_->setCurrentIndex(presetOf(page()).value_or(preset_->count() - 1));
}

report::Page PageSetupDialog::page() const {
    report::Page p;
    p.width = report::roundMm(width_->value());
    p.height = report::roundMm(height_->value());
    p.landscape = orientation_->currentIndex() == 1;
    p.marginLeft = report::roundMm(margins_[0]->value());
    p.marginTop = report::roundMm(margins_[1]->value());
    p.marginRight = report::roundMm(margins_[2]->value());
    p.marginBottom = report::roundMm(margins_[3]->value());
    return p;
}
