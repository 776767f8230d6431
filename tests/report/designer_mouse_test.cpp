#include "invoice/invoice_report.h"
#include "report/ui/designer_handles.h"
#include "report/ui/designer_view.h"
#include "report/ui/designer_window.h"
#include "report/ui/field_list.h"

#include "support/scripted_prompt.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A page with one box and one line, shown at 300 % so that a pixel is under 0.1 mm.
struct SmallDesigner {
    QTemporaryDir dir;
    ScriptedPrompt::Scope prompt;
    DesignerWindow* window;
    SmallDesigner() {
        report::ReportTemplate t;
        report::ReportObject shape;
        shape.name = QStringLiteral("Shape1");
        shape.kind = report::ObjectKind::Rectangle;
        shape.box = QRectF(20, 30, 40, 20);
        report::ReportObject line;
        line.name = QStringLiteral("Line1");
        line.kind = report::ObjectKind::Line;
        line.box = QRectF(30, 70, 20, 0);
        t.objects = {shape, line};
        window =
            new DesignerWindow(t, dir.filePath(QStringLiteral("st.rmf")), invoice::qkdstFields());
        window->show();
        window->setZoom(3.0);
        window->view()->centerOn(QPointF(45, 50));
    }
    ~SmallDesigner() {
        window->undoStack()->setClean();
        delete window;
    }
    QWidget* viewport() const { return window->view()->viewport(); }
    QPoint pixelOf(QPointF mm) const { return window->view()->mapFromScene(mm); }
    QPoint pixelsFor(QPointF byMm) const {
        const double scale = window->view()->transform().m11();
        return {qRound(byMm.x() * scale), qRound(byMm.y() * scale)};
    }
    const report::ReportObject* object(const QString& name) const {
        return window->currentTemplate().find(name);
    }
    void setGrid(bool on) {
        auto* snap = window->findChild<QAction*>(QStringLiteral("actSnap"));
        if (snap->isChecked() != on)
            snap->trigger();
    }
    void hover(QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
    }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport(), to);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, to);
        QCoreApplication::processEvents(); // the edit is applied once the item has let go
    }
    // A drag carrying `mime` entered and dropped at `at`; whether the page took it.
    bool dropAt(QPoint at, QMimeData* mime) {
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &enter);
        if (!enter.isAccepted())
            return false;
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(QPointF(at), actions, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &drop);
        QCoreApplication::processEvents();
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction); // the field stays in the list
        return drop.isAccepted();
    }
};

struct ResizeCase {
    const char* object;
    Handle handle;
    QPointF byMm;
    bool grid;
    QRectF expected;
    Qt::CursorShape cursor;
};

} // namespace

TEST(DesignerMouse, EachGripMovesOnlyItsEdgesSnapsAndUndoesInOneStep) {
    const ResizeCase cases[] = {
        {"Shape1", Handle::TopLeft, {-3, -2}, true, {17, 28, 43, 22}, Qt::SizeFDiagCursor},
        {"Shape1", Handle::Top, {5, -4}, true, {20, 26, 40, 24}, Qt::SizeVerCursor},
        {"Shape1", Handle::TopRight, {3, 2}, true, {20, 32, 43, 18}, Qt::SizeBDiagCursor},
        {"Shape1", Handle::Right, {5, 7}, true, {20, 30, 45, 20}, Qt::SizeHorCursor},
        {"Shape1", Handle::BottomRight, {-10, -5}, true, {20, 30, 30, 15}, Qt::SizeFDiagCursor},
        {"Shape1", Handle::Bottom, {0, 3.4}, true, {20, 30, 40, 23}, Qt::SizeVerCursor},
        {"Shape1", Handle::BottomLeft, {2, 1}, true, {22, 30, 38, 21}, Qt::SizeBDiagCursor},
        // Past the opposite edge: the box keeps its smallest width.
        {"Shape1", Handle::Left, {50, 0}, true, {59, 30, 1, 20}, Qt::SizeHorCursor},
        // Without the grid, to the nearest 0.1 mm.
        {"Shape1", Handle::Right, {2.3, 0}, false, {20, 30, 42.3, 20}, Qt::SizeHorCursor},
        {"Shape1", Handle::Top, {0, 30}, false, {20, 49, 40, 1}, Qt::SizeVerCursor},
        // A line's grips are its ends, which go anywhere, even past each other.
        {"Line1", Handle::BottomRight, {5, -3}, true, {30, 70, 25, -3}, Qt::CrossCursor},
        {"Line1", Handle::TopLeft, {25, 0}, true, {55, 70, -5, 0}, Qt::CrossCursor},
    };
    SmallDesigner f;
    for (const ResizeCase& c : cases) {
        const QString name = QLatin1String(c.object);
        SCOPED_TRACE(testing::Message() << c.object << " grip " << int(c.handle) << " by "
                                        << c.byMm.x() << "," << c.byMm.y());
        f.setGrid(c.grid);
        f.window->select({name});
        const QRectF start = f.object(name)->box;
        const QPoint grip = f.pixelOf(handlePoint(start, c.handle));
        f.hover(grip);
        EXPECT_EQ(f.viewport()->cursor().shape(), c.cursor);
        const int steps = f.window->undoStack()->index();
        f.drag(grip, grip + f.pixelsFor(c.byMm));
        EXPECT_EQ(f.object(name)->box, c.expected);
        EXPECT_EQ(f.window->undoStack()->index(), steps + 1);
        EXPECT_EQ(f.window->undoStack()->undoText(), QStringLiteral("大小"));
        f.window->undoStack()->undo();
        EXPECT_EQ(f.object(name)->box, start);
    }
}

