/*
 * Tests the entry tab's print path. BitBtn2Click stages the invoice on screen into sw_djbdy and
 * opens a PreviewWindow under the tab, and a missing or damaged template stops it with a message.
 * Each test builds a PrintFixture, which copies the delivered template into the program folder,
 * and calls fill before clicking. Messages are read back from the scripted prompt.
 */
#include "pdf_tools.h"

#include "invoice/amount_capitals.h"
#include "invoice/entry_fixture.h"
#include "invoice/invoice_report.h"
#include "report/ui/designer_window.h"
#include "report/ui/preview_window.h"

#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// An entry tab over a fresh database whose program folder holds the delivered template.
struct PrintFixture : EntryFixture {
    // mkpath comes first because QFile::copy does not create the missing report folder.
    PrintFixture() {
        QDir(db.program.folder()).mkpath(QStringLiteral("report"));
        QFile::copy(deliveredTemplate(), invoice::templatePath(db.program.folder()));
    }
    // Runs before the base fixture's members are destroyed, so the preview and designer windows go
    // while the database and tab still exist.
    ~PrintFixture() {
        qDeleteAll(tab.findChildren<PreviewWindow*>(Qt::FindDirectChildrenOnly));
        qDeleteAll(tab.findChildren<DesignerWindow*>(Qt::FindDirectChildrenOnly));
    }
    std::vector<QVariantMap> staged() { return db.rows(QStringLiteral("select * from sw_djbdy")); }
    PreviewWindow* preview() { return tab.findChild<PreviewWindow*>(); }
};

} // namespace

// The second click, after a new number and an amount of 12.346, leaves exactly one row, so staging
// replaces the table rather than adding to it. The amount is kept to two decimals (12.35) while
// its capitals come from the typed text, and sw_djb stays empty because nothing is saved.
TEST(PrintFlow, StagesTheShownInvoiceOnceWithoutSavingItAndOpensThePreview) {
    PrintFixture f;
    f.fill();
    f.tab.BitBtn2Click();
    f.tab.Edit48->setText(QStringLiteral("00099999"));
    f.tab.Edit45->setText(QStringLiteral("12.346"));
    f.tab.BitBtn2Click();
    EXPECT_TRUE(f.prompt->texts().isEmpty()) << f.prompt->texts().join('|').toStdString();
    const auto rows = f.staged();
    ASSERT_EQ(rows.size(), 1u);
    const QVariantMap& row = rows[0];
    EXPECT_EQ(row["fphm"].toString(), QStringLiteral("00099999"));
    EXPECT_EQ(row["fphmr"].toString(), QStringLiteral("00099999"));
    EXPECT_EQ(row["jdph"].toString(), QStringLiteral("144031900111"));
    EXPECT_EQ(row["fpdm"].toString(), QStringLiteral("144031900111"));
    EXPECT_EQ(row["jqbm"].toString(), QStringLiteral("1"));
    EXPECT_EQ(row["je"].toString(), QStringLiteral("12.35"));
    EXPECT_EQ(row["jedx"].toString(), invoice::AmountToCapitals(QStringLiteral("12.346")));
    EXPECT_EQ(row["je1"].toString(), QStringLiteral("120.50"));
    EXPECT_EQ(row["pm3"].toString(), QString());
    EXPECT_EQ(row["je3"].toString(), QString()); // an empty line shows no figures
    EXPECT_EQ(f.db.rows(QStringLiteral("select * from sw_djb")).size(), 0u);
    ASSERT_NE(f.preview(), nullptr);
    const auto& page = f.preview()->prepared().pages.at(0);
    EXPECT_EQ(page.images.count(QStringLiteral("Picture1")), 1u);
}

TEST(PrintFlow, AZeroAmountLinePrintsItsNameWithoutFigures) {
    PrintFixture f;
    f.fill();
    f.tab.lines[1].amount->setText(QStringLiteral("0"));
    f.tab.lines[1].qty->setText(QStringLiteral("3"));
    f.tab.lines[1].price->setText(QStringLiteral("4.5"));
    f.tab.lines[0].qty->setText(QStringLiteral("2"));
    f.tab.lines[0].price->setText(QStringLiteral("60.25"));
    f.tab.BitBtn2Click();
    const QVariantMap row = f.staged().at(0);
    EXPECT_EQ(row["pm2"].toString(), QStringLiteral("酒水"));
    for (const char* column : {"sl2", "dj2", "je2"})
        EXPECT_EQ(row[column].toString(), QString()) << column;
    EXPECT_EQ(row["dj1"].toString(), QStringLiteral("60.25"));
    EXPECT_EQ(row["sl1"].toString(), QStringLiteral("2"));
    EXPECT_EQ(f.tab.lines[3].qty->text(), QStringLiteral("0")); // empty figures became "0"
}

TEST(PrintFlow, RefusalsAndErrorsStopWithTheirMessages) {
    {
        PrintFixture f;
        f.fill();
        f.tab.Edit4->clear();
        f.tab.BitBtn2Click();
        EXPECT_EQ(f.prompt->texts(), QStringList{QStringLiteral("税务登记号不能为空！")});
        EXPECT_EQ(f.staged().size(), 0u);
    }
    {
        // A figure that is no number: the table was emptied and stays empty; no preview.
        PrintFixture f;
        f.fill();
        f.tab.BitBtn2Click();
        // The first click staged a row; the second click, with a quantity that is no number, must
        // name the bad text in its one message.
        f.tab.lines[0].qty->setText(QStringLiteral("两"));
        f.tab.BitBtn2Click();
        ASSERT_EQ(f.prompt->texts().size(), 1);
        EXPECT_TRUE(f.prompt->texts()[0].contains(QStringLiteral("两")));
        EXPECT_EQ(f.staged().size(), 0u);
    }
}

// Staging and writing 555.bmp happen before the template is looked for: the row and the picture
// exist, yet each button only reports the missing template.
TEST(PrintFlow, MissingTemplateIsToldForBothButtonsAfterStaging) {
    PrintFixture f;
    QFile::remove(invoice::templatePath(f.db.program.folder()));
    f.fill();
    f.tab.BitBtn2Click();
    f.tab.BitBtn3Click();
    EXPECT_EQ(f.prompt->texts(), (QStringList{QStringLiteral("报表模板没有找到！"),
                                              QStringLiteral("报表模板没有找到！")}));
    EXPECT_EQ(f.staged().size(), 1u);
    EXPECT_TRUE(QFile::exists(f.db.program.file(QStringLiteral("555.bmp"))));
    EXPECT_EQ(f.preview(), nullptr);
    EXPECT_EQ(f.tab.findChild<DesignerWindow*>(), nullptr);
}

TEST(PrintFlow, ADamagedTemplateIsNamedAndNoPreviewOpens) {
    PrintFixture f;
    writeFile(invoice::templatePath(f.db.program.folder()), "{\"format\": \"piaoju-report\"");
    f.fill();
    f.tab.BitBtn2Click();
    ASSERT_EQ(f.prompt->texts().size(), 1);
    EXPECT_TRUE(f.prompt->texts()[0].contains(QStringLiteral("st.rmf 无法使用：文件已损坏")))
        << f.prompt->texts()[0].toStdString();
    EXPECT_EQ(f.preview(), nullptr);
    // Both print buttons are enabled again after the failure.
    EXPECT_TRUE(f.tab.BitBtn2->isEnabled());
    EXPECT_TRUE(f.tab.BitBtn3->isEnabled());
}
