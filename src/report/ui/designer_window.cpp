#include "report/ui/designer_window.h"

#include "platform/numbers.h"
#include "platform/prompt.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"
#include "report/picture_file.h"
#include "report/template_file.h"
#include "report/template_limits.h"
#include "report/ui/designer_handles.h"
#include "report/ui/designer_item.h"
#include "report/ui/designer_view.h"
#include "report/ui/field_list.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QToolBar>
#include <QUndoStack>

using platform::ui::connectGuarded;
using report::ObjectKind;
using report::ReportTemplate;

namespace {

constexpr double kZooms[] = {0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0};

// One edit: the whole template before and after. Templates are small, so a snapshot is the
// simplest way to make every kind of edit undoable alike.
class TemplateEdit : public QUndoCommand {
public:
    TemplateEdit(DesignerWindow& window, ReportTemplate before, ReportTemplate after,
                 const QString& what)
        : QUndoCommand(what), window_(window), before_(std::move(before)),
          after_(std::move(after)) {}
    void undo() override { window_.setTemplate(before_); }
    void redo() override { window_.setTemplate(after_); }

private:
    DesignerWindow& window_;
    ReportTemplate before_;
    ReportTemplate after_;
};

QDoubleSpinBox* mmBox(QWidget* parent, const char* name, double low, double high) {
    auto* box = platform::named(new QDoubleSpinBox(parent), name);
    box->setRange(low, high);
    box->setDecimals(1);
    box->setSingleStep(0.1);
    box->setKeyboardTracking(false);
    return box;
}

} // namespace

