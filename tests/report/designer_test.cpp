#include "pdf_tools.h"

#include "report/invoice_report.h"
#include "report/prepared_file.h"
#include "report/template_file.h"
#include "report/template_limits.h"
#include "report/ui/designer_view.h"
#include "report/ui/designer_window.h"
#include "report/ui/preview_window.h"

#include "support/files.h"
#include "support/scripted_prompt.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

struct DesignerFixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("st.rmf"));
    ScriptedPrompt::Scope prompt;
    DesignerWindow* window;
    DesignerFixture() {
        QFile::copy(deliveredTemplate(), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        window = new DesignerWindow(report::loadTemplate(path, report::qkdstFields()), path,
                                    report::qkdstFields());
        window->show();
    }
    ~DesignerFixture() {
        window->undoStack->setClean(); // no question at the end of a test
        delete window;
    }
    QRectF box(const char* name) const {
        return window->currentTemplate().find(QLatin1String(name))->box;
    }
};

} // namespace

TEST(Designer, ArrowKeysMoveBySmallStepsAndEveryEditUndoes) {
    DesignerFixture f;
    const QRectF start = f.box("Memo_fkdw");
    f.window->select({QStringLiteral("Memo_fkdw")});
    QTest::keyClick(f.window->view, Qt::Key_Right);
    QTest::keyClick(f.window->view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f.box("Memo_fkdw"), start.translated(0.1, 1.0));
    f.window->undoStack->undo();
    f.window->undoStack->undo();
    EXPECT_EQ(f.box("Memo_fkdw"), start);
    f.window->undoStack->redo();
    EXPECT_EQ(f.box("Memo_fkdw"), start.translated(0.1, 0));
}

TEST(Designer, PropertiesAlignAddDeleteAndPasteEditTheTemplate) {
    DesignerFixture f;
    f.window->select({QStringLiteral("Memo_fkdw")});
    f.window->propWidth->setValue(80.3);
    EXPECT_EQ(f.box("Memo_fkdw").width(), 80.3);
    f.window->select({QStringLiteral("Memo_fkdw"), QStringLiteral("Memo_skfbh")});
    f.window->alignSelection(DesignerWindow::Edge::Left);
    EXPECT_EQ(f.box("Memo_skfbh").left(), f.box("Memo_fkdw").left());
    const size_t count = f.window->currentTemplate().objects.size();
    f.window->copySelection();
    f.window->paste();
    EXPECT_EQ(f.window->selectedNames().size(), 2);
    EXPECT_EQ(f.window->currentTemplate().objects.size(), count + 2);
    f.window->deleteSelection();
    EXPECT_EQ(f.window->currentTemplate().objects.size(), count);
    // A field of the data set, added from the list.
    const auto items = f.window->fieldList->findItems(QStringLiteral("hylb"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    emit f.window->fieldList->itemActivated(items[0]);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.window->currentTemplate().objects.back().text, QStringLiteral("[hylb]"));
    // A field the data set lacks is refused.
    f.window->propText->setText(QStringLiteral("[nosuch]"));
    emit f.window->propText->editingFinished();
    EXPECT_EQ(f.window->currentTemplate().objects.back().text, QStringLiteral("[hylb]"));
    EXPECT_EQ(f.prompt->texts(), QStringList{QStringLiteral("数据集中没有字段 [nosuch]。")});
}

TEST(Designer, SavedTemplateLoadsAgainEqualAndClosingUnsavedAsks) {
    DesignerFixture f;
    f.window->select({QStringLiteral("Picture1")});
    f.window->moveSelection({-1.3, 2.2});
    f.window->setBackground(QStringLiteral("/scans/form.png"), 300);
    f.window->findChild<QAction*>(QStringLiteral("actSave"))->trigger();
    EXPECT_FALSE(f.window->isModified());
    EXPECT_EQ(report::loadTemplate(f.path, report::qkdstFields()), f.window->currentTemplate());
    f.window->moveSelection({0.1, 0});
    f.prompt->answerQuestions({true});
    f.window->close();
    EXPECT_EQ(f.prompt->texts(), QStringList{QStringLiteral("模板已修改，是否保存？")});
    EXPECT_EQ(report::loadTemplate(f.path).find(QStringLiteral("Picture1"))->box,
              f.window->currentTemplate().find(QStringLiteral("Picture1"))->box);
}

// An edit that would take the template past a limit is refused with the limit's own words and
// leaves the template as it was; a template that came in past a limit is not saved.
TEST(Designer, EditsAndSavesStayWithinTheTemplatesLimits) {
    DesignerFixture f;
    const QByteArray saved = readFile(f.path);
    f.window->select({QStringLiteral("Picture1")});
    f.window->propPicture->setText(QStringLiteral("../../etc/passwd"));
    emit f.window->propPicture->editingFinished();
    EXPECT_EQ(f.window->currentTemplate().find(QStringLiteral("Picture1"))->picture, QString());
    EXPECT_EQ(f.window->propPicture->text(), QString());
    ASSERT_EQ(f.prompt->texts().size(), 1);
    EXPECT_TRUE(f.prompt->texts()[0].startsWith(QStringLiteral(
        "无法修改模板：对象 \"Picture1\"的图片 \"../../etc/passwd\" 不在程序文件夹内")))
        << f.prompt->texts()[0].toStdString();

    report::ReportTemplate full = f.window->currentTemplate();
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
    over.objects.push_back(over.objects.back());
    over.objects.back().name = over.freeName(QStringLiteral("Line"));
    auto* window = new DesignerWindow(over, f.path, report::qkdstFields());
    EXPECT_FALSE(window->save());
    EXPECT_EQ(f.prompt->texts().last(),
              QStringLiteral("模板不能保存：对象太多：一个模板最多 500 个对象，这里有 501 个。"));
    EXPECT_EQ(readFile(f.path), saved);
    window->select({over.objects.back().name});
    window->deleteSelection();
    EXPECT_TRUE(window->save());
    EXPECT_EQ(report::loadTemplate(f.path).objects.size(), size_t(report::kMaxObjects));
    window->undoStack->setClean();
    delete window;
}

TEST(Preview, ZoomPagesFindSaveAndEscape) {
    ScriptedPrompt::Scope prompt;
    report::ReportTemplate t = report::loadTemplate(deliveredTemplate());
    std::vector<report::DataRow> rows(2);
    rows[0][QStringLiteral("fkdw")] = QStringLiteral("甲公司");
    rows[1][QStringLiteral("fkdw")] = QStringLiteral("乙公司");
    auto* preview = new PreviewWindow(report::prepareReport(t, rows, QString()));
    QPointer<PreviewWindow> alive(preview);
    preview->show();
    preview->setZoom(1.0);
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
    ASSERT_TRUE(QTest::qWaitForWindowActive(preview));
    QTest::keyClick(preview, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}