TEST(DesignerMouse, GripsBelongToTheSelectedObjectOnly) {
    SmallDesigner f;
    f.window->select({});
    const QRectF start = f.object(QStringLiteral("Shape1"))->box;
    // Dragging where the corner grip would be moves the box instead of resizing it.
    const QPoint corner = f.pixelOf(start.bottomRight() - QPointF(0.2, 0.2));
    f.drag(corner, corner + f.pixelsFor({5, 5}));
    EXPECT_EQ(f.object(QStringLiteral("Shape1"))->box, start.translated(5, 5));
    EXPECT_EQ(f.window->undoStack()->undoText(), QStringLiteral("移动"));
}

TEST(DesignerMouse, AFieldDroppedOnThePageIsPlacedThereOnTheGrid) {
    SmallDesigner f;
    auto* fields = f.window->findChild<FieldList*>(QStringLiteral("fieldList"));
    f.window->setFieldMeanings(invoice::qkdstMeanings());
    QListWidgetItem* hylb = fields->itemOf(QStringLiteral("hylb"));
    ASSERT_TRUE(hylb);
    // What the list puts on a drag of one of its columns: the column alone, not its meaning.
    std::unique_ptr<QMimeData> dragged(fields->model()->mimeData({fields->indexFromItem(hylb)}));
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->data(QLatin1String(kFieldMimeType)), "hylb");
    EXPECT_EQ(dragged->text(), QStringLiteral("[hylb]"));

    const size_t count = f.window->currentTemplate().objects.size();
    const int steps = f.window->undoStack()->index();
    ASSERT_TRUE(f.dropAt(f.pixelOf({70.3, 40.6}), dragged.get()));
    ASSERT_EQ(f.window->currentTemplate().objects.size(), count + 1);
    const report::ReportObject added = f.window->currentTemplate().objects.back();
    EXPECT_EQ(added.kind, report::ObjectKind::Text);
    EXPECT_EQ(added.text, QStringLiteral("[hylb]"));
    EXPECT_EQ(added.box.topLeft(), QPointF(70, 41));
    EXPECT_EQ(f.window->selectedNames(), QStringList{added.name});
    EXPECT_EQ(f.window->undoStack()->index(), steps + 1);
    EXPECT_EQ(fields->count(), invoice::qkdstFields().size());

    // Plain text naming a column is a field too; without the grid it lands to 0.1 mm.
    f.setGrid(false);
    QMimeData text;
    text.setText(QStringLiteral("[fkdw]"));
    ASSERT_TRUE(f.dropAt(f.pixelOf({70.3, 40.6}), &text));
    EXPECT_EQ(f.window->currentTemplate().objects.back().text, QStringLiteral("[fkdw]"));
    EXPECT_EQ(f.window->currentTemplate().objects.back().box.topLeft(), QPointF(70.3, 40.6));

    f.window->undoStack()->undo();
    f.window->undoStack()->undo();
    EXPECT_EQ(f.window->currentTemplate().objects.size(), count);

    // Names the data set lacks, and other payloads, are refused.
    for (const QString& refused :
         {QStringLiteral("nosuch"), QStringLiteral("[hylb] x"), QString()}) {
        QMimeData other;
        other.setText(refused);
        EXPECT_FALSE(f.dropAt(f.pixelOf({70, 40}), &other)) << refused.toStdString();
    }
    QMimeData forged;
    forged.setData(QLatin1String(kFieldMimeType), "sw_djb; drop");
    EXPECT_FALSE(f.dropAt(f.pixelOf({70, 40}), &forged));
    EXPECT_EQ(f.window->currentTemplate().objects.size(), count);
}

// Dragging one object leaves the others where they are, off the grid too: showing an object
// does not put it on the grid, only a drag does.
TEST(DesignerMouse, ADragMovesOnlyTheDraggedObjectWhereverTheOthersLie) {
    SmallDesigner f;
    report::ReportTemplate t = f.window->currentTemplate();
    t.find(QStringLiteral("Line1"))->box = QRectF(30.3, 70.4, 20.2, 0);
    f.window->apply(t, QStringLiteral("test"));
    f.window->undoStack()->undo();
    f.window->undoStack()->redo(); // the line's item shown anew, off the grid
    f.window->select({});
    const QRectF start = f.object(QStringLiteral("Shape1"))->box;
    const QPoint inside = f.pixelOf(start.center());
    f.drag(inside, inside + f.pixelsFor({3, 4}));
    EXPECT_EQ(f.object(QStringLiteral("Shape1"))->box, start.translated(3, 4));
    EXPECT_EQ(f.object(QStringLiteral("Line1"))->box, QRectF(30.3, 70.4, 20.2, 0));
}
