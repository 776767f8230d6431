/*
 * Runs the template designer with template_ as the single source of truth, which the scene items,
 * object list, property panel and title all follow. Every edit builds a whole new template and
 * goes through apply() or nudgeSelection(). These check the limits and push a TemplateEdit, whose
 * redo the stack runs at once, calling setTemplate(). setTemplate() swaps the template in, lets
 * syncScene() update only the items that differ, and restores the selection. The selection lives
 * in the scene items, and the list and panel copy it with signals blocked so nothing loops back.
 */
#include "report/ui/designer_window.h"

#include "platform/prompt.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"
#include "report/picture_file.h"
#include "report/template_file.h"
#include "report/template_limits.h"
#include "report/ui/designer_item.h"
#include "report/ui/designer_properties.h"
#include "report/ui/designer_view.h"
#include "report/ui/field_list.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QUndoStack>

using platform::ui::connectGuarded;
using report::ObjectKind;
using report::ReportTemplate;

// One edit: the whole template before and after. Templates are small, so a snapshot is the
// simplest way to make every kind of edit undoable alike; showing one changes only the
// objects that differ.
class TemplateEdit : public QUndoCommand {
public:
    // nudge marks an arrow-key move; only such commands have an id and so can merge.
    TemplateEdit(DesignerWindow& window, ReportTemplate before, ReportTemplate after,
                 const QString& what, bool nudge)
        : QUndoCommand(what), window_(window), before_(std::move(before)), after_(std::move(after)),
          nudge_(nudge) {}
    void undo() override { window_.setTemplate(before_); }
    void redo() override { window_.setTemplate(after_); }
    // QUndoStack tries to merge a pushed command into the top one only when both return the same
    // id other than -1. Nudges can therefore merge with nudges, and no other edit merges.
    int id() const override { return nudge_ ? 1 : -1; }
    // The top command keeps its own before_ and takes the next command's after_, so one undo
    // reverts a whole burst. Three right-arrow presses of 0.1 mm each undo as one 0.3 mm move.
    bool mergeWith(const QUndoCommand* other) override {
        // The window marks a move as a burst's next only while the burst is under way.
        const auto* next = static_cast<const TemplateEdit*>(other);
        if (!next->continues_)
            return false;
        after_ = next->after_;
        return true;
    }
    // nudgeSelection sets this before the push; when it is false, even a nudge with an equal id
    // starts a new entry.
    bool continues_ = false;

private:
    // The destructor clears the undo stack while this window still exists.
    DesignerWindow& window_;
    ReportTemplate before_;
    ReportTemplate after_;
    bool nudge_;
};

