/*
 * Drives the query tab through its buttons and fields against a test database that starts with
 * three saved invoices, checking the grid, the count and total labels, and the database after each
 * action. A scripted prompt stands in for every message box: tests queue its answers with
 * answerQuestions and read what was shown. The tab's file chooser, date picker and file opener are
 * replaced by lambdas, so exports land in test folders and nothing is launched. Each export test
 * runs the query button first, because export, delete and reprint act only on a result already in
 * the grid.
 */
#include "invoices.h"
#include "xls_reader.h"

#include "invoice/ui/entry_tab.h"
#include "platform/global.h"
#include "platform/ui/grid.h"
#include "query/ui/query_tab.h"

#include "../maintenance/small_disk.h"
#include "support/scripted_prompt.h"
#include "support/test_database.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Members are built in declaration order, so the database exists before the tab that holds its
// house. The prompt scope is also in place before the tab, and it lasts for the whole fixture.
struct TabFixture {
    TestDatabase db;
    ScriptedPrompt::Scope prompt;
    QueryTab tab{db.house};
    // Paths the tab asked to open after an export, recorded instead of opened; openExport reports
    // success by returning true.
    QStringList opened;

    TabFixture() {
        addInvoice(db.house, {"4401001", "2026-03-01", "广州华泰商行", "100"});
        addInvoice(db.house, {"4401002", "2026-03-02", "深圳天和有限公司", "20.5"});
        addInvoice(db.house, {"4401003", "2026-03-03", "广州华泰商行", "7"});
        tab.openExport = [this](const QString& path) {
            opened << path;
            return true;
        };
    }
    // The jdph column of the shared result model, row by row in the grid's order.
    QStringList codes() {
        QStringList out;
        const int jdph = db.house.qdjcx.record().indexOf(QStringLiteral("jdph"));
        for (int r = 0; r < db.house.qdjcx.rowCount(); ++r)
            out << db.house.qdjcx.value(r, jdph).toString();
        return out;
    }
    // Makes the given model row current through the grid's own index; column 2 only has to be a
    // cell of that row.
    void select(int row) { tab.DBGrid1->setCurrentIndex(db.house.qdjcx.index(row, 2)); }
};

// BitBtn7 runs the query with empty filters, so all three invoices are listed and the total is 100
// + 20.5 + 7 = 127.5.
TEST(QueryTab, ShowsTheResultWithItsCountAndTotalInTheGridsColumns) {
    TabFixture f;
    f.tab.BitBtn7->click();
    EXPECT_EQ(f.codes(), (QStringList{"4401001", "4401002", "4401003"}));
    EXPECT_EQ(f.tab.recordCount->text(), QStringLiteral("3"));
    EXPECT_EQ(f.tab.amountTotal->text(), QStringLiteral("127.5"));
    QStringList shown;
    const QHeaderView* header = f.tab.DBGrid1->horizontalHeader();
    // Walks the header in visual order through logicalIndex and skips hidden columns, so the list
    // is what the grid shows from left to right.
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (!f.tab.DBGrid1->isColumnHidden(c))
            shown << f.db.house.qdjcx.headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(shown.first(), QStringLiteral("收款方名称"));
    // The invoice's columns end with 税控码; the status (作废 or empty) comes after them.
    EXPECT_EQ(shown.at(shown.size() - 2), QStringLiteral("税控码"));
    EXPECT_EQ(shown.last(), QStringLiteral("状态"));
    EXPECT_EQ(shown.size(), 23);
}

// A bad date gives its message and empties the model, but the count and total labels still hold
// the previous result's 3 and 127.5.
TEST(QueryTab, ADateThatCannotBeReadEmptiesTheGridAndKeepsThePanels) {
    TabFixture f;
    f.tab.BitBtn7->click();
    f.tab.Edit12->setText(QStringLiteral("2026-13-01"));
    f.tab.BitBtn7->click();
    EXPECT_EQ(f.prompt->texts(), QStringList{QStringLiteral("“2026-13-01”不是有效的日期")});
    EXPECT_EQ(f.db.house.qdjcx.rowCount(), 0);
    EXPECT_EQ(f.tab.recordCount->text(), QStringLiteral("3"));
    EXPECT_EQ(f.tab.amountTotal->text(), QStringLiteral("127.5"));
}