DesignerWindow::DesignerWindow(ReportTemplate edited, QString path, QStringList fields,
                               QWidget* parent)
    : QMainWindow(parent, Qt::Window), template_(std::move(edited)), path_(std::move(path)),
      fields_(std::move(fields)) {
    setObjectName(QStringLiteral("DesignerWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    undoStack = new QUndoStack(this);
    scene_ = new QGraphicsScene(this);
    view = platform::named(new DesignerView(this), "designerView");
    view->setAccessibleName(QStringLiteral("模板页面"));
    view->setScene(scene_);
    setCentralWidget(view);
    view->moveSelection = [this](QPointF by) { moveSelection(by); };
    view->zoomStep = [this](int steps) {
        double next = view->zoom();
        for (double z : kZooms) {
            if ((steps > 0 && z > view->zoom() + 1e-6) || (steps < 0 && z < view->zoom() - 1e-6)) {
                next = z;
                if (steps > 0)
                    break;
            }
        }
        setZoom(next);
    };
    buildActions();

    auto* fieldsDock = new QDockWidget(QStringLiteral("数据字段"), this);
    fieldsDock->setObjectName(QStringLiteral("fieldsDock"));
    fieldList = platform::named(new FieldList(fieldsDock), "fieldList");
    fieldList->setAccessibleName(QStringLiteral("数据集 %1 的字段").arg(template_.dataset));
    fieldList->addItems(fields_);
    fieldsDock->setWidget(fieldList);
    addDockWidget(Qt::LeftDockWidgetArea, fieldsDock);
    connectGuarded(fieldList, &QListWidget::itemActivated, this,
                   [this](QListWidgetItem* item) { addField(item->text()); });
    view->knowsField = [this](const QString& column) { return fields_.contains(column); };
    view->dropField = [this](const QString& column, QPointF at) { addField(column, at); };

    auto* propertiesDock = new QDockWidget(QStringLiteral("属性"), this);
    propertiesDock->setObjectName(QStringLiteral("propertiesDock"));
    propertiesDock->setWidget(buildProperties());
    addDockWidget(Qt::RightDockWidgetArea, propertiesDock);

    connectGuarded(scene_, &QGraphicsScene::selectionChanged, this, [this] { fillProperties(); });
    connectGuarded(undoStack, &QUndoStack::cleanChanged, this, [this](bool) {
        setWindowTitle(QStringLiteral("打印设计 - %1%2")
                           .arg(QFileInfo(path_).fileName(), isModified() ? "*" : ""));
    });
    setWindowTitle(QStringLiteral("打印设计 - %1").arg(QFileInfo(path_).fileName()));
    resize(1200, 800);
    rebuildScene();
    setZoom(1.0);
    fillProperties();
    view->setFocus();
}

DesignerWindow::~DesignerWindow() {
    // The undo commands and the scene's signals refer to this window; they go first.
    undoStack->clear();
    disconnect(scene_, nullptr, this, nullptr);
    delete scene_;
}

void DesignerWindow::buildActions() {
    QToolBar* bar = addToolBar(QStringLiteral("设计"));
    bar->setObjectName(QStringLiteral("designerBar"));
    const auto action = [&](const char* name, const QString& text, const QKeySequence& key,
                            auto handler) {
        QAction* a = bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        connectGuarded(a, &QAction::triggered, this, handler);
        return a;
    };
    actSave = action("actSave", QStringLiteral("保存"), QKeySequence::Save, [this] { save(); });
    actUndo = undoStack->createUndoAction(this, QStringLiteral("撤销"));
    actUndo->setObjectName(QStringLiteral("actUndo"));
    actUndo->setShortcut(QKeySequence::Undo);
    actRedo = undoStack->createRedoAction(this, QStringLiteral("重做"));
    actRedo->setObjectName(QStringLiteral("actRedo"));
    actRedo->setShortcuts({QKeySequence::Redo, QKeySequence(Qt::CTRL | Qt::Key_Y)});
    bar->addAction(actUndo);
    bar->addAction(actRedo);
    bar->addSeparator();
    action("actAddText", QStringLiteral("文字"), {},
           [this] { addObject(ObjectKind::Text, QStringLiteral("文字")); });
    action("actAddPicture", QStringLiteral("图片"), {}, [this] { addObject(ObjectKind::Picture); });
    action("actAddLine", QStringLiteral("直线"), {}, [this] { addObject(ObjectKind::Line); });
    action("actAddRect", QStringLiteral("矩形"), {}, [this] { addObject(ObjectKind::Rectangle); });
    actDelete = action("actDelete", QStringLiteral("删除"), QKeySequence::Delete,
                       [this] { deleteSelection(); });
    actCopy =
        action("actCopy", QStringLiteral("复制"), QKeySequence::Copy, [this] { copySelection(); });
    actPaste = action("actPaste", QStringLiteral("粘贴"), QKeySequence::Paste, [this] { paste(); });
    bar->addSeparator();
    action("actAlignLeft", QStringLiteral("左对齐"), {}, [this] { alignSelection(Edge::Left); });
    action("actAlignTop", QStringLiteral("顶对齐"), {}, [this] { alignSelection(Edge::Top); });
    action("actAlignRight", QStringLiteral("右对齐"), {}, [this] { alignSelection(Edge::Right); });
    action("actAlignBottom", QStringLiteral("底对齐"), {},
           [this] { alignSelection(Edge::Bottom); });
    action("actSameWidth", QStringLiteral("同宽"), {}, [this] { sameSize(true, false); });
    action("actSameHeight", QStringLiteral("同高"), {}, [this] { sameSize(false, true); });
    bar->addSeparator();
    actSnap = action("actSnap", QStringLiteral("网格"), {}, [this](bool on) {
        view->setGridShown(on);
        for (auto& [name, item] : items_)
            item->snap = on;
    });
    actSnap->setCheckable(true);
    actSnap->setChecked(true);
    actSnap->setToolTip(QStringLiteral("对齐到 1 mm 网格"));
    actBackground =
        action("actBackground", QStringLiteral("底图"), {}, [this] { chooseBackground(); });
    zoomBox = platform::named(new QComboBox(bar), "zoomBox");
    zoomBox->setAccessibleName(QStringLiteral("缩放比例"));
    for (double z : kZooms)
        zoomBox->addItem(QStringLiteral("%1%").arg(qRound(z * 100)), z);
    bar->addWidget(zoomBox);
    connectGuarded(zoomBox, &QComboBox::activated, this,
                   [this](int index) { setZoom(zoomBox->itemData(index).toDouble()); });
}

QWidget* DesignerWindow::buildProperties() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("propertyPanel"));
    auto* form = new QFormLayout(panel);
    const auto row = [&](const QString& label, QWidget* field) {
        form->addRow(platform::labelFor(label, field, panel), field);
    };
    propName = platform::named(new QLineEdit(panel), "propName");
    using report::kMaxPageMm;
    propName->setMaxLength(report::kMaxNameCharacters);
    propX = mmBox(panel, "propX", -kMaxPageMm, kMaxPageMm);
    propY = mmBox(panel, "propY", -kMaxPageMm, kMaxPageMm);
    propWidth = mmBox(panel, "propWidth", -kMaxPageMm, kMaxPageMm);
    propHeight = mmBox(panel, "propHeight", -kMaxPageMm, kMaxPageMm);
    propText = platform::named(new QLineEdit(panel), "propText");
    propText->setMaxLength(report::kMaxTextCharacters);
    propFont = platform::named(new QLineEdit(panel), "propFont");
    propFont->setMaxLength(report::kMaxNameCharacters);
    propSize = mmBox(panel, "propSize", report::kMinFontPoints, report::kMaxFontPoints);
    propSize->setSingleStep(0.5);
    propBold = platform::named(new QCheckBox(panel), "propBold");
    propItalic = platform::named(new QCheckBox(panel), "propItalic");
    propAlign = platform::named(new QComboBox(panel), "propAlign");
    propAlign->addItems({QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右")});
    propVAlign = platform::named(new QComboBox(panel), "propVAlign");
    propVAlign->addItems({QStringLiteral("上"), QStringLiteral("中"), QStringLiteral("下")});
    propWrap = platform::named(new QCheckBox(panel), "propWrap");
    propShrink = platform::named(new QCheckBox(panel), "propShrink");
    const char* frameNames[] = {"propFrameLeft", "propFrameTop", "propFrameRight",
                                "propFrameBottom"};
    const QString frameTexts[] = {QStringLiteral("左"), QStringLiteral("上"), QStringLiteral("右"),
                                  QStringLiteral("下")};
    auto* frames = new QWidget(panel);
    auto* frameRow = new QHBoxLayout(frames);
    frameRow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        propFrame[i] = platform::named(new QCheckBox(frameTexts[i], frames), frameNames[i]);
        propFrame[i]->setAccessibleName(QStringLiteral("边框") + frameTexts[i]);
        frameRow->addWidget(propFrame[i]);
    }
    propPicture = platform::named(new QLineEdit(panel), "propPicture");
    propPicture->setMaxLength(report::kMaxPathCharacters);
    propPicture->setPlaceholderText(QStringLiteral("程序文件夹中的文件，如 logo.png"));
    propKeepAspect = platform::named(new QCheckBox(panel), "propKeepAspect");
    propLineWidth = mmBox(panel, "propLineWidth", 0, report::kMaxLineWidthMm);
    row(QStringLiteral("名称"), propName);
    row(QStringLiteral("左 (mm)"), propX);
    row(QStringLiteral("上 (mm)"), propY);
    row(QStringLiteral("宽 (mm)"), propWidth);
    row(QStringLiteral("高 (mm)"), propHeight);
    row(QStringLiteral("文字"), propText);
    row(QStringLiteral("字体"), propFont);
    row(QStringLiteral("字号 (磅)"), propSize);
    row(QStringLiteral("粗体"), propBold);
    row(QStringLiteral("斜体"), propItalic);
    row(QStringLiteral("水平对齐"), propAlign);
    row(QStringLiteral("垂直对齐"), propVAlign);
    row(QStringLiteral("自动换行"), propWrap);
    row(QStringLiteral("缩小字体以适合"), propShrink);
    form->addRow(new QLabel(QStringLiteral("边框"), panel), frames);
    row(QStringLiteral("图片文件"), propPicture);
    row(QStringLiteral("保持比例"), propKeepAspect);
    row(QStringLiteral("线宽 (mm)"), propLineWidth);

    for (QLineEdit* e : {propName, propText, propFont, propPicture})
        connectGuarded(e, &QLineEdit::editingFinished, this, [this] { applyProperties(); });
    for (QDoubleSpinBox* b : {propX, propY, propWidth, propHeight, propSize, propLineWidth})
        connectGuarded(b, &QDoubleSpinBox::valueChanged, this, [this] { applyProperties(); });
    for (QCheckBox* c : {propBold, propItalic, propWrap, propShrink, propKeepAspect, propFrame[0],
                         propFrame[1], propFrame[2], propFrame[3]})
        connectGuarded(c, &QCheckBox::toggled, this, [this] { applyProperties(); });
    for (QComboBox* c : {propAlign, propVAlign})
        connectGuarded(c, &QComboBox::currentIndexChanged, this, [this] { applyProperties(); });
    return panel;
}

void DesignerWindow::apply(const ReportTemplate& after, const QString& what) {
    if (after == template_)
        return;
    // An edit may not take the template past its limits (a template that came in past them
    // may still be edited back within them).
    if (const auto problem = report::templateProblem(after);
        problem && !report::templateProblem(template_)) {
        setTemplate(template_); // the boxes and fields show the template as it stays
        platform::inform(this, QStringLiteral("无法修改模板：%1。").arg(*problem));
        return;
    }
    undoStack->push(new TemplateEdit(*this, template_, after, what));
}

void DesignerWindow::setTemplate(const ReportTemplate& edited) {
    const QStringList selected = selectedNames();
    template_ = edited;
    rebuildScene();
    select(selected);
}

void DesignerWindow::rebuildScene() {
    const QSignalBlocker blocker(scene_);
    scene_->clear();
    items_.clear();
    view->setPaper(template_.page.size());
    QImage scan;
    if (!template_.background.image.isEmpty())
        scan = report::readPictureOrNothing(template_.background.image);
    view->setScan(scan, template_.background.dpi);
    // The template lives in the program folder's report/ folder; its pictures in the program
    // folder. One that cannot be shown leaves its box empty; printing names the problem.
    const QString program = QFileInfo(path_).absoluteDir().absoluteFilePath(QStringLiteral(".."));
    for (const report::ReportObject& object : template_.objects) {
        QImage image;
        if (object.kind == ObjectKind::Picture && !object.picture.isEmpty()) {
            try {
                image = report::readPicture(report::pictureInFolder(object.picture, program));
            } catch (const report::PictureError&) {
            }
        }
        auto* item = new DesignerItem(object, image);
        item->snap = actSnap->isChecked();
        item->setHandleSize(view->handleMm());
        scene_->addItem(item);
        items_[object.name] = item;
        connect(item, &DesignerItem::edited, this, [this](const QString& what) {
            // Queued: the item that reported may be replaced while the edit is applied.
            QMetaObject::invokeMethod(
                this, [this, what] { platform::guarded(this, [&] { itemsEdited(what); }); },
                Qt::QueuedConnection);
        });
    }
    fillProperties();
}

void DesignerWindow::itemsEdited(const QString& what) {
    ReportTemplate after = template_;
    for (report::ReportObject& object : after.objects) {
        if (const auto it = items_.find(object.name); it != items_.end())
            object.box = it->second->box();
    }
    apply(after, what);
}

QStringList DesignerWindow::selectedNames() const {
    QStringList names;
    for (const report::ReportObject& object : template_.objects) {
        const auto it = items_.find(object.name);
        if (it != items_.end() && it->second->isSelected())
            names << object.name;
    }
    return names;
}

void DesignerWindow::select(const QStringList& names) {
    {
        const QSignalBlocker blocker(scene_);
        for (auto& [name, item] : items_)
            item->setSelected(names.contains(name));
    }
    fillProperties();
}

void DesignerWindow::changeSelectedBoxes(
    const QString& label, qsizetype least,
    const std::function<void(QRectF& box, const QRectF& first)>& change) {
    const QStringList names = selectedNames();
    if (names.isEmpty() || names.size() < least)
        return;
    // The first selected object is the reference.
    const QRectF first = template_.find(names.front())->box;
    ReportTemplate after = template_;
    for (report::ReportObject& object : after.objects) {
        if (names.contains(object.name))
            change(object.box, first);
    }
    apply(after, label);
}

void DesignerWindow::moveSelection(QPointF byMm) {
    changeSelectedBoxes(QStringLiteral("移动"), 1, [&](QRectF& box, const QRectF&) {
        box = report::roundMm(box.translated(byMm));
    });
}

void DesignerWindow::alignSelection(Edge edge) {
    changeSelectedBoxes(QStringLiteral("对齐"), 2, [&](QRectF& box, const QRectF& ref) {
        switch (edge) {
        case Edge::Left:
            box.moveLeft(ref.left());
            break;
        case Edge::Top:
            box.moveTop(ref.top());
            break;
        case Edge::Right:
            box.moveRight(ref.right());
            break;
        case Edge::Bottom:
            box.moveBottom(ref.bottom());
            break;
        }
        box = report::roundMm(box);
    });
}

void DesignerWindow::sameSize(bool width, bool height) {
    changeSelectedBoxes(QStringLiteral("同样大小"), 2, [&](QRectF& box, const QRectF& ref) {
        if (width)
            box.setWidth(ref.width());
        if (height)
            box.setHeight(ref.height());
    });
}

double DesignerWindow::gridStep() const {
    return actSnap->isChecked() ? 1.0 : 0.1;
}

void DesignerWindow::addField(const QString& column, std::optional<QPointF> atMm) {
    if (!fields_.contains(column))
        return;
    addObject(ObjectKind::Text, QLatin1Char('[') + column + QLatin1Char(']'), atMm);
}

void DesignerWindow::addObject(ObjectKind kind, const QString& text, std::optional<QPointF> atMm) {
    report::ReportObject object;
    object.kind = kind;
    const char* prefix = kind == ObjectKind::Text      ? "Memo"
                         : kind == ObjectKind::Picture ? "Picture"
                         : kind == ObjectKind::Line    ? "Line"
                                                       : "Shape";
    object.name = template_.freeName(QLatin1String(prefix));
    object.text = text;
    object.box = kind == ObjectKind::Line   ? QRectF(10, 10, 40, 0)
                 : kind == ObjectKind::Text ? QRectF(10, 10, 40, 6)
                                            : QRectF(10, 10, 30, 20);
    if (atMm)
        object.box.moveTopLeft(snapMm(*atMm, gridStep()));
    ReportTemplate after = template_;
    after.objects.push_back(object);
    apply(after, QStringLiteral("添加"));
    select({object.name});
}

void DesignerWindow::deleteSelection() {
    const QStringList names = selectedNames();
    ReportTemplate after = template_;
    std::erase_if(after.objects,
                  [&](const report::ReportObject& o) { return names.contains(o.name); });
    apply(after, QStringLiteral("删除"));
}

void DesignerWindow::copySelection() {
    const QStringList names = selectedNames();
    clipboard_.clear();
    for (const report::ReportObject& object : template_.objects) {
        if (names.contains(object.name))
            clipboard_.push_back(object);
    }
}

void DesignerWindow::paste() {
    if (clipboard_.empty())
        return;
    ReportTemplate after = template_;
    QStringList pasted;
    for (report::ReportObject object : clipboard_) {
        QString base = object.name;
        while (!base.isEmpty() && base.back().isDigit())
            base.chop(1);
        object.name = after.freeName(base.isEmpty() ? QStringLiteral("Copy") : base);
        object.box = report::roundMm(object.box.translated(2, 2));
        pasted << object.name;
        after.objects.push_back(object);
    }
    apply(after, QStringLiteral("粘贴"));
    select(pasted);
}

void DesignerWindow::setBackground(const QString& image, double dpi) {
    ReportTemplate after = template_;
    after.background.image = image;
    after.background.dpi = report::roundMm(dpi);
    apply(after, QStringLiteral("底图"));
}

void DesignerWindow::chooseBackground() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("选择票据底图"), QString(),
        QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.tif *.tiff)"));
    if (path.isEmpty())
        return;
    QImage image;
    try {
        image = report::readPicture(path);
    } catch (const report::PictureError& e) {
        platform::inform(this, QString::fromUtf8(e.what()));
        return;
    }
    // The file's own resolution when it has one, else what the user says.
    double dpi = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 0;
    if (dpi < 50) {
        const auto typed =
            platform::prompt().input(this, QStringLiteral("底图分辨率"),
                                     QStringLiteral("扫描分辨率 (dpi)："), QStringLiteral("300"));
        if (!typed)
            return;
        const auto number = platform::parseNumber(*typed);
        if (!number || *number < 50 || *number > 4800) {
            platform::inform(this, QStringLiteral("分辨率应是 50 到 4800 之间的数。"));
            return;
        }
        dpi = static_cast<double>(*number);
    }
    setBackground(path, dpi);
}