namespace {

// Builds one row of the object list: the name, an ideographic space, then what the object is, with
// text cut to its first 20 characters. syncObjectList compares these strings to decide whether to
// rebuild the list.
QString objectLabel(const report::ReportObject& o) {
    switch (o.kind) {
    case ObjectKind::Text:
        return o.name + QStringLiteral("　") + o.text.left(20);
    case ObjectKind::Picture:
        return o.name + QStringLiteral("　图片 ") + o.picture;
    case ObjectKind::Line:
        return o.name + QStringLiteral("　直线");
    case ObjectKind::Rectangle:
        return o.name + QStringLiteral("　矩形");
    }
    return o.name;
}

// Save, Discard or Cancel; Esc is Cancel.
enum class Unsaved { Save, Discard, Cancel };

// Any outcome other than the Save or Discard button, Esc included, counts as Cancel.
Unsaved askToSave(QWidget* parent) {
    QMessageBox box(QMessageBox::Question, platform::applicationTitle(),
                    QStringLiteral("模板已修改，是否保存？"), QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("unsavedQuestion"));
    QPushButton* save = box.addButton(QStringLiteral("保存(&S)"), QMessageBox::AcceptRole);
    QPushButton* discard =
        box.addButton(QStringLiteral("不保存(&N)"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    save->setObjectName(QStringLiteral("save"));
    discard->setObjectName(QStringLiteral("discard"));
    cancel->setObjectName(QStringLiteral("cancel"));
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return Unsaved::Save;
    if (box.clickedButton() == discard)
        return Unsaved::Discard;
    return Unsaved::Cancel;
}

} // namespace

// The undo stack, scene and view must exist before buildDocks, which sets the view's field hooks
// and reads template_. syncScene must run after the docks, because it fills the object list they
// create.
DesignerWindow::DesignerWindow(ReportTemplate edited, QString path, QStringList fields,
                               QWidget* parent)
    : QMainWindow(parent, Qt::Window), template_(std::move(edited)), path_(std::move(path)),
      fields_(std::move(fields)) {
    setObjectName(QStringLiteral("DesignerWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    undo_ = new QUndoStack(this);
    scene_ = new QGraphicsScene(this);
    view_ = platform::named(new DesignerView(this), "designerView");
    view_->setAccessibleName(QStringLiteral("模板页面"));
    view_->setScene(scene_);
    setCentralWidget(view_);
    // Arrow keys call nudgeSelection, so rapid presses merge into one undo entry.
    view_->moveSelection = [this](QPointF by) { nudgeSelection(by); };
    view_->stepSelection = [this](bool forward) { stepSelection(forward); };
    buildActions();
    buildDocks();

    connectGuarded(scene_, &QGraphicsScene::selectionChanged, this, [this] {
        fillProperties();
        syncObjectList();
    });
    // The title gains a '*' when the stack leaves its clean index and loses it on return, for
    // example after undoing back to the saved state.
    connectGuarded(undo_, &QUndoStack::cleanChanged, this, [this](bool) {
        setWindowTitle(QStringLiteral("打印设计 - %1%2")
                           .arg(QFileInfo(path_).fileName(), isModified() ? "*" : ""));
    });
    setWindowTitle(QStringLiteral("打印设计 - %1").arg(QFileInfo(path_).fileName()));
    resize(1200, 800); // made to fit the screen when first shown
    syncScene();
    setZoom(1.0);
    fillProperties();
    view_->setFocus();
}

DesignerWindow::~DesignerWindow() {
    // The child widgets outlive this destructor's body (QWidget deletes them after it), and a
    // field that loses its focus then would still commit into this half-destroyed window: every
    // callback and signal from them to this window ends here.
    properties_->committed = nullptr;
    view_->zoomStep = nullptr;
    view_->moveSelection = nullptr;
    view_->stepSelection = nullptr;
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    // The undo commands and the scene's signals refer to this window; they go first.
    undo_->clear();
    disconnect(scene_, nullptr, this, nullptr);
    delete scene_;
}

void DesignerWindow::buildDocks() {
    auto* fieldsDock = new QDockWidget(QStringLiteral("数据字段"), this);
    fieldsDock->setObjectName(QStringLiteral("fieldsDock"));
    fieldList_ = platform::named(new FieldList(fieldsDock), "fieldList");
    fieldList_->setAccessibleName(QStringLiteral("数据集 %1 的字段").arg(template_.dataset));
    fieldList_->setFields(fields_, {});
    fieldsDock->setWidget(fieldList_);
    connectGuarded(fieldList_, &QListWidget::itemActivated, this,
                   [this](QListWidgetItem* item) { addField(FieldList::columnOf(item)); });
    // Drops are accepted only for columns of this window's data set.
    view_->knowsField = [this](const QString& column) { return fields_.contains(column); };
    view_->dropField = [this](const QString& column, QPointF at) { addField(column, at); };

    auto* objectsDock = new QDockWidget(QStringLiteral("对象"), this);
    objectsDock->setObjectName(QStringLiteral("objectsDock"));
    objectList_ = platform::named(new QListWidget(objectsDock), "objectList");
    objectList_->setAccessibleName(QStringLiteral("页面上的对象"));
    objectList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    objectsDock->setWidget(objectList_);
    // List rows carry the object name under Qt::UserRole. Selecting rows selects the items, and a
    // single selection is scrolled into view with a 20 px margin.
    connectGuarded(objectList_, &QListWidget::itemSelectionChanged, this, [this] {
        QStringList names;
        for (QListWidgetItem* item : objectList_->selectedItems())
            names << item->data(Qt::UserRole).toString();
        select(names);
        if (names.size() == 1)
            view_->ensureVisible(template_.find(names.front())->box, 20, 20);
    });

    // One column beside the page: the objects and the fields as two tabs over the property
    // panel, which scrolls on a low screen; the rest of the window is the page's.
    auto* propertiesDock = new QDockWidget(QStringLiteral("属性"), this);
    propertiesDock->setObjectName(QStringLiteral("propertiesDock"));
    // The panel is created without a parent; the scroll area's setWidget takes it over.
    properties_ = new DesignerProperties;
    // Each committed value becomes one undo entry through applyProperties.
    properties_->committed = [this] { applyProperties(); };
    auto* scroll = new QScrollArea(propertiesDock);
    scroll->setWidget(properties_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As wide as the panel needs, no wider.
    scroll->setMinimumWidth(properties_->minimumSizeHint().width() +
                            scroll->verticalScrollBar()->sizeHint().width());
    propertiesDock->setWidget(scroll);
    addDockWidget(Qt::RightDockWidgetArea, objectsDock);
    addDockWidget(Qt::RightDockWidgetArea, propertiesDock, Qt::Vertical);
    tabifyDockWidget(objectsDock, fieldsDock);
    objectsDock->raise();
    // These are initial dock heights in pixels.
    resizeDocks({objectsDock, propertiesDock}, {220, 520}, Qt::Vertical);
}

void DesignerWindow::setFieldMeanings(const QHash<QString, QString>& meanings) {
    meanings_ = meanings;
    // Only the descriptions change here; the field names stay those given to the constructor.
    fieldList_->setFields(fields_, meanings_);
}

void DesignerWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The window is fitted on its first show only, so later shows keep its size and position.
    if (fitted_)
        return;
    fitted_ = true;
    // The window fits the screen it opens on; the page starts at its top-left corner, right
    // of the rulers, not under a panel.
    if (const QScreen* here = screen()) {
        const QRect room = here->availableGeometry();
        // The window is 1400 × 950, limited to 95 % of the available area; on a 1366 × 728 area
        // that gives 1298 × 692. It is centred only if its frame would leave that area.
        const QSize size = QSize(1400, 950).boundedTo(room.size() * 0.95);
        resize(size);
        const QRect frame = frameGeometry();
        if (!room.contains(frame))
            move(room.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    // Scrolling to the minimum shows the scene's top-left corner, 10 mm before the paper.
    view_->horizontalScrollBar()->setValue(view_->horizontalScrollBar()->minimum());
    view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->minimum());
}

// A template at app/report/invoice.xml gives app.
QString DesignerWindow::programFolder() const {
    // The template lives in the program folder's report/ folder; its pictures in the program
    // folder.
    return QDir::cleanPath(QFileInfo(path_).absoluteDir().absoluteFilePath(QStringLiteral("..")));
}

QImage DesignerWindow::picture(const QString& path) {
    const QFileInfo info(path);
    // The key holds the path, modification time and size, so a picture changed on disk is read
    // again while an unchanged one is read only once.
    const QString key = path + QLatin1Char('\n') +
                        QString::number(info.lastModified().toMSecsSinceEpoch()) +
                        QLatin1Char('\n') + QString::number(info.size());
    if (const auto it = pictures_.constFind(key); it != pictures_.constEnd())
        return *it;
    QImage image;
    try {
        image = report::readPicture(path);
    } catch (const report::PictureError&) {
        // One that cannot be shown leaves its box empty; printing names the problem.
    }
    // Failures are cached as null images, so an unreadable file is not tried again until it
    // changes. picturesRead_ counts only real reads.
    ++picturesRead_;
    pictures_.insert(key, image);
    return image;
}

void DesignerWindow::apply(const ReportTemplate& after, const QString& what) {
    // An edit that changes nothing leaves no undo entry.
    if (after == template_)
        return;
    // An edit may not take the template past its limits (a template that came in past them
    // may still be edited back within them).
    if (const auto problem = report::templateProblem(after);
        problem && !report::templateProblem(template_)) {
        fillProperties(); // the fields show the template as it stays
        // The resync puts a dragged item back on its object's box, because the item moved but
        // template_ did not.
        syncScene();
        platform::inform(this, QStringLiteral("无法修改模板：%1。").arg(*problem));
        return;
    }
    // push runs the command's redo, which calls setTemplate(after); before_ holds the current
    // template.
    undo_->push(new TemplateEdit(*this, template_, after, what, false));
}

void DesignerWindow::setTemplate(const ReportTemplate& edited) {
    // The names are read from the items before the swap, in the old template order.
    QStringList selected = selectedNames();
    // A renamed object stays selected under its new name, so the panel stays on it.
    for (QString& name : selected) {
        // A selected name missing from the new template is matched by position. If the old object
        // at index i had that name and the new object at i has a name the old template lacks, that
        // is the rename. Old [A, B] and new [A, C] with B selected give C, and the loop stops once
        // the name is found.
        for (size_t i = 0;
             !edited.find(name) && i < template_.objects.size() && i < edited.objects.size(); ++i) {
            if (template_.objects[i].name == name && !template_.find(edited.objects[i].name))
                name = edited.objects[i].name;
        }
    }
    template_ = edited;
    syncScene();
    // This runs after syncScene, because items for new names exist only from then on.
    select(selected);
}

void DesignerWindow::syncScene() {
    // Signals are blocked so that deleting or changing items does not raise selectionChanged and
    // refill the panel and list halfway through.
    const QSignalBlocker blocker(scene_);
    const report::Page& page = template_.page;
    view_->setPaper(page.size(), QMarginsF(page.marginLeft, page.marginTop, page.marginRight,
                                           page.marginBottom));
    // The scan is read again only when the background differs from the one last shown.
    if (!(template_.background == shownScan_)) {
        const report::Background& b = template_.background;
        view_->setScan(b.image.isEmpty() ? QImage()
                                         : picture(QDir(programFolder()).absoluteFilePath(b.image)),
                       b.dpi, QPointF(b.x, b.y));
        shownScan_ = b;
    }
    // Objects gone, or renamed, leave; changed ones are shown anew; the rest stay as they are.
    for (auto it = items_.begin(); it != items_.end();) {
        if (!template_.find(it->first)) {
            delete it->second;
            it = items_.erase(it);
        } else {
            ++it;
        }
    }
    const QString program = programFolder();
    // Z follows template order, so a later object lies over an earlier one.
    qreal z = 0;
    for (const report::ReportObject& object : template_.objects) {
        const auto imageOf = [&] {
            // A picture with no name, or a name pictureNameProblem objects to, gets an empty image
            // without touching the disk.
            if (object.kind != ObjectKind::Picture || object.picture.isEmpty() ||
                report::pictureNameProblem(object.picture))
                return QImage();
            return picture(QDir(program).absoluteFilePath(object.picture));
        };
        DesignerItem* item = nullptr;
        if (const auto it = items_.find(object.name); it != items_.end()) {
            item = it->second;
            // A drag the template refused leaves the item elsewhere than its object.
            if (!(item->object() == object) || item->box() != object.box)
                item->setObject(object, imageOf());
        } else {
            item = new DesignerItem(object, imageOf());
            // Snapping and grip size are set only when an item is created; the item snaps when the
            // grid step is 1 mm.
            item->snap = gridStep() > 0.5;
            item->setHandleSize(view_->handleMm());
            scene_->addItem(item);
            items_[object.name] = item;
            connect(item, &DesignerItem::edited, this, [this](const QString& what) {
                // Queued: the item that reported may be replaced while the edit is applied.
                QMetaObject::invokeMethod(
                    this, [this, what] { platform::guarded(this, [&] { itemsEdited(what); }); },
                    Qt::QueuedConnection);
            });
        }
        item->setZValue(z++);
    }
    syncObjectList();
}

void DesignerWindow::syncObjectList() {
    // Signals are blocked so that marking rows selected does not run the list's selection handler
    // and feed back into select().
    const QSignalBlocker blocker(objectList_);
    const QStringList selected = selectedNames();
    // The list is rebuilt only when the count or any label differs; otherwise the existing rows
    // are kept.
    bool same = objectList_->count() == int(template_.objects.size());
    for (int i = 0; same && i < objectList_->count(); ++i)
        same = objectList_->item(i)->text() == objectLabel(template_.objects[size_t(i)]);
    if (!same) {
        objectList_->clear();
        for (const report::ReportObject& o : template_.objects) {
            auto* item = new QListWidgetItem(objectLabel(o), objectList_);
            item->setData(Qt::UserRole, o.name);
        }
    }
    for (int i = 0; i < objectList_->count(); ++i) {
        QListWidgetItem* item = objectList_->item(i);
        const bool on = selected.contains(item->data(Qt::UserRole).toString());
        item->setSelected(on);
        // The current row follows only a single selection; NoUpdate keeps this from changing the
        // selection.
        if (on && selected.size() == 1)
            objectList_->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    }
}

void DesignerWindow::itemsEdited(const QString& what) {
    // Every item's box is copied back, not only the dragged ones, so a drag of several items
    // becomes one edit. If apply refuses it, apply's resync puts the items back.
    ReportTemplate after = template_;
    for (report::ReportObject& object : after.objects) {
        if (const auto it = items_.find(object.name); it != items_.end())
            object.box = it->second->box();
    }
    apply(after, what);
}

// The names come in template order, not in the order the objects were selected.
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
        // Signals are blocked so selectionChanged does not run; the panel and list are updated
        // once below.
        const QSignalBlocker blocker(scene_);
        for (auto& [name, item] : items_)
            item->setSelected(names.contains(name));
    }
    fillProperties();
    syncObjectList();
}

void DesignerWindow::stepSelection(bool forward) {
    const auto count = qsizetype(template_.objects.size());
    if (count == 0)
        return;
    const QStringList names = selectedNames();
    // The step starts from the first selected name in template order. With nothing selected,
    // forward gives the first object and backward the last, because at starts at -1 or 0 and (at ±
    // 1 + count) % count wraps. Three objects with the third selected give the first when stepping
    // forward.
    qsizetype at = forward ? -1 : 0;
    for (qsizetype i = 0; i < count && !names.isEmpty(); ++i) {
        if (template_.objects[size_t(i)].name == names.front())
            at = i;
    }
    at = (at + (forward ? 1 : -1) + count) % count;
    const report::ReportObject& next = template_.objects[size_t(at)];
    select({next.name});
    view_->ensureVisible(next.box, 20, 20);
}

// least is the minimum number of selected objects the change needs. The reference passed to change
// is the selected object earliest in template order.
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
        // Each translated box is rounded by report::roundMm.
        box = report::roundMm(box.translated(byMm));
    });
}

