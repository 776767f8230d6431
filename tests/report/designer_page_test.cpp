/*
 * Checks the designer's page settings and background scan against the template file. Paper presets
 * are matched by size, and the page setup dialog is driven by keys and setters; its page is then
 * applied, undone, saved and reloaded. ProgramWithTemplate gives each test a program folder
 * holding a writable copy of the delivered template in report/, so a DesignerWindow can save there
 * and copy scans beside it. Two-mark alignment is checked through the window and as a plain
 * function. The preview's scan toggle is checked to outlive each window through the settings file.
 */
#include "pdf_tools.h"

#include "platform/global.h"
#include "invoice/invoice_report.h"
#include "report/prepared_report.h"
#include "report/printer_offsets.h"
#include "report/template_file.h"
#include "report/ui/designer_background.h"
#include "report/ui/designer_page_setup.h"
#include "report/ui/designer_view.h"
#include "report/ui/designer_window.h"
#include "report/ui/preview_window.h"

#include "support/files.h"
#include "support/scripted_prompt.h"
#include "support/temp_program.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

// A program folder with the delivered template in report/, and a scan elsewhere.
struct ProgramWithTemplate {
    // Members are initialised in declaration order, so the temporary directory must come first for
    // folder and path to be built from it.
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("program"));
    QString path = folder + QStringLiteral("/report/st.rmf");
    ScriptedPrompt::Scope prompt;
    ProgramWithTemplate() {
        QDir().mkpath(folder + QStringLiteral("/report"));
        QFile::copy(deliveredTemplate(), path);
        // The copy is made owner read-write so that the designer's save can overwrite it, whatever
        // permissions the delivered file carries.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    // A scan `mm` wide at `dpi`, written at `where`.
    static void writeScan(const QString& where, int pixels, double dpi, QColor colour) {
        QImage scan(pixels, pixels / 2, QImage::Format_RGB32);
        scan.fill(colour);
        // Resolution is stored per metre, and an inch is 0.0254 m: 200 dpi gives qRound(7874.02) =
        // 7874 dots per metre.
        scan.setDotsPerMeterX(qRound(dpi / 0.0254));
        scan.setDotsPerMeterY(qRound(dpi / 0.0254));
        ASSERT_TRUE(scan.save(where));
    }
};

} // namespace

TEST(DesignerPage, PresetsOrientationAndMarginsAreSetAndSaved) {
    for (int i = 0; i < int(std::size(kPaperPresets)); ++i) {
        report::Page page{kPaperPresets[i].width, kPaperPresets[i].height};
        EXPECT_EQ(presetOf(page), i) << kPaperPresets[i].name;
    }
    EXPECT_EQ(presetOf(report::Page{241, 140}), std::nullopt);

    // The dialog by keyboard: a preset chosen from the list, a size typed, the orientation.
    PageSetupDialog dialog(report::Page{});
    auto* preset = dialog.findChild<QComboBox*>(QStringLiteral("pagePreset"));
    EXPECT_EQ(preset->currentText(), QStringLiteral("A4（210 × 297 mm）"));
    preset->setFocus();
    // Home then Down selects the second entry of the list, the 241 by 93.1 preset.
    QTest::keyClick(preset, Qt::Key_Home);
    QTest::keyClick(preset, Qt::Key_Down);
    EXPECT_EQ(dialog.page().width, 241);
    EXPECT_EQ(dialog.page().height, 93.1);
    auto* height = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("pageHeight"));
    // With the width still 241, a height of 139.7 matches the first preset, so the list follows
    // the typed size; a height of 120 then matches no preset.
    height->setValue(139.7);
    EXPECT_EQ(preset->currentIndex(), 0);
    height->setValue(120);
    EXPECT_EQ(preset->currentText(), QStringLiteral("自定义"));
    dialog.findChild<QComboBox*>(QStringLiteral("pageOrientation"))->setCurrentIndex(1);
    dialog.findChild<QDoubleSpinBox*>(QStringLiteral("marginLeft"))->setValue(4.2);
    const report::Page chosen = dialog.page();
    EXPECT_EQ(chosen, (report::Page{241, 120, true, 4.2, 0, 0, 0}));

    ProgramWithTemplate p;
    auto* window = new DesignerWindow(report::loadTemplate(p.path), p.path, invoice::qkdstFields());
    window->setPage(chosen);
    EXPECT_EQ(window->currentTemplate().page, chosen);
    // The scene is the page plus 20 mm each way, with width and height swapped for landscape: 120
    // + 20 by 241 + 20.
    EXPECT_EQ(window->view()->sceneRect().size(), QSizeF(120 + 20, 241 + 20)); // landscape
    window->undoStack()->undo();
    EXPECT_EQ(window->view()->sceneRect().size(), QSizeF(210 + 20, 139.7 + 20));
    window->undoStack()->redo();
    ASSERT_TRUE(window->save());
    EXPECT_EQ(report::loadTemplate(p.path).page, chosen);
    delete window;
}

