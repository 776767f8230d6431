#include "data/paged_query_model.h"

#include "data/dbhouse.h"
#include "data/engine_row.h"
#include "data/errors.h"
#include "data/sqlcipher_result.h"
#include "data/statements.h"
#include "platform/numbers.h"

#include <QSqlError>
#include <algorithm>
#include <climits>

namespace data {

PagedQueryModel::PagedQueryModel(QObject* parent) : QAbstractTableModel(parent) {}

namespace {

// A page is one statement: the keys of the page from the nearer end, then their rows.
QString pageText(const PagedQueryModel::Source& source, const QString& keys) {
    return source.rowsOfKeysHead + keys + QString::fromUtf8(sql::kPageLimit) +
           source.rowsOfKeysTail;
}

} // namespace

void PagedQueryModel::open(Tdbhouse& house, Source source) {
    beginResetModel();
    drop();
    forward_ = QSqlQuery(house.democnn);
    forward_.setForwardOnly(true);
    // The statement from the end is prepared when a page is first read from there: a search
    // mostly shows its first screen only.
    const auto fail = [this](const QSqlError& error) {
        drop();
        endResetModel();
        throw StatementError(messageOf(error));
    };
    if (!forward_.prepare(pageText(source, source.keys)))
        fail(forward_.lastError());
    columns_ = forward_.record();
    if (columns_.isEmpty()) {
        // A server describes a statement's columns when it runs: the first page tells them
        // (the grid reads it at once), or a page of no rows when the result has none.
        const long long rows = std::min<long long>(kPageRows, source.count);
        forward_.bindValue(QStringLiteral(":limit"), rows);
        forward_.bindValue(QStringLiteral(":offset"), 0);
        for (const auto& [name, value] : source.bindings)
            forward_.bindValue(name, value);
        if (!forward_.exec())
            fail(forward_.lastError());
        columns_ = forward_.record();
        if (rows > 0) {
            Page first;
            try {
                takeRows(forward_, rows, first);
            } catch (const StatementError&) {
                drop();
                endResetModel();
                throw;
            }
            first.used = ++clock_;
            pages_.emplace(0, std::move(first));
        }
        forward_.finish();
    }
    source_ = std::move(source);
    house_ = &house;
    endResetModel();
}

void PagedQueryModel::clear() {
    beginResetModel();
    drop();
    endResetModel();
}

void PagedQueryModel::drop() {
    // The pages go with their maps: a few dozen, whatever the size of the result.
    pages_.clear();
    titles_.clear();
    columns_ = QSqlRecord();
    forward_ = QSqlQuery();
    backward_ = QSqlQuery();
    source_ = Source();
    house_ = nullptr;
}

int PagedQueryModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !house_)
        return 0;
    return static_cast<int>(std::min<long long>(source_.count, INT_MAX));
}

int PagedQueryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_.count();
}

void PagedQueryModel::readPage(int number, Page& page) const {
    const long long first = static_cast<long long>(number) * kPageRows;
    const long long rows = std::min<long long>(kPageRows, source_.count - first);
    // From the nearer end: an offset costs a walk over the rows it skips.
    const bool fromEnd = first > source_.count - (first + rows);
    if (fromEnd && backward_.lastQuery().isEmpty()) {
        backward_ = QSqlQuery(house_->democnn);
        backward_.setForwardOnly(true);
        if (!backward_.prepare(pageText(source_, source_.keysReversed))) {
            const QSqlError error = backward_.lastError();
            backward_ = QSqlQuery();
            throw StatementError(messageOf(error));
        }
    }
    QSqlQuery& query = fromEnd ? backward_ : forward_;
    query.finish();
    query.bindValue(QStringLiteral(":limit"), rows);
    query.bindValue(QStringLiteral(":offset"), fromEnd ? source_.count - (first + rows) : first);
    for (const auto& [name, value] : source_.bindings)
        query.bindValue(name, value);
    if (!query.exec())
        throw StatementError(messageOf(query.lastError()));
    takeRows(query, rows, page);
    query.finish();
}