void DesignerWindow::nudgeSelection(QPointF byMm) {
    const QStringList names = selectedNames();
    if (names.isEmpty())
        return;
    constexpr qint64 kBurstGapMs = 1000;
    // A nudge joins the previous one only if it comes within 1 s, moves the same selection and
    // finds the stack's index still at the one recorded after that nudge. The stack must also not
    // be at its clean index, so a save between presses starts a new entry.
    const bool continues = lastNudge_.isValid() && lastNudge_.elapsed() < kBurstGapMs &&
                           names == nudged_ && undo_->index() == nudgeIndex_ &&
                           undo_->index() != undo_->cleanIndex();
    ReportTemplate after = template_;
    for (report::ReportObject& object : after.objects) {
        if (names.contains(object.name))
            object.box = report::roundMm(object.box.translated(byMm));
    }
    // As in apply, an empty move leaves no entry, and a move past the limits is refused unless the
    // template was already past them. No resync is needed because no item has moved.
    if (after == template_)
        return;
    if (const auto problem = report::templateProblem(after);
        problem && !report::templateProblem(template_)) {
        platform::inform(this, QStringLiteral("无法修改模板：%1。").arg(*problem));
        return;
    }
    auto* edit = new TemplateEdit(*this, template_, after, QStringLiteral("移动"), true);
    edit->continues_ = continues;
    undo_->push(edit);
    lastNudge_.start();
    nudged_ = names;
    // The index is recorded after the push. A merged push leaves the index unchanged, so it stays
    // equal through the whole burst.
    nudgeIndex_ = undo_->index();
}

