/*
 * Builds a form of editors for one report object and moves values both ways between the editors
 * and the object. show() loads an object and enables only the editors its kind uses, with filling_
 * set so the signals this raises are not passed on. Every editor's finish or change signal runs
 * commit(), which calls the owner's committed callback. The owner then calls edited(), which
 * overwrites a copy of the given object with whatever the editors hold, so that object should be
 * the one last shown.
 */
#include "report/ui/designer_properties.h"

#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"
#include "report/ui/designer_controls.h"
#include "report/font_faces.h"
#include "report/template_limits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>

using platform::ui::connectGuarded;
using report::ObjectKind;

namespace {

// With keyboard tracking off, valueChanged fires only on Enter, on focus loss or on an arrow step,
// not on each keystroke. Typing 12.5 therefore commits once, not also for 1 and 12.
QDoubleSpinBox* mmBox(QWidget* parent, const char* name, double low, double high) {
    auto* box = tenthsBox(parent, name, low, high);
    box->setKeyboardTracking(false);
    return box;
}

} // namespace

DesignerProperties::DesignerProperties(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("propertyPanel"));
    auto* form = new QFormLayout(this);
    const auto row = [&](const QString& label, QWidget* field) {
        form->addRow(platform::labelFor(label, field, this), field);
    };
    using report::kMaxPageMm;
    name_ = platform::named(new QLineEdit(this), "propName");
    name_->setMaxLength(report::kMaxNameCharacters);
    x_ = mmBox(this, "propX", -kMaxPageMm, kMaxPageMm);
    y_ = mmBox(this, "propY", -kMaxPageMm, kMaxPageMm);
    width_ = mmBox(this, "propWidth", -kMaxPageMm, kMaxPageMm);
    height_ = mmBox(this, "propHeight", -kMaxPageMm, kMaxPageMm);
    text_ = platform::named(new QLineEdit(this), "propText");
    text_->setMaxLength(report::kMaxTextCharacters);
    // The installed Chinese faces; a template's own name (宋体) may stay as it is written,
    // the report draws it in the installed face of its style.
    font_ = platform::named(new QComboBox(this), "propFont");
    // The combo is editable so a family that is not in the list can be typed. NoInsert keeps a
    // typed name out of the drop-down list.
    font_->setEditable(true);
    font_->setInsertPolicy(QComboBox::NoInsert);
    font_->addItems(report::installedChineseFaces());
    font_->lineEdit()->setMaxLength(report::kMaxNameCharacters);
    font_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The width comes from a 12-character minimum, not from the longest installed face name.
    font_->setMinimumContentsLength(12);
    size_ = mmBox(this, "propSize", report::kMinFontPoints, report::kMaxFontPoints);
    // The font size moves by half a point per arrow step.
    size_->setSingleStep(0.5);
    bold_ = platform::named(new QCheckBox(this), "propBold");
    italic_ = platform::named(new QCheckBox(this), "propItalic");
    align_ = platform::named(new QComboBox(this), "propAlign");
    align_->addItems({QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右")});
    vAlign_ = platform::named(new QComboBox(this), "propVAlign");
    vAlign_->addItems({QStringLiteral("上"), QStringLiteral("中"), QStringLiteral("下")});
    wrap_ = platform::named(new QCheckBox(this), "propWrap");
    shrink_ = platform::named(new QCheckBox(this), "propShrink");
    const char* frameNames[] = {"propFrameLeft", "propFrameTop", "propFrameRight",
                                "propFrameBottom"};
    const QString frameTexts[] = {QStringLiteral("左"), QStringLiteral("上"), QStringLiteral("右"),
                                  QStringLiteral("下")};
    auto* frames = new QWidget(this);
    auto* frameGrid = new QGridLayout(frames);
    frameGrid->setContentsMargins(0, 0, 0, 0);
    // Checkbox i stands for bit i of the object's frame mask. It sits at row i / 2, column i % 2,
    // so left and top are on the first row and right and bottom on the second.
    for (int i = 0; i < 4; ++i) {
        frame_[i] = platform::named(new QCheckBox(frameTexts[i], frames), frameNames[i]);
        frame_[i]->setAccessibleName(QStringLiteral("边框") + frameTexts[i]);
        frameGrid->addWidget(frame_[i], i / 2, i % 2);
    }
    picture_ = platform::named(new QLineEdit(this), "propPicture");
    picture_->setMaxLength(report::kMaxPathCharacters);
    picture_->setPlaceholderText(QStringLiteral("如 logo.png"));
    picture_->setToolTip(QStringLiteral("程序文件夹中的图片文件，如 logo.png"));
    keepAspect_ = platform::named(new QCheckBox(this), "propKeepAspect");
    lineWidth_ = mmBox(this, "propLineWidth", 0, report::kMaxLineWidthMm);
    row(QStringLiteral("名称"), name_);
    row(QStringLiteral("左 (mm)"), x_);
    row(QStringLiteral("上 (mm)"), y_);
    row(QStringLiteral("宽 (mm)"), width_);
    row(QStringLiteral("高 (mm)"), height_);
    row(QStringLiteral("文字"), text_);
    row(QStringLiteral("字体"), font_);
    row(QStringLiteral("字号 (磅)"), size_);
    row(QStringLiteral("粗体"), bold_);
    row(QStringLiteral("斜体"), italic_);
    row(QStringLiteral("水平对齐"), align_);
    row(QStringLiteral("垂直对齐"), vAlign_);
    row(QStringLiteral("自动换行"), wrap_);
    row(QStringLiteral("缩小字体以适合"), shrink_);
    form->addRow(new QLabel(QStringLiteral("边框"), this), frames);
    row(QStringLiteral("图片文件"), picture_);
    row(QStringLiteral("保持比例"), keepAspect_);
    row(QStringLiteral("线宽 (mm)"), lineWidth_);

    // Line edits commit on editingFinished (Enter or focus loss). The font combo also commits on
    // activated, when a face is picked from its list.
    const auto commitHere = [this] { commit(); };
    for (QLineEdit* e : {name_, text_, font_->lineEdit(), picture_})
        connectGuarded(e, &QLineEdit::editingFinished, this, commitHere);
    connectGuarded(font_, &QComboBox::activated, this, commitHere);
    for (QDoubleSpinBox* b : {x_, y_, width_, height_, size_, lineWidth_})
        connectGuarded(b, &QDoubleSpinBox::valueChanged, this, commitHere);
    for (QCheckBox* c :
         {bold_, italic_, wrap_, shrink_, keepAspect_, frame_[0], frame_[1], frame_[2], frame_[3]})
        connectGuarded(c, &QCheckBox::toggled, this, commitHere);
    // currentIndexChanged also fires when show() sets the index; filling_ drops those commits.
    for (QComboBox* c : {align_, vAlign_})
        connectGuarded(c, &QComboBox::currentIndexChanged, this, commitHere);
}

// The signal is dropped while show() is filling the editors, or when no callback is set.
void DesignerProperties::commit() {
    if (!filling_ && committed)
        committed();
}

void DesignerProperties::show(const report::ReportObject* o) {
    filling_ = true;
    // The guard clears filling_ on every exit, including the early return when there is no object.
    const auto done = qScopeGuard([this] { filling_ = false; });
    const bool text = o && o->kind == ObjectKind::Text;
    // Name, box and line width apply to every kind. The text, font and frame editors apply only to
    // Text, and the picture editors only to Picture.
    for (QWidget* w : std::initializer_list<QWidget*>{name_, x_, y_, width_, height_, lineWidth_})
        w->setEnabled(o != nullptr);
    for (QWidget* w : std::initializer_list<QWidget*>{text_, font_, size_, bold_, italic_, align_,
                                                      vAlign_, wrap_, shrink_, frame_[0], frame_[1],
                                                      frame_[2], frame_[3]})
        w->setEnabled(text);
    picture_->setEnabled(o && o->kind == ObjectKind::Picture);
    keepAspect_->setEnabled(o && o->kind == ObjectKind::Picture);
    // With no object, every editor is disabled but keeps the values it had.
    if (!o)
        return;
    name_->setText(o->name);
    x_->setValue(o->box.x());
    y_->setValue(o->box.y());
    width_->setValue(o->box.width());
    height_->setValue(o->box.height());
    text_->setText(o->text);
    font_->setEditText(o->fontFamily);
    size_->setValue(o->fontSize);
    bold_->setChecked(o->bold);
    italic_->setChecked(o->italic);
    // The alignment enums are used directly as combo indexes, so their order must match the items:
    // left, centre, right and top, middle, bottom.
    align_->setCurrentIndex(int(o->hAlign));
    vAlign_->setCurrentIndex(int(o->vAlign));
    wrap_->setChecked(o->wordWrap);
    shrink_->setChecked(o->shrinkToFit);
    // Bit i of frame checks box i. A frame of 5 (bits 0 and 2) checks left and right.
    for (int i = 0; i < 4; ++i)
        frame_[i]->setChecked(o->frame & (1 << i));
    picture_->setText(o->picture);
    keepAspect_->setChecked(o->keepAspect);
    lineWidth_->setValue(o->lineWidth);
}

report::ReportObject DesignerProperties::edited(const report::ReportObject& object) const {
    // The copy is the starting point, so fields the panel does not edit for this kind keep their
    // values.
    report::ReportObject o = object;
    // The name is only trimmed here; an empty or duplicate name is not checked.
    o.name = name_->text().trimmed();
    o.box = report::roundMm(QRectF(x_->value(), y_->value(), width_->value(), height_->value()));
    o.lineWidth = report::roundMm(lineWidth_->value());
    // Line and Rectangle objects take only the name, box and line width from the panel.
    if (o.kind == ObjectKind::Text) {
        o.text = text_->text();
        o.fontFamily = font_->currentText().trimmed();
        // The point size goes through the same roundMm as the lengths.
        o.fontSize = report::roundMm(size_->value());
        o.bold = bold_->isChecked();
        o.italic = italic_->isChecked();
        o.hAlign = report::HAlign(align_->currentIndex());
        o.vAlign = report::VAlign(vAlign_->currentIndex());
        o.wordWrap = wrap_->isChecked();
        o.shrinkToFit = shrink_->isChecked();
        // The mask is rebuilt from zero, so any bit above the four boxes ends up cleared.
        o.frame = 0;
        for (int i = 0; i < 4; ++i)
            o.frame |= frame_[i]->isChecked() ? (1 << i) : 0;
    } else if (o.kind == ObjectKind::Picture) {
        o.picture = picture_->text();
        o.keepAspect = keepAspect_->isChecked();
    }
    return o;
}
