#include "forms_fixture.h"

#include "report/ui/preview_window.h"

#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

PreviewWindow* openPreview(FormsFixture& f) {
    for (PreviewWindow* old : f.tab.findChildren<PreviewWindow*>())
        delete old;
    f.tab.BitBtn2Click();
    return f.tab.findChild<PreviewWindow*>();
}

bool previewShows(PreviewWindow* preview, const QString& text) {
    return preview && !preview->prepared().find(text).empty();
}

} // namespace

// A new invoice takes the seat's next number at start, after 保存 and after 重填; across the
// roll's end the clerk is told which roll to open next.
TEST(EntryForms, ANewInvoiceTakesTheSeatsNextNumberUntilTheRollIsUsedUp) {
    FormsFixture f;
    addTestRoll(f.db.house, QStringLiteral("00000004"), QStringLiteral("00000006"));
    EXPECT_EQ(f.tab.Edit1->text(), kCode);
    EXPECT_EQ(f.tab.Edit48->text(), QStringLiteral("00000001"));
    for (const char* expected : {"00000002", "00000003"}) {
        f.fillWith();
        f.tab.BitBtn4Click();
        EXPECT_EQ(f.tab.Edit48->text(), QLatin1String(expected));
    }
    f.tab.BitBtn1Click(); // 重填 leaves the number the roll gives
    EXPECT_EQ(f.tab.Edit48->text(), QStringLiteral("00000003"));
    EXPECT_TRUE(f.prompt->texts().isEmpty()) << f.prompt->texts().join('|').toStdString();
    f.fillWith();
    f.tab.BitBtn4Click();
    ASSERT_TRUE(f.holder(QStringLiteral("00000003")).has_value());
    // Used up: no number is made up, and the next roll is named.
    EXPECT_TRUE(f.tab.Edit48->text().isEmpty());
    ASSERT_EQ(f.prompt->texts().size(), 1);
    EXPECT_TRUE(f.prompt->texts().first().contains(QStringLiteral("00000004")))
        << f.prompt->texts().first().toStdString();
}

// 保存 and 打印预览 refuse a number another invoice holds, naming it; a yes takes the next free
// number into the field without saving or printing, a no leaves the field for the clerk.
TEST(EntryForms, ANumberAnotherInvoiceHoldsIsRefusedOnSaveAndOnPrint) {
    for (const bool saving : {true, false}) {
        SCOPED_TRACE(saving ? "save" : "print");
        FormsFixture f;
        f.fillWith();
        f.tab.BitBtn4Click(); // 00000001 saved
        for (const bool takeOffer : {false, true}) {
            f.prompt->clear();
            f.fillWith(QStringLiteral("00000001"));
            f.tab.Edit6->setText(QStringLiteral("另一家公司"));
            f.prompt->answerQuestions({takeOffer});
            saving ? f.tab.BitBtn4Click() : f.tab.BitBtn2Click();
            ASSERT_EQ(f.prompt->texts().size(), 1);
            EXPECT_TRUE(
                f.prompt->texts().first().contains(QStringLiteral("深圳市华强电子有限公司")))
                << f.prompt->texts().first().toStdString();
            EXPECT_TRUE(f.prompt->texts().first().contains(QStringLiteral("00000002")));
            EXPECT_EQ(f.tab.Edit48->text(),
                      takeOffer ? QStringLiteral("00000002") : QStringLiteral("00000001"));
            EXPECT_EQ(f.holder(QStringLiteral("00000001"))->payer,
                      QStringLiteral("深圳市华强电子有限公司"));
            EXPECT_FALSE(f.holder(QStringLiteral("00000002")).has_value());
            EXPECT_EQ(f.tab.findChild<PreviewWindow*>(), nullptr);
        }
    }
}

// A number outside every recorded roll is saved, with a warning.
TEST(EntryForms, ANumberOutsideEveryRollIsSavedWithAWarning) {
    FormsFixture f;
    f.fillWith(QStringLiteral("00009999"));
    f.tab.BitBtn4Click();
    EXPECT_EQ(f.prompt->texts(),
              QStringList{forms::outsideRollsMessage(kCode, QStringLiteral("00009999"))});
    EXPECT_TRUE(f.holder(QStringLiteral("00009999")).has_value());
}