double DesignerWindow::gridStep() const {
    // Snap on, or no such action, gives 1 mm; snap off gives 0.1 mm.
    const auto* snap = findChild<QAction*>(QStringLiteral("actSnap"));
    return !snap || snap->isChecked() ? 1.0 : 0.1;
}

void DesignerWindow::addField(const QString& column, std::optional<QPointF> atMm) {
    // Columns outside the data set are ignored.
    if (!fields_.contains(column))
        return;
    addObject(ObjectKind::Text, QLatin1Char('[') + column + QLatin1Char(']'), atMm);
}

void DesignerWindow::addObject(ObjectKind kind, const QString& text, std::optional<QPointF> atMm) {
    report::ReportObject object;
    object.kind = kind;
    const QStringList fields = report::fieldsOf(text);
    // Text that is exactly one field, such as [Qty], is named Memo_Qty, or gets a free name built
    // from Memo_Qty_ when that name is taken. Any other object gets a free name from its kind's
    // prefix.
    if (kind == ObjectKind::Text && fields.size() == 1 &&
        text == QLatin1Char('[') + fields.front() + QLatin1Char(']')) {
        // A field is named after its column, as the delivered template names them.
        const QString name = QStringLiteral("Memo_") + fields.front();
        object.name = template_.find(name) ? template_.freeName(name + QLatin1Char('_')) : name;
    } else {
        const char* prefix = kind == ObjectKind::Text      ? "Memo"
                             : kind == ObjectKind::Picture ? "Picture"
                             : kind == ObjectKind::Line    ? "Line"
                                                           : "Shape";
        object.name = template_.freeName(QLatin1String(prefix));
    }
    object.text = text;
    object.box = kind == ObjectKind::Line   ? QRectF(10, 10, 40, 0)
                 : kind == ObjectKind::Text ? QRectF(10, 10, 40, 6)
                                            : QRectF(10, 10, 30, 20);
    if (atMm)
        object.box.moveTopLeft(snapMm(*atMm, gridStep()));
    ReportTemplate after = template_;
    after.objects.push_back(object);
    apply(after, QStringLiteral("添加"));
    // If apply refused the object, no item has this name and the selection is cleared.
    select({object.name});
}