void DesignerWindow::setZoom(double zoom) {
    view->setZoom(zoom);
    for (auto& [name, item] : items_)
        item->setHandleSize(view->handleMm());
    zoomBox->setCurrentIndex(zoomBox->findData(view->zoom()));
}

bool DesignerWindow::save() {
    if (const auto problem = report::templateProblem(template_)) {
        platform::inform(this, QStringLiteral("模板不能保存：%1。").arg(*problem));
        return false;
    }
    report::saveTemplate(template_, path_);
    undoStack->setClean();
    return true;
}

bool DesignerWindow::isModified() const {
    return !undoStack->isClean();
}

void DesignerWindow::fillProperties() {
    const QStringList names = selectedNames();
    const report::ReportObject* o = names.size() == 1 ? template_.find(names.front()) : nullptr;
    filling_ = true;
    const auto done = qScopeGuard([this] { filling_ = false; });
    const bool text = o && o->kind == ObjectKind::Text;
    for (QWidget* w : std::initializer_list<QWidget*>{propName, propX, propY, propWidth, propHeight,
                                                      propLineWidth})
        w->setEnabled(o != nullptr);
    for (QWidget* w : std::initializer_list<QWidget*>{
             propText, propFont, propSize, propBold, propItalic, propAlign, propVAlign, propWrap,
             propShrink, propFrame[0], propFrame[1], propFrame[2], propFrame[3]})
        w->setEnabled(text);
    propPicture->setEnabled(o && o->kind == ObjectKind::Picture);
    propKeepAspect->setEnabled(o && o->kind == ObjectKind::Picture);
    if (!o)
        return;
    propName->setText(o->name);
    propX->setValue(o->box.x());
    propY->setValue(o->box.y());
    propWidth->setValue(o->box.width());
    propHeight->setValue(o->box.height());
    propText->setText(o->text);
    propFont->setText(o->fontFamily);
    propSize->setValue(o->fontSize);
    propBold->setChecked(o->bold);
    propItalic->setChecked(o->italic);
    propAlign->setCurrentIndex(int(o->hAlign));
    propVAlign->setCurrentIndex(int(o->vAlign));
    propWrap->setChecked(o->wordWrap);
    propShrink->setChecked(o->shrinkToFit);
    for (int i = 0; i < 4; ++i)
        propFrame[i]->setChecked(o->frame & (1 << i));
    propPicture->setText(o->picture);
    propKeepAspect->setChecked(o->keepAspect);
    propLineWidth->setValue(o->lineWidth);
}

