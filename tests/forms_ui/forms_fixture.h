#pragma once

#include "forms/forms.h"
#include "forms_ui/shots.h"
#include "invoice/entry_fixture.h"
#include "invoice/invoice_report.h"

#include <QDir>
#include <QFile>
#include <QWidget>

inline const QString kCode = QStringLiteral("144031900111");

inline qint64 addTestRoll(Tdbhouse& house, const QString& first, const QString& last,
                          const QString& code = kCode) {
    forms::Roll roll;
    roll.code = code;
    roll.first = first;
    roll.last = last;
    roll.received = QDate(2026, 12, 1);
    roll.operatorName = QStringLiteral("张会计");
    return forms::addRoll(house, roll);
}

// An entry tab whose seat prints on a roll of three forms, 00000001 to 00000003, with the
// delivered invoice template in its program folder.
struct FormsFixture : EntryFixture {
    qint64 roll = 0;

    FormsFixture() {
        roll = addTestRoll(db.house, QStringLiteral("00000001"), QStringLiteral("00000003"));
        global.str_fpj = QString::number(roll);
        const QString folder = db.program.folder();
        QDir(folder).mkpath(QStringLiteral("report"));
        QFile::copy(QStringLiteral(PIAOJU_SOURCE_DIR "/resources/report/st.rmf"),
                    invoice::templatePath(folder));
        tab.operatorName = [] { return QStringLiteral("001"); };
        tab.BitBtn1Click();
    }

    // A complete invoice under the number the tab offers (or `number`).
    void fillWith(const QString& number = {}) {
        const QString offered = tab.Edit48->text();
        fill();
        tab.Edit1->setText(kCode);
        tab.Edit48->setText(number.isEmpty() ? offered : number);
    }
    std::optional<forms::Holder> holder(const QString& number) {
        return forms::numberHolder(db.house, kCode, number);
    }
};
