/*
 * Exercises the designer window's editing, saving and closing, and the preview window.
 * DesignerFixture opens a shown DesignerWindow on a writable copy of the delivered template in a
 * temporary folder. Edits go through the window's undo stack and are checked on currentTemplate()
 * and, after a save, on the file. Closing with unsaved edits opens a modal question, so
 * answerUnsaved must be called before close() to answer it from inside that dialog's event loop.
 */
#include "pdf_tools.h"

#include "invoice/invoice_report.h"
#include "report/prepared_file.h"
#include "report/template_file.h"
#include "report/template_limits.h"
#include "report/ui/designer_view.h"
#include "report/ui/designer_window.h"
#include "report/ui/field_list.h"
#include "report/ui/preview_window.h"

#include "support/files.h"
#include "support/scripted_prompt.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

struct DesignerFixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("st.rmf"));
    ScriptedPrompt::Scope prompt;
    // A QPointer turns null if the window is deleted during the test, which lets the destructor
    // skip it.
    QPointer<DesignerWindow> window;
    DesignerFixture() {
        QFile::copy(deliveredTemplate(), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        window = new DesignerWindow(report::loadTemplate(path, invoice::qkdstFields()), path,
                                    invoice::qkdstFields());
        window->show();
    }
    ~DesignerFixture() {
        if (!window)
            return;
        window->undoStack()->setClean(); // no question at the end of a test
        delete window;
    }
    QRectF box(const char* name) const {
        return window->currentTemplate().find(QLatin1String(name))->box;
    }
};

// Answers the designer's Save / Discard / Cancel question once it shows.
void answerUnsaved(std::function<void(QMessageBox*)> answer) {
    // close() blocks in the question's own event loop, so the answer comes from a timer started
    // beforehand that polls every 10 ms until a visible message box is the active modal widget.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // The timer stops and schedules its own deletion before answering, so each call answers
        // one question only; deleteLater is used because this runs inside the timer's own slot.
        timer->stop();
        timer->deleteLater();
        answer(box);
    });
    timer->start();
}

} // namespace