void DesignerWindow::applyProperties() {
    if (filling_)
        return;
    const QStringList names = selectedNames();
    if (names.size() != 1)
        return;
    ReportTemplate after = template_;
    report::ReportObject* o = after.find(names.front());
    const QString name = propName->text().trimmed();
    if (name != o->name) {
        if (name.isEmpty() || after.find(name)) {
            platform::inform(this, QStringLiteral("对象名称不能为空，也不能与其他对象重复。"));
            propName->setText(o->name);
            return;
        }
        o->name = name;
    }
    o->box = report::roundMm(
        QRectF(propX->value(), propY->value(), propWidth->value(), propHeight->value()));
    o->lineWidth = report::roundMm(propLineWidth->value());
    if (o->kind == ObjectKind::Text) {
        const QString text = propText->text();
        for (const QString& field : report::fieldsOf(text)) {
            if (!fields_.isEmpty() && !fields_.contains(field)) {
                platform::inform(this, QStringLiteral("数据集中没有字段 [%1]。").arg(field));
                propText->setText(o->text);
                return;
            }
        }
        o->text = text;
        o->fontFamily = propFont->text();
        o->fontSize = report::roundMm(propSize->value());
        o->bold = propBold->isChecked();
        o->italic = propItalic->isChecked();
        o->hAlign = report::HAlign(propAlign->currentIndex());
        o->vAlign = report::VAlign(propVAlign->currentIndex());
        o->wordWrap = propWrap->isChecked();
        o->shrinkToFit = propShrink->isChecked();
        o->frame = 0;
        for (int i = 0; i < 4; ++i)
            o->frame |= propFrame[i]->isChecked() ? (1 << i) : 0;
    } else if (o->kind == ObjectKind::Picture) {
        o->picture = propPicture->text();
        o->keepAspect = propKeepAspect->isChecked();
    }
    const QString selected = o->name;
    apply(after, QStringLiteral("属性"));
    select({selected});
}

void DesignerWindow::closeEvent(QCloseEvent* event) {
    // A save that fails keeps the window open with the edits.
    event->ignore();
    platform::ui::guardedEvent(this, [&] {
        if (isModified() && platform::confirm(this, QStringLiteral("模板已修改，是否保存？")) &&
            !save())
            return true; // refused: the window stays open with the edits
        event->accept();
        return true;
    });
}