void PagedQueryModel::takeRows(QSqlQuery& query, long long rows, Page& page) const {
    // The keys come from an index where the conditions allow: skipping rows to reach the page
    // then costs no reading of the rows themselves.
    const int columns = columns_.count();
    page.rows.clear();
    page.rows.reserve(static_cast<size_t>(rows));
    while (query.next()) {
        Row values(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c)
            values[static_cast<size_t>(c)] = query.value(c);
        page.rows.push_back(std::move(values));
    }
    if (query.lastError().isValid())
        throw StatementError(messageOf(query.lastError()));
}

PagedQueryModel::Page& PagedQueryModel::page(int number) const {
    auto found = pages_.find(number);
    if (found == pages_.end()) {
        if (static_cast<int>(pages_.size()) >= kKeptPages) {
            auto oldest = std::min_element(pages_.begin(), pages_.end(), [](auto& a, auto& b) {
                return a.second.used < b.second.used;
            });
            pages_.erase(oldest);
        }
        Page fresh;
        readPage(number, fresh);
        found = pages_.emplace(number, std::move(fresh)).first;
    }
    found->second.used = ++clock_;
    return found->second;
}

const PagedQueryModel::Row* PagedQueryModel::row(int index) const {
    if (!house_ || index < 0 || index >= rowCount())
        return nullptr;
    const Page& p = page(index / kPageRows);
    const auto local = static_cast<size_t>(index % kPageRows);
    return local < p.rows.size() ? &p.rows[local] : nullptr;
}

namespace {

// `text` (a statement of rows or keys ending with the limit) for rows [first, first + count)
// of `source`, executed forward only.
QSqlQuery executedRows(const QSqlDatabase& db, const QString& text,
                       const PagedQueryModel::Source& source, int first, int count) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(text))
        throw StatementError(messageOf(query.lastError()));
    query.bindValue(QStringLiteral(":limit"), count);
    query.bindValue(QStringLiteral(":offset"), first);
    for (const auto& [name, value] : source.bindings)
        query.bindValue(name, value);
    if (!query.exec())
        throw StatementError(messageOf(query.lastError()));
    return query;
}

// Hands each row of the executed `query` to `visit` as the engine holds it.
bool visitEngineRows(QSqlQuery& query, const std::function<bool(const EngineRow&)>& visit) {
    auto* result = dynamic_cast<SqlCipherResult*>(const_cast<QSqlResult*>(query.result()));
    if (!result) {
        // A server's rows come as values, one at a time.
        const int columns = query.record().count();
        std::vector<QVariant> values(static_cast<size_t>(columns));
        while (query.next()) {
            for (int c = 0; c < columns; ++c)
                values[static_cast<size_t>(c)] = query.value(c);
            if (!visit(EngineRow(values)))
                return false;
        }
        if (query.lastError().isValid())
            throw StatementError(messageOf(query.lastError()));
        return true;
    }
    if (result->readEngineRows(visit))
        return true;
    if (query.lastError().isValid())
        throw StatementError(messageOf(query.lastError()));
    return false;
}

QString rowsChanged() {
    return QStringLiteral("读取期间查询结果被其他程序改变了，请重新查询后再试。");
}

} // namespace

bool PagedQueryModel::readRows(
    int first, int count, const std::function<bool(const std::vector<QVariant>&)>& visit) const {
    if (!house_ || count <= 0)
        return true;
    QSqlQuery query = executedRows(
        house_->democnn, source_.rows + QString::fromUtf8(sql::kPageLimit), source_, first, count);
    const int columns = columns_.count();
    Row values(static_cast<size_t>(columns));
    while (query.next()) {
        for (int c = 0; c < columns; ++c)
            values[static_cast<size_t>(c)] = query.value(c);
        if (!visit(values))
            return false;
    }
    if (query.lastError().isValid())
        throw StatementError(messageOf(query.lastError()));
    return true;
}