// The scan is copied beside the template and named within the program folder, so a copy of
// the folder elsewhere still shows it; lined up by two marks, it moves and scales.
TEST(DesignerPage, TheScanIsKeptBesideTheTemplateAndLinedUpByTwoMarks) {
    ProgramWithTemplate p;
    const QString scan = p.dir.filePath(QStringLiteral("扫描.png"));
    ProgramWithTemplate::writeScan(scan, 800, 200, Qt::red);
    auto* window = new DesignerWindow(report::loadTemplate(p.path), p.path, invoice::qkdstFields());
    // The 300 passed in is not what is kept: the stored resolution is the one written into the
    // file.
    ASSERT_TRUE(window->takeBackground(scan, 300));
    EXPECT_EQ(window->currentTemplate().background.image, QStringLiteral("report/扫描.png"));
    EXPECT_EQ(window->currentTemplate().background.dpi, 200); // the file's own
    EXPECT_EQ(readFile(p.folder + QStringLiteral("/report/扫描.png")), readFile(scan));
    // The same scan again is the same file; another of that name does not overwrite it.
    ASSERT_TRUE(window->takeBackground(scan, 300));
    EXPECT_EQ(window->currentTemplate().background.image, QStringLiteral("report/扫描.png"));
    const QString other = p.dir.filePath(QStringLiteral("other/扫描.png"));
    QDir().mkpath(QFileInfo(other).path());
    ProgramWithTemplate::writeScan(other, 400, 100, Qt::blue);
    ASSERT_TRUE(window->takeBackground(other, 300));
    // A file of the same name but other content gets a numbered name, and the first copy keeps its
    // bytes.
    EXPECT_EQ(window->currentTemplate().background.image, QStringLiteral("report/扫描-2.png"));
    EXPECT_EQ(readFile(p.folder + QStringLiteral("/report/扫描.png")), readFile(scan));
    // Undoing the second take leaves the first scan, at 200 dpi, as the background to align.
    window->undoStack()->undo();

    // Marks shown at (10, 10) and (110, 10) belong at (12, 8) and (62, 8): half the size.
    ASSERT_TRUE(window->alignBackground({10, 10}, {110, 10}, {12, 8}, {62, 8}));
    // The shown marks are 100 mm apart and the page marks 50 mm apart, so the scale halves and the
    // resolution doubles from 200 to 400; shown x 10 then lies 5 mm from the origin, so the origin
    // moves to 12 − 5 = 7 and 8 − 5 = 3.
    const report::Background placed = window->currentTemplate().background;
    EXPECT_EQ(placed.dpi, 400);
    EXPECT_EQ(QPointF(placed.x, placed.y), QPointF(7, 3));
    // Marks 2 mm apart are refused, and the refusal is the one prompt recorded in this test.
    EXPECT_FALSE(window->alignBackground({10, 10}, {12, 10}, {12, 8}, {62, 8}));
    EXPECT_EQ(p.prompt->texts().size(), 1);
    ASSERT_TRUE(window->save());
    delete window;

    // The folder copied elsewhere: the template finds its scan in the copy.
    const QString moved = p.dir.filePath(QStringLiteral("moved"));
    // The folder is copied with the system cp command, which must be on the path; 0 is its success
    // code.
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), p.folder, moved}), 0);
    QFile::remove(scan);
    QFile::remove(p.folder + QStringLiteral("/report/扫描.png"));
    const report::ReportTemplate copied =
        report::loadTemplate(moved + QStringLiteral("/report/st.rmf"));
    EXPECT_EQ(copied.background, placed);
    // Preparing with the moved folder as base turns the stored relative name into a path inside
    // that folder.
    const report::PreparedReport prepared = report::prepareReport(copied, {{}}, moved);
    EXPECT_EQ(prepared.background.image, moved + QStringLiteral("/report/扫描.png"));
    EXPECT_FALSE(QImage(prepared.background.image).isNull());
}