TEST(QueryTab, DeletesTheSelectedInvoiceOnlyWhenTheUserAgrees) {
    TabFixture f;
    f.tab.BitBtn7->click();
    f.select(1);
    // A No is queued for the next question, so the first delete of row 1 (4401002) is refused and
    // all three rows stay.
    f.prompt->answerQuestions({false});
    f.tab.BitBtn12->click();
    EXPECT_EQ(f.codes().size(), 3);
    ASSERT_EQ(f.prompt->shown().size(), 1u);
    EXPECT_EQ(f.prompt->shown()[0].caption, QStringLiteral("询问"));
    EXPECT_EQ(f.prompt->shown()[0].text, QStringLiteral("您确定要删除此条记录吗？"));

    f.prompt->answerQuestions({true});
    f.tab.BitBtn12->click();
    EXPECT_EQ(f.codes(), (QStringList{"4401001", "4401003"}));
    // The place is kept: the row after the deleted one is the current, selected row.
    EXPECT_EQ(f.tab.DBGrid1->currentValue("jdph").toString(), QStringLiteral("4401003"));
    EXPECT_TRUE(f.tab.DBGrid1->selectionModel()->isRowSelected(1));
    EXPECT_EQ(f.db.rows(QStringLiteral("select jdph from sw_djb where jdph is not null")).size(),
              2u);
    EXPECT_EQ(f.tab.recordCount->text(), QStringLiteral("2"));
    // With 4401002 gone, the total is 100 + 7 = 107.
    EXPECT_EQ(f.tab.amountTotal->text(), QStringLiteral("107"));
    // Deleting the last row makes the new last row current.
    f.prompt->answerQuestions({true});
    // The current row is now row 1, 4401003, which is also the last row.
    f.tab.BitBtn12->click();
    EXPECT_EQ(f.codes(), QStringList{"4401001"});
    EXPECT_EQ(f.tab.DBGrid1->currentValue("jdph").toString(), QStringLiteral("4401001"));

    // An empty result deletes nothing and queries again.
    f.tab.Edit10->setText(QStringLiteral("9"));
    f.tab.BitBtn7->click();
    f.prompt->answerQuestions({true});
    f.tab.BitBtn12->click();
    EXPECT_EQ(f.db.rows(QStringLiteral("select jdph from sw_djb where jdph is not null")).size(),
              1u);
    EXPECT_EQ(f.tab.recordCount->text(), QStringLiteral("0"));
}

// The copy fills every field in order: a null fpdm leaves the code empty though jdph had one,
// the number comes from fphmr, and the total follows the copied line amounts rather than the
// stored one.
TEST(QueryTab, ReprintCopiesTheRowIntoTheEntryTab) {
    TabFixture f;
    TGlobal global;
    EntryTab entry(global, f.db.house);
    QObject::connect(&f.tab, &QueryTab::copyRequested, &entry, &EntryTab::copyInvoice);
    f.db.exec(QStringLiteral("update sw_djb set fpdm=null, fphm='111', fphmr='222', je1=30.5, "
                             "je2=12, pm2='酒水', sky='王芳', fkfs='现金', hylb='餐饮业' "
                             "where jdph='4401002'"));
    const long long iid =
        f.db.rows(QStringLiteral("select iid from sw_djb where jdph='4401002'"))[0]
            .value(QStringLiteral("iid"))
            .toLongLong();
    // Nothing has been queried yet, so reprint leaves the entry tab's id at its "0".
    f.tab.BitBtn8->click(); // no result yet: nothing happens
    EXPECT_EQ(entry.editiid->text(), QStringLiteral("0"));
    f.tab.BitBtn7->click();
    // Row 1 is 4401002, the row altered by the update above.
    f.select(1);
    f.tab.BitBtn8->click();
    EXPECT_EQ(entry.editiid->text(), QString::number(iid));
    EXPECT_EQ(entry.Edit1->text(), QString());
    EXPECT_EQ(entry.Edit48->text(), QStringLiteral("222"));
    EXPECT_EQ(entry.Edit5->text(), QStringLiteral("2026-03-02"));
    EXPECT_EQ(entry.Edit6->text(), QStringLiteral("深圳天和有限公司"));
    EXPECT_EQ(entry.ComboBox11->currentText(), QStringLiteral("王芳"));
    EXPECT_EQ(entry.lines[0].amount->text(), QStringLiteral("30.5"));
    EXPECT_EQ(entry.lines[1].name->text(), QStringLiteral("酒水"));
    // The entry total is the copied lines' 30.5 + 12 = 42.5, not the stored 20.5.
    EXPECT_EQ(entry.Edit45->text(), QStringLiteral("42.5"));
    EXPECT_EQ(entry.Edit51->text(), QStringLiteral("现金"));
    EXPECT_EQ(entry.Edit57->text(), QStringLiteral("餐饮业"));
    EXPECT_TRUE(f.prompt->texts().isEmpty());
}