bool PagedQueryModel::readEngineRows(
    int first, int count, const std::function<bool(const EngineRow&, int place)>& visit) const {
    if (!house_ || count <= 0)
        return true;
    const QString limit = QString::fromUtf8(sql::kPageLimit);
    const QString byKeys = source_.rowsOfKeysHead + source_.keys + limit;
    // The keys of the rows in the result's order (from an index where the conditions allow),
    // and the column that holds them in the rows.
    std::vector<std::pair<long long, int>> places; // key, place
    int keyColumn = -1;
    if (!source_.rowsOfKeysInTableOrderTail.isEmpty()) {
        QSqlQuery keys = executedRows(house_->democnn, source_.keys + limit, source_, first, count);
        keyColumn = columns_.indexOf(keys.record().fieldName(0));
        places.reserve(static_cast<size_t>(count));
        while (keys.next())
            places.emplace_back(keys.value(0).toLongLong(), static_cast<int>(places.size()));
        if (keys.lastError().isValid())
            throw StatementError(messageOf(keys.lastError()));
    }
    if (keyColumn < 0) {
        // The engine sorts the rows.
        QSqlQuery rows =
            executedRows(house_->democnn, byKeys + source_.rowsOfKeysTail, source_, first, count);
        int place = 0;
        return visitEngineRows(rows, [&](const EngineRow& row) { return visit(row, place++); });
    }
    // The rows of those keys in the table's order, each put in its place by its key: the engine
    // visits each page of the table once, in order, and sorts no rows. A row whose key was not
    // among the keys, or a key without its row, means another program changed the rows
    // between the two statements.
    std::sort(places.begin(), places.end());
    std::vector<bool> seen(places.size());
    size_t visited = 0;
    QSqlQuery rows = executedRows(house_->democnn, byKeys + source_.rowsOfKeysInTableOrderTail,
                                  source_, first, count);
    const bool finished = visitEngineRows(rows, [&](const EngineRow& row) {
        const long long key = row.integer(keyColumn);
        const auto found =
            std::lower_bound(places.begin(), places.end(), std::pair<long long, int>(key, INT_MIN));
        const auto index = static_cast<size_t>(found - places.begin());
        if (found == places.end() || found->first != key || seen[index])
            throw StatementError(rowsChanged());
        seen[index] = true;
        ++visited;
        return visit(row, found->second);
    });
    if (finished && visited != places.size())
        throw StatementError(rowsChanged());
    return finished;
}

QVariant PagedQueryModel::value(int rowIndex, int column) const {
    const Row* values = row(rowIndex);
    if (!values || column < 0 || column >= static_cast<int>(values->size()))
        return {};
    return (*values)[static_cast<size_t>(column)];
}

QSqlRecord PagedQueryModel::record(int rowIndex) const {
    QSqlRecord result = columns_;
    const Row* values = row(rowIndex);
    if (!values)
        return {};
    for (int c = 0; c < result.count(); ++c)
        result.setValue(c, (*values)[static_cast<size_t>(c)]);
    return result;
}

QVariant PagedQueryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    try {
        const QVariant field = value(index.row(), index.column());
        // A figure is shown as the shortest decimal that reads back as it, as typed and as
        // printed: the view's own format keeps six digits and shows 39858.97 as 39859.
        if (role == Qt::DisplayRole && field.typeId() == QMetaType::Double && !field.isNull())
            return platform::numberText(field.toDouble());
        return field;
    } catch (const StatementError&) {
        // A paint cannot report; the next action on the row reads it again and says why.
        return {};
    }
}

QVariant PagedQueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section >= 0 && section < columns_.count()) {
        if (role == Qt::DisplayRole) {
            const auto title = titles_.find(section);
            return title != titles_.end() ? QVariant(title->second)
                                          : QVariant(columns_.fieldName(section));
        }
        if (role == platform::kFieldNameRole)
            return columns_.fieldName(section);
        return {};
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool PagedQueryModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                    int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.count() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    titles_[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

} // namespace data