// After a print the clerk is asked whether it came out right. No: the form is recorded as
// spoiled with the reason typed, the invoice (saved or not yet) takes the next number, and a
// preview of the new number opens at once to print it again. Yes: nothing but the log.
TEST(EntryForms, AFormSpoiledInThePrinterIsRecordedAndTheInvoiceTakesTheNextNumber) {
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved invoice" : "invoice not saved yet");
        FormsFixture f;
        qint64 iid = 0;
        f.fillWith();
        if (saved) {
            f.tab.BitBtn4Click();
            iid = f.holder(QStringLiteral("00000001"))->invoiceIid;
            f.fillWith(QStringLiteral("00000001"));
            f.tab.editiid->setText(QString::number(iid));
        }
        PreviewWindow* preview = openPreview(f);
        ASSERT_NE(preview, nullptr) << f.prompt->texts().join('|').toStdString();
        f.prompt->answerQuestions({false});
        f.prompt->answerInputs({QStringLiteral("卡纸")});
        emit preview->printed(QStringLiteral("票据打印机"), 1, 41);
        EXPECT_TRUE(f.prompt->texts().contains(QStringLiteral("发票打印是否正确？")));
        const auto spoiled = f.holder(QStringLiteral("00000001"));
        ASSERT_TRUE(spoiled.has_value());
        EXPECT_TRUE(spoiled->isVoid);
        EXPECT_EQ(spoiled->reason, QStringLiteral("卡纸"));
        EXPECT_EQ(f.tab.Edit48->text(), QStringLiteral("00000002"));
        if (saved) {
            ASSERT_TRUE(f.holder(QStringLiteral("00000002")).has_value());
            EXPECT_EQ(f.holder(QStringLiteral("00000002"))->invoiceIid, iid);
        }
        QTest::qWait(50); // the old preview goes, a preview of the new number comes
        const QList<PreviewWindow*> previews = f.tab.findChildren<PreviewWindow*>();
        ASSERT_EQ(previews.size(), 1);
        EXPECT_TRUE(previewShows(previews.first(), QStringLiteral("00000002")));
        EXPECT_FALSE(previewShows(previews.first(), QStringLiteral("00000001")));

        // Printed right this time: logged, nothing else changes.
        f.prompt->clear();
        f.prompt->answerQuestions({true});
        emit previews.first()->printed(QStringLiteral("票据打印机"), 2, 42);
        EXPECT_EQ(f.prompt->texts(), QStringList{QStringLiteral("发票打印是否正确？")});
        EXPECT_EQ(f.tab.Edit48->text(), QStringLiteral("00000002"));
        if (saved) {
            const auto log = forms::printLog(f.db.house, iid);
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(log[0].number, QStringLiteral("00000001"));
            EXPECT_EQ(log[0].cupsJobId, 41);
            EXPECT_EQ(log[1].number, QStringLiteral("00000002"));
            EXPECT_EQ(log[1].copies, 2);
            EXPECT_EQ(log[1].printer, QStringLiteral("票据打印机"));
            EXPECT_EQ(log[1].operatorName, QStringLiteral("001"));
            EXPECT_EQ(log[1].templateChecksum.size(), 64);
            EXPECT_EQ(log[1].outcome, forms::JobOutcome::Pending);
        }
    }
}

