/*
 * Drives the template designer by keyboard and direct calls, on a copy of the delivered template
 * in a temporary program folder. The fixture copies the template, gives its picture object a small
 * image to load, and opens an active window so that focus and key events behave as they do for a
 * user. The tests check that property-panel commits keep the focus in the panel. They check that
 * Tab on the page and the object list select the same objects, and that edits and undos keep the
 * existing scene items instead of recreating them.
 */
#include "pdf_tools.h"

#include "invoice/invoice_report.h"
#include "report/template_file.h"
#include "report/ui/designer_item.h"
#include "report/ui/designer_view.h"
#include "report/ui/designer_window.h"

#include "support/scripted_prompt.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

// The delivered template in a program folder of its own (report/st.rmf), with its QR picture.
struct KeyboardDesigner {
    // Declared before path, whose initialiser calls dir.filePath, so member order matters here.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("report/st.rmf"));
    ScriptedPrompt::Scope prompt;
    DesignerWindow* window;
    KeyboardDesigner() {
        QDir(dir.path()).mkdir(QStringLiteral("report"));
        QFile::copy(deliveredTemplate(), path);
        // The copy is made readable and writable by its owner, whatever permissions the delivered
        // file has.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // A 40×40 black image, saved in the folder root, counts as one picture read when the
        // designer opens.
        QImage logo(40, 40, QImage::Format_RGB32);
        logo.fill(Qt::black);
        logo.save(dir.filePath(QStringLiteral("logo.png")));
        report::ReportTemplate t = report::loadTemplate(path, invoice::qkdstFields());
        t.find(QStringLiteral("Picture1"))->picture = QStringLiteral("logo.png");
        window = new DesignerWindow(t, path, invoice::qkdstFields());
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    ~KeyboardDesigner() {
        // Marks the undo stack clean before deletion, so the edits the tests made are not left as
        // unsaved changes when the window goes.
        window->undoStack()->setClean();
        delete window;
    }
    template <class W> W* child(const char* name) const {
        return window->findChild<W*>(QLatin1String(name));
    }
    // Maps each object name to its scene item; items that are not DesignerItem are skipped. Tests
    // compare these pointers, so equal maps mean no item was recreated.
    std::map<QString, DesignerItem*> items() const {
        std::map<QString, DesignerItem*> all;
        for (QGraphicsItem* item : window->view()->scene()->items()) {
            if (auto* d = dynamic_cast<DesignerItem*>(item))
                all[d->name()] = d;
        }
        return all;
    }
};

} // namespace

// A value committed with Tab or Enter is applied and the focus stays in the panel, on the
// next field or on the same one.
TEST(DesignerKeyboard, CommittingAValueKeepsTheFocusInThePanel) {
    KeyboardDesigner f;
    f.window->select({QStringLiteral("Memo_fkdw")});
    auto* width = f.child<QDoubleSpinBox>("propWidth");
    width->setFocus();
    width->selectAll();
    // The text typed replaces the selected value; the Tab that follows commits it.
    QTest::keyClicks(width, QStringLiteral("77.5"));
    QTest::keyClick(width, Qt::Key_Tab);
    EXPECT_EQ(f.window->currentTemplate().find(QStringLiteral("Memo_fkdw"))->box.width(), 77.5);
    EXPECT_EQ(QApplication::focusWidget(), f.child<QDoubleSpinBox>("propHeight"));

    auto* text = f.child<QLineEdit>("propText");
    text->setFocus();
    text->selectAll();
    text->insert(QStringLiteral("付款方：[fkdw]")); // typed through the input method

    // Return commits the text without moving the focus.
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(f.window->currentTemplate().find(QStringLiteral("Memo_fkdw"))->text,
              QStringLiteral("付款方：[fkdw]"));
    EXPECT_EQ(QApplication::focusWidget(), text);
    // A renamed object stays selected, its panel with it.
    auto* name = f.child<QLineEdit>("propName");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Memo_payer"));
    QTest::keyClick(name, Qt::Key_Tab);
    // The selection follows the object under its new name.
    EXPECT_EQ(f.window->selectedNames(), QStringList{QStringLiteral("Memo_payer")});
    EXPECT_EQ(QApplication::focusWidget(), f.child<QDoubleSpinBox>("propX"));
    EXPECT_TRUE(f.child<QDoubleSpinBox>("propX")->isEnabled());
}