bool DesignerWindow::save() {
    // A template past its limits is not written, and the edits stay unsaved.
    if (const auto problem = report::templateProblem(template_)) {
        platform::inform(this, QStringLiteral("模板不能保存：%1。").arg(*problem));
        return false;
    }
    report::saveTemplate(template_, path_);
    // This marks the saved state, and cleanChanged then drops the '*' from the title.
    undo_->setClean();
    return true;
}

bool DesignerWindow::isModified() const {
    return !undo_->isClean();
}

void DesignerWindow::fillProperties() {
    const QStringList names = selectedNames();
    properties_->show(names.size() == 1 ? template_.find(names.front()) : nullptr);
}

void DesignerWindow::applyProperties() {
    const QStringList names = selectedNames();
    if (names.size() != 1)
        return;
    const report::ReportObject* before = template_.find(names.front());
    const report::ReportObject edited = properties_->edited(*before);
    // A rename needs a non-empty name that no other object uses. When it is refused, the panel is
    // refilled from the unchanged template.
    if (edited.name != before->name && (edited.name.isEmpty() || template_.find(edited.name))) {
        platform::inform(this, QStringLiteral("对象名称不能为空，也不能与其他对象重复。"));
        fillProperties();
        return;
    }
    if (edited.kind == ObjectKind::Text) {
        for (const QString& field : report::fieldsOf(edited.text)) {
            // Unknown fields are refused only when the window has field names; with none, any
            // field passes.
            if (!fields_.isEmpty() && !fields_.contains(field)) {
                platform::inform(this, QStringLiteral("数据集中没有字段 [%1]。").arg(field));
                fillProperties();
                return;
            }
        }
    }
    // The object is replaced where it stood, so its place in the order, and with it its z, is
    // kept.
    ReportTemplate after = template_;
    *after.find(before->name) = edited;
    apply(after, QStringLiteral("属性"));
    // Selecting the new name keeps the panel on a renamed object.
    select({edited.name});
}

void DesignerWindow::closeEvent(QCloseEvent* event) {
    // A save that fails, or Cancel, keeps the window open with the edits.
    event->ignore();
    platform::ui::guardedEvent(this, [&] {
        if (isModified()) {
            switch (askToSave(this)) {
            case Unsaved::Cancel:
                return true;
            case Unsaved::Save:
                if (!save())
                    return true;
                break;
            case Unsaved::Discard:
                break;
            }
        }
        // The close goes ahead when nothing was modified, after Discard, or after a successful
        // save.
        event->accept();
        return true;
    });
}