// The outcome CUPS reports is kept in the log and shown; a failed job is said to the clerk.
TEST(EntryForms, AJobCupsReportsFailedIsSaidAndLogged) {
    FormsFixture f;
    f.fillWith();
    f.tab.BitBtn4Click();
    const qint64 iid = f.holder(QStringLiteral("00000001"))->invoiceIid;
    f.fillWith(QStringLiteral("00000001"));
    f.tab.editiid->setText(QString::number(iid));
    PreviewWindow* preview = openPreview(f);
    ASSERT_NE(preview, nullptr);
    f.prompt->answerQuestions({true});
    emit preview->printed(QStringLiteral("票据打印机"), 1, 77);
    f.prompt->clear();
    emit preview->jobStateRead(77, report::JobState::Completed);
    EXPECT_TRUE(f.prompt->texts().isEmpty());
    EXPECT_EQ(forms::printLog(f.db.house, iid).back().outcome, forms::JobOutcome::Completed);
    EXPECT_TRUE(preview->jobLabel->text().contains(QStringLiteral("已完成")));
    preview->resize(1000, 720);
    preview->fitPage();
    keepShot(preview, "preview_job_outcome");
    emit preview->jobStateRead(77, report::JobState::Aborted);
    EXPECT_EQ(forms::printLog(f.db.house, iid).back().outcome, forms::JobOutcome::Aborted);
    ASSERT_EQ(f.prompt->texts().size(), 1);
    EXPECT_TRUE(f.prompt->texts().first().contains(QStringLiteral("已中止")));
    EXPECT_TRUE(preview->jobLabel->text().contains(QStringLiteral("已中止")));
}

// The code and number fields take digits alone: a letter is refused as it is typed, the input
// method's full-width digits are kept as ASCII. A number that is none all the same (an invoice
// copied back from an older database) is refused on save and on print with the message naming
// the field, and nothing is saved.
TEST(EntryForms, CodesAndNumbersAreDigitsAsTypedAndAsSaved) {
    FormsFixture f;
    f.tab.Edit48->clear();
    QTest::keyClicks(f.tab.Edit48, QStringLiteral("0000001O"));
    EXPECT_EQ(f.tab.Edit48->text(), QStringLiteral("0000001"));
    f.tab.Edit48->clear();
    f.tab.Edit48->insert(
        QStringLiteral("０００００００２ ")); // as the input method or a paste gives it
    EXPECT_EQ(f.tab.Edit48->text(), QStringLiteral("00000002"));
    f.tab.Edit1->clear();
    QTest::keyClicks(f.tab.Edit1, QStringLiteral("1440 3190011l"));
    EXPECT_EQ(f.tab.Edit1->text(), QStringLiteral("14403190011"));

    const auto invoices = [&] { return f.db.rows(QStringLiteral("select fphm from sw_djb")); };
    struct Case {
        const char* code;
        const char* number;
        const char* says;
    };
    const Case refused[] = {
        {"144031900111", "0000001O", "发票号码只能由数字组成：“0000001O”中的“O”不是数字。"},
        {"14403190011l", "00000001", "发票代码只能由数字组成：“14403190011l”中的“l”不是数字。"},
        {"144031900111", "1234567890123456789", "发票号码最多 18 位数字"},
    };
    for (const bool saving : {true, false}) {
        for (const Case& c : refused) {
            SCOPED_TRACE(std::string(saving ? "save " : "print ") + c.number);
            f.prompt->clear();
            f.fillWith(QString::fromUtf8(c.number));
            f.tab.Edit1->setText(QString::fromUtf8(c.code));
            saving ? f.tab.BitBtn4Click() : f.tab.BitBtn2Click();
            ASSERT_EQ(f.prompt->texts().size(), 1);
            EXPECT_TRUE(f.prompt->texts().first().contains(QString::fromUtf8(c.says)))
                << f.prompt->texts().first().toStdString();
            EXPECT_TRUE(invoices().empty());
            EXPECT_EQ(f.tab.findChild<PreviewWindow*>(), nullptr);
        }
    }
    f.prompt->clear();
    f.fillWith(QStringLiteral("0000000２"));
    f.tab.BitBtn4Click();
    EXPECT_TRUE(f.prompt->texts().isEmpty()) << f.prompt->texts().join('|').toStdString();
    ASSERT_EQ(invoices().size(), 1u);
    EXPECT_EQ(invoices().front().value(QStringLiteral("fphm")).toString(),
              QStringLiteral("00000002"));
}