// Tab and Shift+Tab on the page step through the objects in the template's order, round
// the end; Ctrl+Tab leaves the page. The object list and the page select together.
TEST(DesignerKeyboard, TabStepsThroughTheObjectsAndTheListSelectsThem) {
    KeyboardDesigner f;
    const auto& objects = f.window->currentTemplate().objects;
    DesignerView* page = f.window->view();
    page->setFocus();
    // With nothing selected, the first Tab selects objects[0] and the second selects objects[1].
    // Two Backtabs then go to objects[0] and wrap round to the last object.
    f.window->select({});
    QTest::keyClick(page, Qt::Key_Tab);
    EXPECT_EQ(f.window->selectedNames(), QStringList{objects[0].name});
    QTest::keyClick(page, Qt::Key_Tab);
    EXPECT_EQ(f.window->selectedNames(), QStringList{objects[1].name});
    QTest::keyClick(page, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(page, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(f.window->selectedNames(), QStringList{objects.back().name});
    EXPECT_EQ(QApplication::focusWidget(), page);
    EXPECT_EQ(f.child<QLineEdit>("propName")->text(), objects.back().name);

    auto* list = f.child<QListWidget>("objectList");
    ASSERT_EQ(list->count(), int(objects.size()));
    EXPECT_EQ(list->selectedItems().size(), 1);
    // Each list row carries its object's name under Qt::UserRole.
    EXPECT_EQ(list->selectedItems()[0]->data(Qt::UserRole).toString(), objects.back().name);
    list->setFocus();
    list->setCurrentRow(2);
    EXPECT_EQ(f.window->selectedNames(), QStringList{objects[2].name});
    // Shift+Down from row 2 extends the selection to objects[3].
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f.window->selectedNames(), (QStringList{objects[2].name, objects[3].name}));

    page->setFocus();
    QTest::keyClick(page, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_NE(QApplication::focusWidget(), page);
    f.window->select({objects[0].name});
    // Ctrl+4 moves the focus to the name field of the panel.
    QTest::keySequence(f.window, QKeySequence(Qt::CTRL | Qt::Key_4));
    EXPECT_EQ(QApplication::focusWidget(), f.child<QLineEdit>("propName"));
}

// An edit and its undo redraw only the objects that changed; pictures are read once.
TEST(DesignerKeyboard, AnUndoUpdatesOnlyTheChangedObjects) {
    KeyboardDesigner f;
    const auto before = f.items();
    const int read = f.window->picturesRead();
    EXPECT_EQ(read, 1); // the one picture of the template
    f.window->select({QStringLiteral("Memo_fkdw")});
    // The move is undone and then redone, so Memo_fkdw ends up 2 to the right. The move of
    // Picture1 below is only undone, so it ends where it began.
    f.window->moveSelection({2, 0});
    f.window->undoStack()->undo();
    f.window->undoStack()->redo();
    f.window->select({QStringLiteral("Picture1")});
    f.window->moveSelection({0, 3});
    f.window->undoStack()->undo();
    const auto after = f.items();
    // The same item pointers: undo and redo updated the existing items in place.
    EXPECT_EQ(after, before);
    EXPECT_EQ(f.window->picturesRead(), read);
    EXPECT_EQ(after.at(QStringLiteral("Memo_fkdw"))->box(),
              f.window->currentTemplate().find(QStringLiteral("Memo_fkdw"))->box);
    EXPECT_EQ(after.at(QStringLiteral("Picture1"))->box(),
              f.window->currentTemplate().find(QStringLiteral("Picture1"))->box);
    // Deleting and undoing brings the object back in its place in the drawing order.
    f.window->deleteSelection();
    EXPECT_EQ(f.items().count(QStringLiteral("Picture1")), 0u);
    f.window->undoStack()->undo();
    const auto back = f.items();
    ASSERT_EQ(back.size(), before.size());
    // Restored in its place, Picture1 is drawn above Memo_fkdw again.
    EXPECT_GT(back.at(QStringLiteral("Picture1"))->zValue(),
              back.at(QStringLiteral("Memo_fkdw"))->zValue());
    // Undoing the deletion does not read the picture file again.
    EXPECT_EQ(f.window->picturesRead(), read);
}