TEST(DesignerPage, TwoMarksGiveTheScansScaleAndPlace) {
    const report::Background at300{QStringLiteral("report/s.png"), 300, 0, 0};
    const struct {
        QPointF shown1, shown2, page1, page2;
        std::optional<QPointF> at;
        double dpi;
    } cases[] = {
        {{10, 10}, {100, 50}, {10, 10}, {100, 50}, QPointF(0, 0), 300},       // in place already
        {{10, 10}, {100, 50}, {12.5, 9}, {102.5, 49}, QPointF(2.5, -1), 300}, // moved only
        {{0, 0}, {100, 0}, {0, 0}, {200, 0}, QPointF(0, 0), 150},             // twice the size
        {{20, 20}, {120, 20}, {20, 20}, {70, 20}, QPointF(10, 10), 600},      // half, about a mark
        {{10, 10}, {12, 12}, {10, 10}, {100, 50}, std::nullopt, 0},           // marks too close
        {{0, 0}, {100, 0}, {0, 0}, {0.5, 6}, std::nullopt, 0},                // past 4,800 dpi
    };
    // In the fourth case, shown marks 100 mm apart land 50 mm apart, so 300 dpi becomes 600, and
    // (20, 20) at half scale is 10 mm from the origin, leaving it at (10, 10). In the last case
    // the page marks are about 6.02 mm apart, which would need near 4,983 dpi.
    for (const auto& c : cases) {
        const auto aligned = alignedBackground(at300, c.shown1, c.shown2, c.page1, c.page2);
        ASSERT_EQ(aligned.has_value(), c.at.has_value());
        if (!aligned)
            continue;
        EXPECT_EQ(QPointF(aligned->x, aligned->y), *c.at);
        EXPECT_EQ(aligned->dpi, c.dpi);
        EXPECT_EQ(aligned->image, at300.image);
    }
}

// Whether the preview shows the scan is kept in the settings file for the next preview.
TEST(DesignerPage, ThePreviewRemembersShowingTheScan) {
    TempProgram program;
    ScriptedPrompt::Scope prompt;
    report::ReportTemplate t = report::loadTemplate(deliveredTemplate());
    // The template itself says not to show the scan, so a checked toggle in a later window can
    // only come from the settings.
    t.background = {QStringLiteral("report/scan.png"), 300, 0, 0, false};
    // Every window is built afresh from the same template, so only the settings file carries the
    // choice from one to the next.
    const auto open = [&] {
        return new PreviewWindow(report::prepareReport(t, {{}}, program.folder()));
    };
    auto* first = open();
    auto* shown = first->findChild<QAction*>(QStringLiteral("actBackground"));
    EXPECT_FALSE(shown->isChecked());
    shown->trigger();
    delete first;
    EXPECT_EQ(platform::previewShowsBackground(report::settingsFile()), true);
    auto* second = open();
    EXPECT_TRUE(second->findChild<QAction*>(QStringLiteral("actBackground"))->isChecked());
    second->findChild<QAction*>(QStringLiteral("actBackground"))->trigger();
    delete second;
    auto* third = open();
    EXPECT_FALSE(third->findChild<QAction*>(QStringLiteral("actBackground"))->isChecked());
    delete third;
}