TEST(QueryTab, DateButtonsShowWhileTheirFieldIsEditedAndPickIntoIt) {
    TabFixture f;
    // The tab is shown and made active so that setFocus takes effect; processEvents then delivers
    // the focus change that shows or hides a date button.
    f.tab.show();
    QApplication::setActiveWindow(&f.tab);
    // The picker is replaced by a lambda that always returns 2026-02-28, with no dialog shown.
    f.tab.pickDate = [](QWidget*) { return std::optional<QDate>(QDate(2026, 2, 28)); };
    f.tab.Edit11->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(f.tab.BitBtn10->isVisible());
    EXPECT_FALSE(f.tab.BitBtn11->isVisible());
    f.tab.BitBtn10->click();
    EXPECT_EQ(f.tab.Edit11->text(), QStringLiteral("2026-02-28"));
    EXPECT_TRUE(f.tab.Edit12->hasFocus());
    EXPECT_FALSE(f.tab.BitBtn10->isVisible());
    EXPECT_TRUE(f.tab.BitBtn11->isVisible());

    // An empty optional stands for a cancelled pick: the field stays empty.
    f.tab.pickDate = [](QWidget*) { return std::optional<QDate>(); }; // cancelled
    f.tab.BitBtn11->click();
    EXPECT_TRUE(f.tab.Edit12->text().isEmpty());
    EXPECT_FALSE(f.tab.BitBtn11->isVisible());
    f.tab.Edit13->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(f.tab.BitBtn10->isVisible());
}

// An existing file is asked about and kept on No; on Yes it is replaced by the export and
// the export is opened.
TEST(QueryTab, ExportAsksBeforeReplacingAFileAndOpensWhatItWrote) {
    TabFixture f;
    // With no result yet, export does nothing and asks nothing.
    f.tab.BitBtn9->click(); // no result: nothing at all
    EXPECT_TRUE(f.prompt->shown().empty());
    f.tab.BitBtn7->click();
    const QString chosen = f.db.program.file(QStringLiteral("月报"));
    // The chooser returns a name without an extension; the tab appends ".xls" and checks and
    // writes that path.
    const QString saved = chosen + QStringLiteral(".xls");
    f.tab.chooseExportFile = [&](QWidget*) { return std::optional<QString>(chosen); };
    {
        QFile old(saved);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    f.prompt->answerQuestions({false});
    f.tab.BitBtn9->click();
    EXPECT_EQ(f.prompt->texts(), QStringList{QStringLiteral("该文件已经存在，要覆盖吗？")});
    QFile kept(saved);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    EXPECT_TRUE(f.opened.isEmpty());

    f.prompt->answerQuestions({true});
    f.tab.BitBtn9->click();
    EXPECT_EQ(f.opened, QStringList{saved});
    // readWorkbook gives nothing when no reader is available, and the content checks are then
    // skipped.
    const auto rows = readWorkbook(saved);
    if (!rows)
        GTEST_SKIP() << "python3-xlrd is not installed";
    // Four rows: the titles and the three invoices. Each cell is read as an array whose first
    // element is its text; row 2 holds 4401002, with its 20.5 in column 20.
    ASSERT_EQ(rows->size(), 4);
    EXPECT_EQ(rows->at(0).toArray().size(), 23);
    EXPECT_EQ(rows->at(0).toArray().at(0).toArray().at(0).toString(), QStringLiteral("收款方名称"));
    EXPECT_EQ(rows->at(1).toArray().at(2).toArray().at(0).toString(), QStringLiteral("2026-03-01"));
    EXPECT_EQ(rows->at(2).toArray().at(20).toArray().at(0).toString(), QStringLiteral("20.5"));
}

// 65,535 rows fit below the titles without a question; one more asks and writes nothing on
// No. (That the writer's 65,536th row reads back is the sheet's own test.)
TEST(QueryTab, ExportOfMoreRowsThanASheetHoldsAsksFirst) {
    TabFixture f;
    // The fixture's invoices are deleted first, so the recursive insert below makes exactly 65,535
    // rows, with codes zero-padded to eight digits.
    f.db.exec(QStringLiteral("delete from sw_djb"));
    f.db.exec(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i+1 from n where i<65535) "
        "insert into sw_djb(jdph,kprq,je) select printf('%08d',i),'2026-03-01',i from n"));
    const QString path = f.db.program.file(QStringLiteral("all.xls"));
    f.tab.chooseExportFile = [&](QWidget*) { return std::optional<QString>(path); };
    f.tab.BitBtn7->click();
    f.tab.BitBtn9->click();
    EXPECT_TRUE(f.prompt->shown().empty());
    EXPECT_TRUE(QFile::exists(path));
    // The file is removed so the second part can show that refusing writes nothing.
    QFile::remove(path);

    // One more row makes 65,536, one more than a sheet holds below its titles, so export asks
    // first.
    f.db.exec(QStringLiteral("insert into sw_djb(jdph,kprq,je) values('99999999','2026-03-01',1)"));
    f.tab.BitBtn7->click();
    f.prompt->answerQuestions({false});
    f.tab.BitBtn9->click();
    EXPECT_EQ(
        f.prompt->texts(),
        QStringList{QStringLiteral("需要导出的数据过大，Excel最大只能容纳65536行,是否还要继续？")});
    EXPECT_FALSE(QFile::exists(path));
}

