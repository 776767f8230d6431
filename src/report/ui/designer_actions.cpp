// The designer's tool bar and the edits its actions make.
#include "report/ui/designer_window.h"

#include "platform/numbers.h"
#include "platform/prompt.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"
#include "report/picture_file.h"
#include "report/template_limits.h"
#include "report/ui/designer_background.h"
#include "report/ui/designer_item.h"
#include "report/ui/designer_page_setup.h"
#include "report/ui/designer_view.h"
#include "report/ui/field_list.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QListWidget>
#include <QToolBar>
#include <QUndoStack>

using platform::ui::connectGuarded;
using report::ObjectKind;
using report::ReportTemplate;

namespace {

// The zoom levels the box offers and the wheel steps through. They must stay ascending, because
// zoomStep relies on that order. At 1.0, one step up finds 1.5 first; a step down keeps the last
// level below the current one, 0.75.
constexpr double kZooms[] = {0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0};

} // namespace

// Builds the designer tool bar and the window-wide focus shortcuts. It reads undo_, view_ and
// items_, so those must exist first, and it sets zoomBox_ and view_->zoomStep.
void DesignerWindow::buildActions() {
    QToolBar* bar = addToolBar(QStringLiteral("设计"));
    bar->setObjectName(QStringLiteral("designerBar"));
    // Adds a tool-bar button with an object name and shortcut, connects handler to triggered
    // through connectGuarded, and returns the action so callers can adjust it further.
    const auto action = [&](const char* name, const QString& text, const QKeySequence& key,
                            auto handler) {
        QAction* a = bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        // Only actions with a key show it in the tooltip, in the platform's own notation; the
        // alignment and same-size actions pass an empty key and keep the plain text.
        if (!key.isEmpty())
            a->setToolTip(
                QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
        connectGuarded(a, &QAction::triggered, this, handler);
        return a;
    };
    action("actSave", QStringLiteral("保存"), QKeySequence::Save, [this] { save(); });
    // QUndoStack's own actions enable themselves as undo or redo becomes possible and add the text
    // of the next command to their label.
    QAction* undo = undo_->createUndoAction(this, QStringLiteral("撤销"));
    undo->setObjectName(QStringLiteral("actUndo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = undo_->createRedoAction(this, QStringLiteral("重做"));
    redo->setObjectName(QStringLiteral("actRedo"));
    // Redo answers both the platform's standard key and Ctrl+Y.
    redo->setShortcuts({QKeySequence::Redo, QKeySequence(Qt::CTRL | Qt::Key_Y)});
    bar->addAction(undo);
    bar->addAction(redo);
    bar->addSeparator();
    action("actPageSetup", QStringLiteral("页面设置"), QKeySequence(Qt::CTRL | Qt::Key_P),
           [this] { askPageSetup(); });
    action("actAddText", QStringLiteral("文字"), QKeySequence(Qt::ALT | Qt::Key_T),
           [this] { addObject(ObjectKind::Text, QStringLiteral("文字")); });
    action("actAddPicture", QStringLiteral("图片"), QKeySequence(Qt::ALT | Qt::Key_I),
           [this] { addObject(ObjectKind::Picture); });
    action("actAddLine", QStringLiteral("直线"), QKeySequence(Qt::ALT | Qt::Key_L),
           [this] { addObject(ObjectKind::Line); });
    action("actAddRect", QStringLiteral("矩形"), QKeySequence(Qt::ALT | Qt::Key_R),
           [this] { addObject(ObjectKind::Rectangle); });
    action("actDelete", QStringLiteral("删除"), QKeySequence::Delete,
           [this] { deleteSelection(); });
    action("actCopy", QStringLiteral("复制"), QKeySequence::Copy, [this] { copySelection(); });
    action("actPaste", QStringLiteral("粘贴"), QKeySequence::Paste, [this] { paste(); });
    bar->addSeparator();
    action("actAlignLeft", QStringLiteral("左对齐"), {}, [this] { alignSelection(Edge::Left); });
    action("actAlignTop", QStringLiteral("顶对齐"), {}, [this] { alignSelection(Edge::Top); });
    action("actAlignRight", QStringLiteral("右对齐"), {}, [this] { alignSelection(Edge::Right); });
    action("actAlignBottom", QStringLiteral("底对齐"), {},
           [this] { alignSelection(Edge::Bottom); });
    action("actSameWidth", QStringLiteral("同宽"), {}, [this] { sameSize(true, false); });
    action("actSameHeight", QStringLiteral("同高"), {}, [this] { sameSize(false, true); });
    bar->addSeparator();
    // The handler receives the checked state; it shows or hides the grid and sets each item's
    // snap, so drags step by 1 mm with the grid on and 0.1 mm with it off.
    QAction* snap = action("actSnap", QStringLiteral("网格"), QKeySequence(Qt::CTRL | Qt::Key_G),
                           [this](bool on) {
                               view_->setGridShown(on);
                               for (auto& [name, item] : items_)
                                   item->snap = on;
                           });
    snap->setCheckable(true);
    // Checked to match DesignerItem::snap's default of true; setChecked does not emit triggered,
    // so the handler does not run here.
    snap->setChecked(true);
    // Replaces the tooltip the helper built with one that explains the grid.
    snap->setToolTip(QStringLiteral("对齐到 1 mm 网格 (Ctrl+G)"));
    action("actBackground", QStringLiteral("底图"), QKeySequence(Qt::CTRL | Qt::Key_B),
           [this] { chooseBackground(); });
    action("actBackgroundAlign", QStringLiteral("底图对齐"),
           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), [this] { askBackgroundMarks(); });
    zoomBox_ = platform::named(new QComboBox(bar), "zoomBox");
    zoomBox_->setAccessibleName(QStringLiteral("缩放比例"));
    // Each level is stored as item data and labelled as a percentage, for example 0.75 as 75%.
    for (double z : kZooms)
        zoomBox_->addItem(QStringLiteral("%1%").arg(qRound(z * 100)), z);
    bar->addWidget(zoomBox_);
    // activated fires only on the user's choice, so setZoom setting the current index does not
    // loop back here.
    connectGuarded(zoomBox_, &QComboBox::activated, this,
                   [this](int index) { setZoom(zoomBox_->itemData(index).toDouble()); });
    // Only the sign of steps is used: any positive count moves up one level and any negative count
    // moves down one. The 1e-6 tolerance keeps a zoom equal to a listed level from counting as its
    // own neighbour. At 0.5 going down nothing qualifies, so the zoom stays where it is.
    view_->zoomStep = [this](int steps) {
        double next = view_->zoom();
        for (double z : kZooms) {
            if ((steps > 0 && z > view_->zoom() + 1e-6) ||
                (steps < 0 && z < view_->zoom() - 1e-6)) {
                next = z;
                if (steps > 0)
                    break;
            }
        }
        setZoom(next);
    };

    // The parts of the window by keyboard: the page, the objects, the fields, the panel.
    const auto goTo = [this](const char* name, int key, const char* widget) {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(QKeySequence(Qt::CTRL | key));
        // A window shortcut works whichever child has focus, including inside the docks.
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connectGuarded(a, &QAction::triggered, this, [this, widget] {
            // The widget is looked up when the shortcut fires; if none has that name, the shortcut
            // does nothing.
            auto* w = findChild<QWidget*>(QLatin1String(widget));
            if (!w)
                return;
            // A list in a tab behind the other comes to the front.
            for (QWidget* up = w; up; up = up->parentWidget()) {
                if (auto* dock = qobject_cast<QDockWidget*>(up)) {
                    dock->raise();
                    break;
                }
            }
            w->setFocus(Qt::ShortcutFocusReason);
        });
    };
    goTo("actGoPage", Qt::Key_1, "designerView");
    goTo("actGoObjects", Qt::Key_2, "objectList");
    goTo("actGoFields", Qt::Key_3, "fieldList");
    goTo("actGoProperties", Qt::Key_4, "propName");
}

// Moves each selected box, keeping its size, so the chosen edge matches the same edge of ref, then
// rounds it. For example, with ref's left at 20, a box spanning 35 to 60 becomes 20 to 45.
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

// Resizes from the top-left corner, which stays put; unlike alignSelection, the result is not
// rounded here.
void DesignerWindow::sameSize(bool width, bool height) {
    changeSelectedBoxes(QStringLiteral("同样大小"), 2, [&](QRectF& box, const QRectF& ref) {
        if (width)
            box.setWidth(ref.width());
        if (height)
            box.setHeight(ref.height());
    });
}

// Edits a copy of the template and hands it to apply, rather than changing template_ directly.
// With nothing selected the copy is unchanged, but apply is still called.
void DesignerWindow::deleteSelection() {
    const QStringList names = selectedNames();
    ReportTemplate after = template_;
    std::erase_if(after.objects,
                  [&](const report::ReportObject& o) { return names.contains(o.name); });
    apply(after, QStringLiteral("删除"));
}

// Copies in template order, not selection order, into the window's own clipboard_; clearing it
// first means an empty selection empties the clipboard.
void DesignerWindow::copySelection() {
    const QStringList names = selectedNames();
    clipboard_.clear();
    for (const report::ReportObject& object : template_.objects) {
        if (names.contains(object.name))
            clipboard_.push_back(object);
    }
}

// Trailing digits are stripped and freeName is asked on the growing copy, so objects pasted
// together get distinct names. For example, Text12 gives the base Text, and a name made only of
// digits falls back to Copy. Each copy is offset 2 mm right and down from its original; clipboard_
// is left unchanged, so repeated pastes all land at the same offset.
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

// Replaces the whole page record as a single edit through apply.
void DesignerWindow::setPage(const report::Page& page) {
    ReportTemplate after = template_;
    after.page = page;
    apply(after, QStringLiteral("页面设置"));
}

// Cancelling the dialog leaves the template untouched.
void DesignerWindow::askPageSetup() {
    PageSetupDialog dialog(template_.page, this);
    if (dialog.exec() == QDialog::Accepted)
        setPage(dialog.page());
}

// A different image resets the offset to 0, 0 so a previous alignment is not carried over to
// another scan; the same image keeps its place and only the resolution changes.
void DesignerWindow::setBackground(const QString& image, double dpi) {
    ReportTemplate after = template_;
    if (after.background.image != image) {
        after.background.x = 0;
        after.background.y = 0;
    }
    after.background.image = image;
    after.background.dpi = report::roundMm(dpi);
    apply(after, QStringLiteral("底图"));
}

// A resolution recorded in the file overrides dpi when it is 50 or more; for example, 11811 dots
// per metre × 0.0254 gives 300 dpi. Each failure is reported to the user, and the function returns
// false.
bool DesignerWindow::takeBackground(const QString& file, double dpi) {
    QImage image;
    try {
        image = report::readPicture(file);
    } catch (const report::PictureError& e) {
        platform::inform(this, QString::fromUtf8(e.what()));
        return false;
    }
    // The file's own resolution when it has one, else what the user says.
    if (image.dotsPerMeterX() * 0.0254 >= 50)
        dpi = image.dotsPerMeterX() * 0.0254;
    try {
        // Any std::exception from keeping the copy or applying the edit is shown and the function
        // returns false, so a failed copy never reaches the template.
        setBackground(keepBackground(file, programFolder()), dpi);
    } catch (const std::exception& e) {
        platform::inform(this, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void DesignerWindow::chooseBackground() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("选择票据底图"), QString(),
        QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.tif *.tiff)"));
    if (path.isEmpty())
        return;
    // Files with no recorded resolution read as 0 here and so fall to the prompt below.
    double dpi = 0;
    try {
        const QImage image = report::readPicture(path);
        dpi = image.dotsPerMeterX() * 0.0254;
    } catch (const report::PictureError& e) {
        platform::inform(this, QString::fromUtf8(e.what()));
        return;
    }
    if (dpi < 50) {
        const auto typed =
            platform::prompt().input(this, QStringLiteral("底图分辨率"),
                                     QStringLiteral("扫描分辨率 (dpi)："), QStringLiteral("300"));
        if (!typed)
            return;
        const auto number = platform::parseNumber(*typed);
        // Rejects text that does not parse, as well as any value outside 50 to 4800 dpi.
        if (!number || *number < 50 || *number > 4800) {
            platform::inform(this, QStringLiteral("分辨率应是 50 到 4800 之间的数。"));
            return;
        }
        dpi = static_cast<double>(*number);
    }
    takeBackground(path, dpi);
}

// Needs a background already set; both failures show a message, and neither the template nor the
// undo stack changes.
bool DesignerWindow::alignBackground(QPointF shown1, QPointF shown2, QPointF page1, QPointF page2) {
    if (template_.background.image.isEmpty()) {
        platform::inform(this, QStringLiteral("模板还没有底图，请先用“底图”选择扫描的票据。"));
        return false;
    }
    const auto aligned = alignedBackground(template_.background, shown1, shown2, page1, page2);
    if (!aligned) {
        platform::inform(this, QStringLiteral("两个标记应相距 5 mm 以上，且缩放后的分辨率应在 "
                                              "10 到 4800 dpi 之间。"));
        return false;
    }
    ReportTemplate after = template_;
    after.background = *aligned;
    apply(after, QStringLiteral("底图对齐"));
    return true;
}

void DesignerWindow::askBackgroundMarks() {
    BackgroundAlignDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        alignBackground(dialog.shown(0), dialog.shown(1), dialog.onPage(0), dialog.onPage(1));
}

// Reads the zoom back from the view rather than using the argument. Grip sizes follow
// view_->handleMm(). If that zoom is not a listed level, findData returns -1 and the box shows no
// selection.
void DesignerWindow::setZoom(double zoom) {
    view_->setZoom(zoom);
    for (auto& [name, item] : items_)
        item->setHandleSize(view_->handleMm());
    zoomBox_->setCurrentIndex(zoomBox_->findData(view_->zoom()));
}
