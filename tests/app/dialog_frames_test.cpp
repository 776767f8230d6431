// Every dialog of the program has one size, so that no window manager gives it a resize border
// (the strip along the bottom edge of a window that can be resized).

#include "app/formdl.h"
#include "platform/global.h"
#include "report/ui/calibration_dialog.h"
#include "report/ui/designer_background.h"
#include "report/ui/designer_page_setup.h"
#include "report/ui/print_dialog.h"

#include "support/scripted_prompt.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

TEST(DialogFrames, EveryDialogHasOneSizeThatFitsItsContents) {
    TestDatabase db;
    ScriptedPrompt::Scope prompt;
    TGlobal global;
    report::Page paper;
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(std::make_unique<TFormdl>(global, db.house));
    auto* print = new PrintDialog({QStringLiteral("办公室打印机")}, {}, {});
    dialogs.emplace_back(print);
    dialogs.push_back(std::make_unique<CalibrationDialog>(QStringLiteral("办公室打印机"), paper));
    dialogs.push_back(std::make_unique<PageSetupDialog>(paper));
    dialogs.push_back(std::make_unique<BackgroundAlignDialog>());
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
        dialog->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->minimumSize(), dialog->size());
        EXPECT_EQ(dialog->maximumSize(), dialog->size());
        dialog->hide();
    }
    // A longer text after the first showing: the print dialog grows with it, still of one size.
    print->show();
    QCoreApplication::processEvents();
    const int height = print->height();
    print->offsetLabel->setText(QString(400, QChar(0x957F)));
    QCoreApplication::processEvents();
    EXPECT_GT(print->height(), height);
    EXPECT_EQ(print->minimumSize(), print->maximumSize());
}