// The sheet holds every invoice of the result: only its owner may read it. A link chosen as the
// file (to the database of another program, say) is replaced by the sheet, never written
// through.
TEST(QueryTab, ExportIsPrivateAndReplacesALinkInsteadOfItsTarget) {
    TabFixture f;
    f.tab.BitBtn7->click();
    const QString other = f.db.program.file(QStringLiteral("other.db"));
    const QString link = f.db.program.file(QStringLiteral("月报.xls"));
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("another program's data");
    }
    // The chosen path is a symbolic link to another file, so the tab treats it as an existing file
    // and asks whether to overwrite it.
    ASSERT_TRUE(QFile::link(other, link));
    f.tab.chooseExportFile = [&](QWidget*) { return std::optional<QString>(link); };
    f.prompt->answerQuestions({true});
    f.tab.BitBtn9->click();
    EXPECT_EQ(f.prompt->texts(), QStringList{QStringLiteral("该文件已经存在，要覆盖吗？")});
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    QFile kept(other);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("another program's data"));
    struct stat st {};
    // lstat reads the link's path itself, not a target, so this checks that a regular file with
    // mode 0600 now stands there.
    ASSERT_EQ(lstat(QFile::encodeName(link).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(f.opened, QStringList{link});
}

// A full disk is named as the reason, with the file; nothing is left on the disk.
TEST(QueryTab, ExportOntoAFullDiskSaysSo) {
    // A 64k file system is mounted for the test, and the test is skipped when it cannot be
    // mounted.
    SmallDisk disk("64k");
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small disk needs root";
    TabFixture f;
    f.tab.BitBtn7->click();
    const QString filler = QDir(disk.path()).filePath(QStringLiteral("filler"));
    const int fd = ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const char block[512] = {};
    // Writes 512-byte blocks until a write fails, which leaves the disk with no free space.
    while (::write(fd, block, sizeof block) > 0) {
    }
    ::close(fd);
    const QString path = QDir(disk.path()).filePath(QStringLiteral("月报.xls"));
    f.tab.chooseExportFile = [&](QWidget*) { return std::optional<QString>(path); };
    f.tab.BitBtn9->click();
    EXPECT_EQ(f.prompt->texts(),
              QStringList{QStringLiteral("无法写入文件 %1：磁盘已满。").arg(path)});
    // Hidden entries are listed too, so no temporary or partial file is left next to the filler.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"});
    EXPECT_TRUE(f.opened.isEmpty());
}

// The administrator's export writes the same private sheet, and in place of a link at the
// destination rather than through it.
TEST(AdminExport, WritesAPrivateSheetInPlaceOfALink) {
    TabFixture f;
    const QString other = f.db.program.file(QStringLiteral("other.db"));
    const QString link = f.db.program.file(QStringLiteral("out.xls"));
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("another program's data");
    }
    ASSERT_TRUE(QFile::link(other, link));
    // Runs the administrator program, whose path comes from the PIAOJU_ADMIN macro, with the
    // export-xls command, the program folder and the link as the output path.
    QProcess admin;
    admin.start(QStringLiteral(PIAOJU_ADMIN),
                {QStringLiteral("export-xls"), f.db.program.folder(), link});
    // It may take up to 120,000 ms; on a nonzero exit, its standard error is shown with the
    // failure.
    ASSERT_TRUE(admin.waitForFinished(120000));
    ASSERT_EQ(admin.exitCode(), 0) << admin.readAllStandardError().toStdString();
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    struct stat st {};
    ASSERT_EQ(lstat(QFile::encodeName(link).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QFile kept(other);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("another program's data"));
    const auto rows = readWorkbook(link);
    // The row count is checked only when a workbook reader is available: titles plus the three
    // invoices.
    if (rows) {
        EXPECT_EQ(rows->size(), 4);
    }
}

} // namespace