// A burst of arrow keys is one undo step; another object, another edit or a save between
// them starts a new one.
TEST(Designer, ArrowKeysMoveBySmallStepsAndABurstUndoesAtOnce) {
    DesignerFixture f;
    QUndoStack* undo = f.window->undoStack();
    const QRectF start = f.box("Memo_fkdw");
    f.window->select({QStringLiteral("Memo_fkdw")});
    // Each plain arrow moves 0.1 mm and Shift+arrow moves 1 mm, so two Rights and a Shift+Down
    // give (0.2, 1.0), merged into the one command counted below.
    QTest::keyClick(f.window->view(), Qt::Key_Right);
    QTest::keyClick(f.window->view(), Qt::Key_Right);
    QTest::keyClick(f.window->view(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f.box("Memo_fkdw"), start.translated(0.2, 1.0));
    EXPECT_EQ(undo->count(), 1);
    undo->undo();
    EXPECT_EQ(f.box("Memo_fkdw"), start);
    undo->redo();
    EXPECT_EQ(f.box("Memo_fkdw"), start.translated(0.2, 1.0));

    f.window->select({QStringLiteral("Memo_skfbh")});
    // Selecting another object starts a new step, and the save between the two Left presses starts
    // another, while the align and same-size calls on a single object add none, giving 3.
    QTest::keyClick(f.window->view(), Qt::Key_Left);
    f.window->findChild<QAction*>(QStringLiteral("actSave"))->trigger();
    QTest::keyClick(f.window->view(), Qt::Key_Left);
    f.window->alignSelection(DesignerWindow::Edge::Left); // one object: nothing to align
    f.window->sameSize(true, true);
    EXPECT_EQ(undo->count(), 3);
    undo->undo();
    undo->undo();
    EXPECT_EQ(f.box("Memo_fkdw"), start.translated(0.2, 1.0));
    undo->undo();
    EXPECT_EQ(f.box("Memo_fkdw"), start);
}

TEST(Designer, PropertiesAlignAddDeleteAndPasteEditTheTemplate) {
    DesignerFixture f;
    f.window->select({QStringLiteral("Memo_fkdw")});
    f.window->findChild<QDoubleSpinBox*>(QStringLiteral("propWidth"))->setValue(80.3);
    EXPECT_EQ(f.box("Memo_fkdw").width(), 80.3);
    f.window->select({QStringLiteral("Memo_fkdw"), QStringLiteral("Memo_skfbh")});
    f.window->alignSelection(DesignerWindow::Edge::Left);
    EXPECT_EQ(f.box("Memo_skfbh").left(), f.box("Memo_fkdw").left());
    const size_t count = f.window->currentTemplate().objects.size();
    f.window->copySelection();
    // Paste adds copies of both selected objects and selects the copies, so deleting the selection
    // removes just them.
    f.window->paste();
    EXPECT_EQ(f.window->selectedNames().size(), 2);
    EXPECT_EQ(f.window->currentTemplate().objects.size(), count + 2);
    f.window->deleteSelection();
    EXPECT_EQ(f.window->currentTemplate().objects.size(), count);
    // A field of the data set, added from the list, named after its column.
    auto* fields = f.window->findChild<FieldList*>(QStringLiteral("fieldList"));
    f.window->setFieldMeanings(invoice::qkdstMeanings());
    // Once meanings are set, each item shows the column, a full-width space, then its meaning.
    EXPECT_EQ(fields->itemOf(QStringLiteral("fkdw"))->text(), QStringLiteral("fkdw　付款方名称"));
    EXPECT_EQ(fields->itemOf(QStringLiteral("sl1"))->text(), QStringLiteral("sl1　数量1"));
    fields->setFocus();
    fields->setCurrentItem(fields->itemOf(QStringLiteral("hylb")));
    QTest::keyClick(fields, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.window->currentTemplate().objects.back().text, QStringLiteral("[hylb]"));
    // The delivered template has a Memo_hylb already.
    EXPECT_EQ(f.window->currentTemplate().objects.back().name, QStringLiteral("Memo_hylb_1"));
    // Memo_je1 is taken too, so the field added at a given position gets the _1 suffix; once
    // Memo_je1 is deleted the plain name is free again.
    f.window->addField(QStringLiteral("je1"), QPointF(20, 30));
    EXPECT_EQ(f.window->currentTemplate().objects.back().name, QStringLiteral("Memo_je1_1"));
    f.window->select({QStringLiteral("Memo_je1")});
    f.window->deleteSelection();
    f.window->addField(QStringLiteral("je1"));
    EXPECT_EQ(f.window->currentTemplate().objects.back().name, QStringLiteral("Memo_je1"));
    // A field the data set lacks is refused.
    auto* text = f.window->findChild<QLineEdit*>(QStringLiteral("propText"));
    text->setText(QStringLiteral("[nosuch]"));
    // setText alone does not emit editingFinished, so it is emitted by hand to make the panel
    // apply the text.
    emit text->editingFinished();
    // The refused text is put back both in the template and in the editor, and one message names
    // the missing field.
    EXPECT_EQ(f.window->currentTemplate().objects.back().text, QStringLiteral("[je1]"));
    EXPECT_EQ(text->text(), QStringLiteral("[je1]"));
    EXPECT_EQ(f.prompt->texts(), QStringList{QStringLiteral("数据集中没有字段 [nosuch]。")});
}

TEST(Designer, SavedTemplateLoadsAgainEqualAndClosingUnsavedAsks) {
    DesignerFixture f;
    f.window->select({QStringLiteral("Picture1")});
    f.window->moveSelection({-1.3, 2.2});
    f.window->setBackground(QStringLiteral("/scans/form.png"), 300);
    f.window->findChild<QAction*>(QStringLiteral("actSave"))->trigger();
    EXPECT_FALSE(f.window->isModified());
    EXPECT_EQ(report::loadTemplate(f.path, invoice::qkdstFields()), f.window->currentTemplate());
    f.window->moveSelection({0.1, 0});
    const QByteArray saved = readFile(f.path);
    // Esc is Cancel: the window stays open with the edit, nothing is written.
    answerUnsaved([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    // close() returns false when the question is cancelled, and the edit stays.
    EXPECT_FALSE(f.window->close());
    EXPECT_TRUE(f.window->isModified());
    EXPECT_EQ(readFile(f.path), saved);
    const QRectF moved = f.window->currentTemplate().find(QStringLiteral("Picture1"))->box;
    // Alt+S presses the Save button through its shortcut, so closing succeeds and the file holds
    // the moved box.
    answerUnsaved([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_S, Qt::AltModifier); });
    EXPECT_TRUE(f.window->close());
    EXPECT_EQ(report::loadTemplate(f.path).find(QStringLiteral("Picture1"))->box, moved);
}

TEST(Designer, ClosingWithoutSavingKeepsTheFile) {
    DesignerFixture f;
    const QByteArray saved = readFile(f.path);
    f.window->select({QStringLiteral("Picture1")});
    f.window->moveSelection({1, 0});
    QString question;
    answerUnsaved([&](QMessageBox* box) {
        question = box->text();
        // The Discard button is found by its object name and clicked; closing then succeeds with
        // the file unchanged.
        box->findChild<QPushButton*>(QStringLiteral("discard"))->click();
    });
    EXPECT_TRUE(f.window->close());
    EXPECT_EQ(question, QStringLiteral("模板已修改，是否保存？"));
    EXPECT_EQ(readFile(f.path), saved);
}

// An edit that would take the template past a limit is refused with the limit's own words and
// leaves the template as it was; a template that came in past a limit is not saved.
TEST(Designer, EditsAndSavesStayWithinTheTemplatesLimits) {
    DesignerFixture f;
    const QByteArray saved = readFile(f.path);
    f.window->select({QStringLiteral("Picture1")});
    auto* picture = f.window->findChild<QLineEdit*>(QStringLiteral("propPicture"));
    // A picture path leading out of the program folder is refused: the object keeps an empty
    // picture, the editor is cleared and one message names the object and the path.
    picture->setText(QStringLiteral("../../etc/passwd"));
    emit picture->editingFinished();
    EXPECT_EQ(f.window->currentTemplate().find(QStringLiteral("Picture1"))->picture, QString());
    EXPECT_EQ(picture->text(), QString());
    ASSERT_EQ(f.prompt->texts().size(), 1);
    EXPECT_TRUE(f.prompt->texts()[0].startsWith(QStringLiteral(
        "无法修改模板：对象 \"Picture1\"的图片 \"../../etc/passwd\" 不在程序文件夹内")))
        << f.prompt->texts()[0].toStdString();

    report::ReportTemplate full = f.window->currentTemplate();
    // Lines with fresh names fill the template to exactly kMaxObjects, applied as one edit, so
    // adding a single text object would make 501 and is refused, leaving the count at 500.
    while (full.objects.size() < size_t(report::kMaxObjects)) {
        report::ReportObject line;
        line.name = full.freeName(QStringLiteral("Line"));
        line.kind = report::ObjectKind::Line;
        line.box = QRectF(1, 1, 5, 0);
        full.objects.push_back(line);
    }
    f.window->apply(full, QStringLiteral("test"));
    f.window->addObject(report::ObjectKind::Text, QStringLiteral("文字"));
    EXPECT_EQ(f.window->currentTemplate().objects.size(), size_t(report::kMaxObjects));
    EXPECT_EQ(f.prompt->texts().last(),
              QStringLiteral("无法修改模板：对象太多：一个模板最多 500 个对象，这里有 501 个。"));

    // Past the limit from the start: saving is refused until it is within them again.
    report::ReportTemplate over = full;
    // A duplicated last line, renamed to a free name, brings this template one past the limit; a
    // window built on it directly starts over the limit.
    over.objects.push_back(over.objects.back());
    over.objects.back().name = over.freeName(QStringLiteral("Line"));
    auto* window = new DesignerWindow(over, f.path, invoice::qkdstFields());
    // Saving is refused and the file keeps its earlier bytes until one object is deleted, after
    // which the save writes 500 objects.
    EXPECT_FALSE(window->save());
    EXPECT_EQ(f.prompt->texts().last(),
              QStringLiteral("模板不能保存：对象太多：一个模板最多 500 个对象，这里有 501 个。"));
    EXPECT_EQ(readFile(f.path), saved);
    window->select({over.objects.back().name});
    window->deleteSelection();
    EXPECT_TRUE(window->save());
    EXPECT_EQ(report::loadTemplate(f.path).objects.size(), size_t(report::kMaxObjects));
    window->undoStack()->setClean();
    delete window;
}

TEST(Preview, ZoomPagesFindSaveAndEscape) {
    ScriptedPrompt::Scope prompt;
    report::ReportTemplate t = report::loadTemplate(deliveredTemplate());
    // Two data rows give two pages, so Next stops at page 1 and the search finds the first row's
    // text back on page 0.
    std::vector<report::DataRow> rows(2);
    rows[0][QStringLiteral("fkdw")] = QStringLiteral("甲公司");
    rows[1][QStringLiteral("fkdw")] = QStringLiteral("乙公司");
    auto* preview = new PreviewWindow(report::prepareReport(t, rows, QString()));
    QPointer<PreviewWindow> alive(preview);
    preview->show();
    preview->setZoom(1.0);
    // From 1.0, one zoom-in step gives 1.25, and fitting the page here gives less than that.
    preview->actZoomIn->trigger();
    EXPECT_DOUBLE_EQ(preview->zoom(), 1.25);
    preview->fitPage();
    EXPECT_LT(preview->zoom(), 1.25);
    preview->actNext->trigger();
    EXPECT_EQ(preview->currentPage(), 1);
    EXPECT_FALSE(preview->actNext->isEnabled());
    EXPECT_TRUE(preview->findNext(QStringLiteral("甲")));
    EXPECT_EQ(preview->currentPage(), 0);
    EXPECT_FALSE(preview->findNext(QStringLiteral("丙")));
    EXPECT_EQ(prompt->texts(), QStringList{QStringLiteral("没有找到“丙”。")});

    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("a") + report::kPreparedSuffix);
    preview->savePrepared(saved);
    const report::PreparedReport back = report::loadPreparedReport(saved);
    ASSERT_EQ(back.pages.size(), 2u);
    EXPECT_EQ(back.pages[1].objects, preview->prepared().pages[1].objects);

    preview->activateWindow();
    // The key goes to the window only once it is active, so the test waits for that before
    // pressing Escape.
    ASSERT_TRUE(QTest::qWaitForWindowActive(preview));
    QTest::keyClick(preview, Qt::Key_Escape);
    // Posted deferred deletions are run here, so a preview deleted later after Escape is gone by
    // the check and the QPointer reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}
