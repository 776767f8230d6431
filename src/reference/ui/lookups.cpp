/*
 * Two lookup dialogs built on LookupDialog: one lists payer units from house.qdc, the other
 * business items from house.qdcsp, each giving the base its grid columns, prompt and saved-grid
 * key. A typed pattern reaches search, which reruns the dialog's query through house_.show with
 * the pattern bound to both the name and the initials parameter. The static pick functions hand
 * pickRow the query, its starting SQL and a factory for the dialog, then read the chosen row's
 * columns back from that same shared query model.
 */
#include "reference/ui/lookups.h"

#include "data/dbhouse.h"

#include <QSqlRecord>

namespace {

// Reads one column of a row as text by column name; a name the record lacks gives an invalid
// QVariant and so an empty string.
QString field(const QSqlQueryModel& query, int row, const char* name) {
    return query.record(row).value(QLatin1String(name)).toString();
}

} // namespace

TFormdcdwxx::TFormdcdwxx(Tdbhouse& house, QWidget* parent)
    : LookupDialog(house, house.qdc, {{"dwmc", "单位名称", 355}, {"pyzjh", "拼单助记符", 160}},
                   QStringLiteral("输入付款单位名称/拼音助记符"),
                   QStringLiteral("Formdcdwxx.DBGrid1"), parent) {
    setObjectName(QStringLiteral("Formdcdwxx"));
    setWindowTitle(QStringLiteral("信息查询"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void TFormdcdwxx::search(const QString& pattern) {
    // The same pattern fills both :dwmc and :pyzjh, so one entry matches either the unit's name or
    // its initials.
    house_.show(house_.qdc, sql::kPayersNameOrInitialsLike,
                {{QStringLiteral(":dwmc"), pattern}, {QStringLiteral(":pyzjh"), pattern}});
}

std::optional<reference::PayerPick> TFormdcdwxx::pick(QWidget* parent, Tdbhouse& house) {
    const auto row = pickRow(parent, house, house.qdc, sql::kPayersByName,
                             [&] { return std::make_unique<TFormdcdwxx>(house, parent); });
    if (!row)
        return std::nullopt;
    // The payer's bh is returned with its name though the grid does not show it; a query that does
    // not select bh yields an empty string here.
    return reference::PayerPick{field(house.qdc, *row, "dwmc"), field(house.qdc, *row, "bh")};
}

TFormdcsp::TFormdcsp(Tdbhouse& house, QWidget* parent)
    : LookupDialog(
          house, house.qdcsp, {{"jyxm", "品名", 213}, {"gg", "规格", 199}, {"dw", "单位", 90}},
          QStringLiteral("输入品名/拼音助记符"), QStringLiteral("Formdcsp.DBGrid1"), parent) {
    setObjectName(QStringLiteral("Formdcsp"));
    setWindowTitle(QStringLiteral("品名信息"));
    // Unlike the payer dialog, no WindowCloseButtonHint is set, so with CustomizeWindowHint the
    // title bar shows no close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
}

void TFormdcsp::search(const QString& pattern) {
    house_.show(house_.qdcsp, sql::kItemsNameOrInitialsLike,
                {{QStringLiteral(":jyxm"), pattern}, {QStringLiteral(":pyzjh"), pattern}});
}

std::optional<reference::ItemPick> TFormdcsp::pick(QWidget* parent, Tdbhouse& house) {
    const auto row = pickRow(parent, house, house.qdcsp, sql::kItemsByName,
                             [&] { return std::make_unique<TFormdcsp>(house, parent); });
    if (!row)
        return std::nullopt;
    return reference::ItemPick{field(house.qdcsp, *row, "jyxm"), field(house.qdcsp, *row, "gg"),
                               field(house.qdcsp, *row, "dw")};
}
