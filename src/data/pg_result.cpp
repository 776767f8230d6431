/*
 * Runs statements for PgDriver on a libpq connection. data::serverStatement turns Qt-style SQL
 * with ":name" placeholders into server text with $1..$n; prepare() prepares that text under a
 * name the driver issues, and exec() sends the bound values as parameter texts. A result either
 * holds the whole answer in one PGresult, or, for a forward-only read-only SELECT, takes rows one
 * at a time in single-row mode. In that mode the driver remembers it as the streaming result, so
 * settle() can spill the remaining rows before another command goes out. Prepared names carry the
 * driver's generation, so a reconnect forces a fresh prepare, and lastInsertId() asks the server
 * for a sequence value only when it is first called.
 */
#include "data/pg_result.h"

#include "data/binding_messages.h"
#include "data/pg_driver.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <cctype>
#include <charconv>
#include <cstring>
#include <libpq-fe.h>

namespace {

// The built-in types whose oids are fixed in every server.
enum TypeOid : unsigned {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kNumeric = 1700,
};

// Maps a column's type oid to the QMetaType used in the record and for typed nulls. Numeric is
// read as a double, and every type not listed, dates included, is reported as QString.
QMetaType metaTypeOf(unsigned oid) {
    switch (oid) {
    case kBool:
        return QMetaType(QMetaType::Bool);
    case kBytea:
        return QMetaType(QMetaType::QByteArray);
    case kInt2:
    case kInt4:
        return QMetaType(QMetaType::Int);
    case kInt8:
    case kOid:
        return QMetaType(QMetaType::LongLong);
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return QMetaType(QMetaType::Double);
    default:
        return QMetaType(QMetaType::QString);
    }
}

// Bytes that may continue an identifier in this lexer: letters, digits, underscore, dollar and any
// byte of a multibyte UTF-8 character. It decides whether an E prefixes a literal, whether a '$'
// belongs to a word, and where "select" ends.
bool identifierChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c >= 0x80;
}

// Starts a placeholder or a dollar-quote tag. Digits are excluded, so ":1" is not a name and "$1"
// is handled as a numbered parameter.
bool nameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

// Unlike identifierChar this excludes '$', so ":a$b" ends the name at the dollar.
bool nameChar(unsigned char c) {
    return nameStart(c) || (c >= '0' && c <= '9');
}

// A value as the server reads a parameter: text, except bytes, which go as they are.
QByteArray parameterText(const QVariant& v, int& format) {
    // Format 0 is text. Only QByteArray switches to 1 (binary), so bytes reach a bytea parameter
    // without escaping.
    format = 0;
    char buffer[64];
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        // Signed types are widened to long long. Unsigned ones take a separate path so a value
        // above the signed range keeps its digits: 18446744073709551615 stays that, not -1.
        return QByteArray::number(v.toLongLong());
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return QByteArray::number(v.toULongLong());
    case QMetaType::Double: {
        // The shortest text that reads back as the same double.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v.toDouble()).ptr;
        return QByteArray(buffer, end - buffer);
    }
    case QMetaType::Float: {
        // Formatted as a float, so 0.1f gives "0.1" rather than the longer digits its double
        // widening would print.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v.toFloat()).ptr;
        return QByteArray(buffer, end - buffer);
    }
    case QMetaType::QByteArray:
        format = 1;
        return v.toByteArray();
    case QMetaType::QDate: // as the file store keeps dates: yyyy-MM-dd
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    case QMetaType::QDateTime:
        // Seconds precision and no zone: milliseconds and any offset do not reach the text.
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
    default:
        // Everything else, QString included, goes as its UTF-8 text.
        return v.toString().toUtf8();
    }
}

// Turns a column's text form back into a value of the type metaTypeOf reports. A number that
// from_chars cannot read leaves 0.
QVariant columnValue(const char* text, int length, unsigned oid) {
    switch (oid) {
    case kBool:
        // The server writes booleans as "t" or "f".
        return QVariant(length > 0 && text[0] == 't');
    case kInt2:
    case kInt4: {
        int value = 0;
        std::from_chars(text, text + length, value);
        return QVariant(value);
    }
    case kInt8:
    case kOid: {
        qlonglong value = 0;
        std::from_chars(text, text + length, value);
        return QVariant(value);
    }
    case kFloat4:
    case kFloat8:
    case kNumeric: {
        double value = 0;
        // Numeric text such as "12.50" reads as 12.5.
        std::from_chars(text, text + length, value);
        return QVariant(value);
    }
    case kBytea: {
        // Hex output: "\x0a1b" becomes the two bytes 0x0a and 0x1b.
        if (length >= 2 && text[0] == '\\' && text[1] == 'x')
            return QByteArray::fromHex(QByteArray::fromRawData(text + 2, length - 2));
        size_t size = 0; // the old escape form
        // PQunescapeBytea allocates its buffer; the bytes are copied into the QByteArray before
        // PQfreemem frees it.
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        QByteArray value(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
        PQfreemem(bytes);
        return value;
    }
    default:
        return QString::fromUtf8(text, length);
    }
}

// A COPY started through a query cannot be fed from here: end it, so the connection is usable.
void abandonCopy(PGconn* conn, ExecStatusType status) {
    // Ending a COPY FROM with an error message makes the server fail that COPY. For COPY TO, the
    // data rows are read and dropped.
    if (status == PGRES_COPY_IN || status == PGRES_COPY_BOTH)
        PQputCopyEnd(conn, "COPY is not supported through a query");
    if (status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
        char* row = nullptr;
        while (PQgetCopyData(conn, &row, 0) > 0)
            PQfreemem(row);
    }
    // The final results, including the COPY's failure, are drained so the connection is idle for
    // the next command.
    while (PGresult* rest = PQgetResult(conn))
        PQclear(rest);
}

// The number an INSERT into the table $1 just took: the session's current value of the
// sequence behind the table's identity (or serial) column. No row when the table has none.
constexpr const char* kInsertIdQuery =
    "SELECT currval(s) FROM (SELECT pg_catalog.pg_get_serial_sequence($1, attname) AS s "
    "FROM pg_catalog.pg_attribute WHERE attrelid = $1::regclass AND attnum > 0 "
    "AND NOT attisdropped) c WHERE s IS NOT NULL LIMIT 1";

// The table of "INSERT INTO name ...", as written (schema and quotes kept); empty for others.
QByteArray insertTarget(const QByteArray& sql) {
    // Group 1 is one name, optionally followed by a dot and a second name. Each name is either
    // double-quoted, with doubled quotes inside, or a run free of spaces, '(', '"' and '.'. So
    // "insert into Bills."Line Items" (a) ..." gives Bills."Line Items".
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*insert\\s+into\\s+((?:\"(?:[^\"]|\"\")+\"|[^\\s(\".]+)"
                       "(?:\\.(?:\"(?:[^\"]|\"\")+\"|[^\\s(\".]+))?)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(sql));
    return match.hasMatch() ? match.captured(1).toUtf8() : QByteArray();
}

// Whether a statement is a query that only reads: its rows may come one at a time, and an
// error after the first can only end the reading, never undo a change already shown.
bool readsOnly(const QByteArray& text) {
    // Leading spaces and opening parentheses are skipped, so "(SELECT ...) UNION ..." counts as a
    // read. Statements starting with WITH, VALUES or TABLE do not.
    qsizetype i = 0;
    while (i < text.size() && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == '('))
        ++i;
    // A case-insensitive "select" must be followed by the end or a non-identifier byte, so
    // "selected" or "select_x" does not match.
    return text.size() - i >= 6 && qstrnicmp(text.constData() + i, "select", 6) == 0 &&
           (text.size() - i == 6 || !identifierChar(static_cast<unsigned char>(text[i + 6])));
}

// 08003 is the server's connection_does_not_exist code. It gives a closed connection the same
// native-code form that server errors have.
QSqlError closedError(const QString& what) {
    return QSqlError(what, QStringLiteral("the connection is closed"), QSqlError::ConnectionError,
                     QStringLiteral("SQLSTATE 08003"));
}

} // namespace

namespace data {

// Scans the UTF-8 text once. Literals, quoted identifiers, comments and dollar quotes are copied
// unchanged, so a ':' or '$' inside them stays text; each :name outside them becomes $n. Numbers
// follow first appearance and repeat for a repeated name: "a = :x or b = :y or c = :x" becomes "a
// = $1 or b = $2 or c = $1", with names [":x", ":y"], colon included.
ServerStatement serverStatement(const QString& sql) {
    const QByteArray in = sql.toUtf8();
    const qsizetype n = in.size();
    // Past the end this reads 0, which no test below matches, so lookahead like at(i + 1) never
    // reads outside the text.
    auto at = [&](qsizetype k) -> unsigned char {
        return k < n ? static_cast<unsigned char>(in[k]) : 0;
    };
    ServerStatement out;
    out.text.reserve(n + 16);
    QHash<QString, int> numbers;
    qsizetype i = 0;
    // Past the quote that closes the one at i, a doubled quote standing for itself (and, with
    // escapes, a backslash for the character after it).
    auto closingQuote = [&](unsigned char quote, bool escapes) {
        qsizetype j = i + 1;
        while (j < n) {
            if (escapes && at(j) == '\\') {
                j += 2;
            } else if (at(j) == quote) {
                if (at(j + 1) != quote)
                    return j + 1;
                j += 2;
            } else {
                ++j;
            }
        }
        // An unclosed quote runs to the end of the text; copyTo clamps j, which a trailing escape
        // can push one past n.
        return j;
    };
    auto copyTo = [&](qsizetype end) {
        end = std::min(end, n);
        out.text.append(in.constData() + i, end - i);
        i = end;
    };
    while (i < n) {
        const unsigned char c = at(i);
        const bool afterIdentifier = i > 0 && identifierChar(at(i - 1));
        if (c == '\'') {
            // E'...' takes backslash escapes; other literals only doubled quotes.
            const bool escapes = i > 0 && (at(i - 1) == 'E' || at(i - 1) == 'e') &&
                                 !(i > 1 && identifierChar(at(i - 2)));
            copyTo(closingQuote('\'', escapes));
        } else if (c == '"') {
            copyTo(closingQuote('"', false));
        } else if (c == '-' && at(i + 1) == '-') {
            // A line comment ends after its newline, or at the end of the text.
            const qsizetype end = in.indexOf('\n', i);
            copyTo(end < 0 ? n : end + 1);
        } else if (c == '/' && at(i + 1) == '*') {
            int depth = 1; // block comments nest
            qsizetype j = i + 2;
            while (j < n && depth > 0) {
                if (at(j) == '/' && at(j + 1) == '*') {
                    ++depth;
                    j += 2;
                } else if (at(j) == '*' && at(j + 1) == '/') {
                    --depth;
                    j += 2;
                } else {
                    ++j;
                }
            }
            copyTo(j);
        } else if (c == '$' && !afterIdentifier) {
            qsizetype j = i + 1;
            if (at(j) >= '0' && at(j) <= '9') {
                while (at(j) >= '0' && at(j) <= '9')
                    ++j;
                // Only the first numbered parameter is reported; the scan goes on so the rest is
                // still copied.
                if (out.problem.isEmpty())
                    out.problem = QStringLiteral("语句中的 %1 不能用：参数请写成 :名称")
                                      .arg(QString::fromUtf8(in.mid(i, j - i)));
                copyTo(j);
                continue;
            }
            if (nameStart(at(j))) {
                while (nameChar(at(j)))
                    ++j;
            }
            // A tag is "$$" or "$name$", so "$fn$ ... :x ... $fn$" is copied whole and the :x
            // inside stays text. Without a closing tag, the rest of the text is copied.
            if (at(j) == '$') { // a dollar quote: everything up to the same tag again
                const QByteArray tag = in.mid(i, j + 1 - i);
                const qsizetype close = in.indexOf(tag, j + 1);
                copyTo(close < 0 ? n : close + tag.size());
            } else {
                // A lone '$' that starts neither a number nor a tag is copied by itself.
                copyTo(i + 1);
            }
        } else if (c == ':' && at(i + 1) == ':') {
            // Both colons are taken together so that "x::text" is not read as the placeholder
            // ":text".
            copyTo(i + 2); // a cast
        } else if (c == ':' && nameStart(at(i + 1))) {
            qsizetype j = i + 1;
            while (nameChar(at(j)))
                ++j;
            const QString name = QString::fromUtf8(in.constData() + i, j - i);
            // 0 means not seen yet. Numbers start at 1, so value()'s default can mark absence.
            int number = numbers.value(name);
            if (number == 0) {
                out.names << name;
                number = static_cast<int>(out.names.size());
                numbers.insert(name, number);
            }
            out.text += '$' + QByteArray::number(number);
            i = j;
        } else {
            out.text += static_cast<char>(c);
            ++i;
        }
    }
    return out;
}

} // namespace data

PgResult::PgResult(const PgDriver* driver) : QSqlResult(driver) {}

// Rows go first: ending a stream drains the connection, so the released statement no longer waits
// behind an unread answer.
PgResult::~PgResult() {
    clearRows();
    releaseStatement();
}

const PgDriver* PgResult::pgDriver() const {
    return static_cast<const PgDriver*>(driver());
}

// Drains a live stream, then frees the held result and any spilled ones. A current_ of -1 means no
// streamed row is held.
void PgResult::clearRows() {
    discardStream();
    if (result_)
        PQclear(result_);
    result_ = nullptr;
    rows_ = 0;
    for (PGresult* row : spilled_)
        PQclear(row);
    spilled_.clear();
    streamed_ = false;
    current_ = -1;
}

// Reads and frees what is left of a streamed answer so the connection can take a new command, and
// takes back the driver's streaming mark.
void PgResult::discardStream() {
    if (!streaming_)
        return;
    streaming_ = false;
    const PgDriver* d = pgDriver();
    // Without a connection there is nothing to read; the flag is still cleared so later fetches
    // stop.
    if (!d || !d->connection())
        return;
    d->streamEnded(this);
    while (PGresult* rest = PQgetResult(d->connection()))
        PQclear(rest);
}

// For the driver's settle(): the remaining results are read now and queued in spilled_, so this
// result can still be fetched after another command has run.
void PgResult::spill() {
    if (!streaming_)
        return;
    streaming_ = false;
    const PgDriver* d = pgDriver();
    if (!d || !d->connection())
        return;
    while (PGresult* rest = PQgetResult(d->connection()))
        spilled_.push_back(rest);
}

// Spilled results come first, in order, then the connection while still streaming. A null ends the
// stream and clears the driver's mark.
pg_result* PgResult::nextStreamed() {
    if (!spilled_.empty()) {
        PGresult* next = spilled_.front();
        spilled_.pop_front();
        return next;
    }
    if (!streaming_)
        return nullptr;
    const PgDriver* d = pgDriver();
    PGresult* next = d && d->connection() ? PQgetResult(d->connection()) : nullptr;
    if (!next) {
        streaming_ = false;
        if (d)
            d->streamEnded(this);
    }
    return next;
}

// Only appends, so every caller clears record_ and types_ beforehand.
void PgResult::takeColumns(const pg_result* result) {
    const int fields = PQnfields(result);
    for (int i = 0; i < fields; ++i) {
        types_.push_back(PQftype(result, i));
        record_.append(QSqlField(QString::fromUtf8(PQfname(result, i)), metaTypeOf(types_.back())));
    }
}

// Hands the name and the generation it was prepared in to the driver, which decides when to
// deallocate it. After that, this result holds no statement.
void PgResult::releaseStatement() {
    if (name_.isEmpty())
        return;
    if (const PgDriver* d = pgDriver())
        d->releaseStatement(name_, generation_);
    name_.clear();
}

bool PgResult::savePrepare(const QString& query) {
    setQuery(query);
    return prepare(query);
}

// Parses the placeholders and prepares on the server at once, so a syntax error shows here. One
// bind slot is made for each distinct name, all unbound.
bool PgResult::prepare(const QString& query) {
    clearRows();
    releaseStatement();
    setAt(QSql::BeforeFirstRow);
    setSelect(false);
    record_.clear();
    types_.clear();
    statement_ = data::serverStatement(query);
    values_.assign(static_cast<size_t>(statement_.names.size()), QVariant());
    bound_.assign(static_cast<size_t>(statement_.names.size()), 0);
    boundByName_ = false;
    unknownName_.clear();
    // A written $n is refused before anything is sent.
    if (!statement_.problem.isEmpty()) {
        setLastError(QSqlError(QStringLiteral("Unable to prepare statement"), statement_.problem,
                               QSqlError::StatementError));
        return false;
    }
    return prepareOnServer();
}

// settle() must come before PQprepare, or a streaming result's pending rows would stand in front
// of the prepare's answer. Parameter types are left for the server to infer from how each $n is
// used.
bool PgResult::prepareOnServer() {
    const PgDriver* d = pgDriver();
    if (!d || !d->connection()) {
        setLastError(closedError(QStringLiteral("Unable to prepare statement")));
        return false;
    }
    d->settle();
    const QByteArray name = d->newStatementName();
    PGresult* result = PQprepare(d->connection(), name.constData(), statement_.text.constData(),
                                 static_cast<int>(statement_.names.size()), nullptr);
    if (PQresultStatus(result) != PGRES_COMMAND_OK) {
        setLastError(d->errorOf(result, QStringLiteral("Unable to prepare statement"),
                                QSqlError::StatementError));
        PQclear(result);
        return false;
    }
    PQclear(result);
    name_ = name;
    // The generation lets exec() notice a reconnect and prepare again.
    generation_ = d->generation();
    return true;
}

// Only names are accepted, matched with their colon. The first placeholder absent from the
// statement is remembered and refused at exec() rather than ignored.
void PgResult::bindValue(const QString& placeholder, const QVariant& value, QSql::ParamType) {
    boundByName_ = true;
    const qsizetype index = statement_.names.indexOf(placeholder);
    if (index < 0) {
        if (unknownName_.isEmpty())
            unknownName_ = placeholder;
        return;
    }
    values_[static_cast<size_t>(index)] = value;
    bound_[static_cast<size_t>(index)] = 1;
}

bool PgResult::exec() {
    clearRows();
    setAt(QSql::BeforeFirstRow);
    setSelect(false);
    setActive(false);
    record_.clear();
    types_.clear();
    rowsAffected_ = -1;
    inserted_ = false;
    insertIdAsked_ = false;
    lastInsertId_ = QVariant();

    // Every parameter gets a value and every value a parameter: a mistyped name would
    // otherwise store NULL unnoticed. Values bound by name serve one execution.
    const qsizetype count = statement_.names.size();
    QString refusal;
    // Named binding is checked whenever something was bound by name or the statement has names: an
    // unknown name first, then the first unbound parameter. Otherwise count is 0, so positional
    // values must also number 0; addBindValue(5) on a statement without placeholders is refused (1
    // against 0).
    if (boundByName_ || count > 0) {
        if (!unknownName_.isEmpty()) {
            refusal = data::binding::unknownName(unknownName_);
        } else {
            for (qsizetype i = 0; i < count && refusal.isEmpty(); ++i) {
                if (!bound_[static_cast<size_t>(i)])
                    refusal = data::binding::unbound(statement_.names.at(i));
            }
        }
    } else if (boundValues().size() != count) {
        refusal = data::binding::countMismatch(count, boundValues().size());
    }
    // Values are moved out and the slots reset before any refusal is reported, so every execution,
    // failed or not, leaves nothing bound for the next.
    std::vector<QVariant> values;
    values.swap(values_);
    values_.assign(static_cast<size_t>(count), QVariant());
    std::fill(bound_.begin(), bound_.end(), 0);
    boundByName_ = false;
    unknownName_.clear();
    if (!refusal.isEmpty()) {
        setLastError(data::binding::error(refusal));
        return false;
    }
    if (!statement_.problem.isEmpty() || statement_.text.isEmpty()) {
        setLastError(QSqlError(QStringLiteral("Unable to execute statement"),
                               statement_.problem.isEmpty() ? QStringLiteral("no statement")
                                                            : statement_.problem,
                               QSqlError::StatementError));
        return false;
    }
    const PgDriver* d = pgDriver();
    if (!d || !d->connection()) {
        setLastError(closedError(QStringLiteral("Unable to execute statement")));
        return false;
    }
    // Prepared on a connection that is gone (or not prepared because the connection was):
    // prepared again on this one.
    if (name_.isEmpty() || generation_ != d->generation()) {
        // The old name belongs to the earlier connection and is dropped without a release.
        name_.clear();
        if (!prepareOnServer())
            return false;
    }

    std::vector<QByteArray> texts(static_cast<size_t>(count));
    std::vector<const char*> pointers(static_cast<size_t>(count), nullptr);
    std::vector<int> lengths(static_cast<size_t>(count), 0);
    std::vector<int> formats(static_cast<size_t>(count), 0);
    // A null QVariant leaves a null pointer and length 0, which libpq sends as SQL NULL. The texts
    // vector keeps each buffer alive until the call returns.
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        if (values[i].isNull())
            continue; // SQL null
        texts[i] = parameterText(values[i], formats[i]);
        pointers[i] = texts[i].constData();
        lengths[i] = static_cast<int>(texts[i].size());
    }
    // noteStatement() numbers this statement so lastInsertId() can later tell whether anything ran
    // after it.
    d->settle();
    // Only forward-only reads are streamed. A statement that may change data is run whole, so no
    // error can arrive after its rows were shown.
    if (isForwardOnly() && readsOnly(statement_.text))
        return execStreamed(pointers, lengths, formats, d->noteStatement());
    PGresult* result = PQexecPrepared(d->connection(), name_.constData(), static_cast<int>(count),
                                      pointers.data(), lengths.data(), formats.data(), 0);
    return takeResult(result, d->noteStatement());
}

// Sends without waiting, then reads the first result. A row means the stream is live and this
// result registers with the driver; anything else is the complete answer and goes to takeResult.
bool PgResult::execStreamed(const std::vector<const char*>& pointers,
                            const std::vector<int>& lengths, const std::vector<int>& formats,
                            quint64 statement) {
    const PgDriver* d = pgDriver();
    PGconn* conn = d->connection();
    if (!PQsendQueryPrepared(conn, name_.constData(), static_cast<int>(pointers.size()),
                             pointers.data(), lengths.data(), formats.data(), 0)) {
        setLastError(d->errorOf(nullptr, QStringLiteral("Unable to execute statement"),
                                QSqlError::StatementError));
        return false;
    }
    // Single-row mode has to be set right after the send, before any result is read.
    PQsetSingleRowMode(conn);
    PGresult* first = PQgetResult(conn);
    if (PQresultStatus(first) != PGRES_SINGLE_TUPLE) {
        // No row: this result is the whole answer, or the error.
        while (PGresult* rest = PQgetResult(conn))
            PQclear(rest);
        return takeResult(first, statement);
    }
    executedAs_ = statement;
    streamed_ = true;
    streaming_ = true;
    d->setStreaming(this);
    result_ = first;
    // current_ is the index of the row held in result_, and each later row replaces it. rows_
    // stays 0.
    current_ = 0;
    takeColumns(first);
    setSelect(true);
    setLastError(QSqlError());
    setActive(true);
    return true;
}

// Runs the text directly, with no server-side prepare. Any :name is refused because nothing can be
// bound to it; the earlier prepared name is released first.
bool PgResult::reset(const QString& query) {
    clearRows();
    releaseStatement();
    setAt(QSql::BeforeFirstRow);
    setSelect(false);
    setActive(false);
    record_.clear();
    types_.clear();
    rowsAffected_ = -1;
    inserted_ = false;
    insertIdAsked_ = false;
    lastInsertId_ = QVariant();
    statement_ = data::serverStatement(query);
    values_.assign(static_cast<size_t>(statement_.names.size()), QVariant());
    bound_.assign(static_cast<size_t>(statement_.names.size()), 0);
    boundByName_ = false;
    unknownName_.clear();
    if (!statement_.problem.isEmpty()) {
        setLastError(QSqlError(QStringLiteral("Unable to execute statement"), statement_.problem,
                               QSqlError::StatementError));
        return false;
    }
    if (!statement_.names.isEmpty()) { // run without preparing: nothing can be bound
        setLastError(data::binding::error(data::binding::unbound(statement_.names.first())));
        return false;
    }
    const PgDriver* d = pgDriver();
    if (!d || !d->connection()) {
        setLastError(closedError(QStringLiteral("Unable to execute statement")));
        return false;
    }
    d->settle();
    // With no parameters, PQexecParams still accepts a single statement only, unlike PQexec with
    // its ';'-separated lists.
    PGresult* result = PQexecParams(d->connection(), statement_.text.constData(), 0, nullptr,
                                    nullptr, nullptr, nullptr, 0);
    return takeResult(result, d->noteStatement());
}

// Owns result: on failure it is freed after its error is read, and on success it is kept only if
// it carries rows. A null result has status PGRES_FATAL_ERROR and is reported through errorOf.
bool PgResult::takeResult(pg_result* result, quint64 statement) {
    const PgDriver* d = pgDriver();
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) {
        if (result &&
            (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH)) {
            abandonCopy(d->connection(), status);
            setLastError(QSqlError(QStringLiteral("Unable to execute statement"),
                                   QStringLiteral("COPY is not supported through a query"),
                                   QSqlError::StatementError));
        } else {
            setLastError(d->errorOf(result, QStringLiteral("Unable to execute statement"),
                                    QSqlError::StatementError));
        }
        PQclear(result);
        return false;
    }
    executedAs_ = statement;
    const char* command = PQcmdStatus(result);
    // The command tag decides. "INSERT 0 3" marks an insert, and only then is the table name
    // taken, for lastInsertId().
    inserted_ = std::strncmp(command, "INSERT", 6) == 0;
    insertTable_ = inserted_ ? insertTarget(statement_.text) : QByteArray();
    const char* tuples = PQcmdTuples(result);
    // "UPDATE 2" gives 2. SELECT, and tags without a count such as CREATE TABLE (empty
    // PQcmdTuples), give -1.
    rowsAffected_ = (*tuples && std::strncmp(command, "SELECT", 6) != 0) ? std::atoi(tuples) : -1;
    if (status == PGRES_TUPLES_OK) {
        result_ = result;
        rows_ = PQntuples(result);
        takeColumns(result);
        setSelect(true);
    } else {
        PQclear(result);
    }
    setLastError(QSqlError());
    setActive(true);
    return true;
}

// A buffered answer allows any index from 0 to rows_ - 1; an index past the end moves after the
// last row.
bool PgResult::fetch(int i) {
    if (streamed_)
        return fetchStreamed(i);
    if (!isActive() || !isSelect() || !result_ || i < 0)
        return false;
    if (i >= rows_) {
        setAt(QSql::AfterLastRow);
        return false;
    }
    setAt(i);
    return true;
}

// Only moves forward: each row read replaces the held one until row i is held. At row 2, fetch(5)
// reads three results and keeps only the last.
bool PgResult::fetchStreamed(int i) {
    if (!isActive() || i < current_)
        return false; // forward only: gone
    while (current_ < i) {
        PGresult* next = nextStreamed();
        if (PQresultStatus(next) == PGRES_SINGLE_TUPLE) {
            PQclear(result_);
            result_ = next;
            ++current_;
            continue;
        }
        // The end: the answer's last, empty result, or an error after the rows read so far.
        if (next && PQresultStatus(next) != PGRES_TUPLES_OK) {
            if (const PgDriver* d = pgDriver())
                setLastError(d->errorOf(next, QStringLiteral("Unable to fetch row"),
                                        QSqlError::StatementError));
        }
        PQclear(next);
        // The rest is drained so the connection is free; nextStreamed's final null ends the stream
        // in the driver.
        while (PGresult* rest = nextStreamed())
            PQclear(rest);
        PQclear(result_);
        result_ = nullptr;
        // Setting current_ to i makes any later fetch of i or below fail.
        current_ = i; // past the end
        setAt(QSql::AfterLastRow);
        return false;
    }
    if (!result_)
        return false;
    setAt(i);
    return true;
}

bool PgResult::fetchFirst() {
    return fetch(0);
}

bool PgResult::fetchLast() {
    // Buffered: the last row is rows_ - 1, and there is none when rows_ is 0.
    if (!streamed_)
        return rows_ > 0 && fetch(rows_ - 1);
    // Forward only: the rows are read to their end, and no last row is kept to stand on.
    while (result_ && fetchStreamed(current_ + 1)) {
    }
    return false;
}

// Reads from the held row; a streamed answer has only its current row. A null cell gives a null
// QVariant of the column's type, so a null int4 yields an int QVariant whose isNull() is true.
QVariant PgResult::data(int field) {
    if (!result_ || at() < 0 || (streamed_ ? at() != current_ : at() >= rows_) || field < 0 ||
        field >= static_cast<int>(types_.size()))
        return QVariant();
    const int row = rowInResult();
    const unsigned oid = types_[static_cast<size_t>(field)];
    if (PQgetisnull(result_, row, field))
        return QVariant(metaTypeOf(oid)); // a null of the column's type
    return columnValue(PQgetvalue(result_, row, field), PQgetlength(result_, row, field), oid);
}

bool PgResult::isNull(int field) {
    if (!result_ || at() < 0 || (streamed_ ? at() != current_ : at() >= rows_) || field < 0 ||
        field >= static_cast<int>(types_.size()))
        return true;
    const int row = rowInResult();
    return PQgetisnull(result_, row, field) != 0;
}

// Only buffered answers know their row count; streamed ones report -1, Qt's unknown size.
int PgResult::size() {
    return isSelect() && result_ && !streamed_ ? rows_ : -1;
}

// Cached after the first call. It needs an INSERT with a recognized target table and at least one
// row, and no other statement run since (statementsRun equals executedAs_), because currval
// belongs to the session and would reflect a later insert.
QVariant PgResult::lastInsertId() const {
    if (!inserted_ || insertTable_.isEmpty() || rowsAffected_ <= 0)
        return QVariant();
    if (insertIdAsked_)
        return lastInsertId_;
    const PgDriver* d = pgDriver();
    if (!d || !d->connection() || d->statementsRun() != executedAs_)
        return QVariant();
    insertIdAsked_ = true;
    d->settle();
    PGconn* conn = d->connection();
    const PGTransactionStatusType transaction = PQtransactionStatus(conn);
    // Any other state, such as a failed transaction, a command in progress or an unknown
    // connection, yields no value.
    if (transaction != PQTRANS_IDLE && transaction != PQTRANS_INTRANS)
        return QVariant();
    // currval() fails when the sequence was not used in the session; inside a transaction
    // that failure must not end the caller's transaction, so it is asked under a savepoint.
    const bool inside = transaction == PQTRANS_INTRANS;
    if (inside)
        PQclear(PQexec(conn, "SAVEPOINT piaoju_insert_id"));
    const char* values[] = {insertTable_.constData()};
    // The table text goes as $1 to both pg_get_serial_sequence and regclass, so a quoted name is
    // read as written.
    PGresult* result = PQexecParams(conn, kInsertIdQuery, 1, nullptr, values, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
    if (ok && PQntuples(result) == 1 && !PQgetisnull(result, 0, 0))
        lastInsertId_ = columnValue(PQgetvalue(result, 0, 0), PQgetlength(result, 0, 0), kInt8);
    PQclear(result);
    if (inside)
        PQclear(PQexec(conn, ok ? "RELEASE SAVEPOINT piaoju_insert_id"
                                : "ROLLBACK TO SAVEPOINT piaoju_insert_id; "
                                  "RELEASE SAVEPOINT piaoju_insert_id"));
    return lastInsertId_;
}

// Drops the rows and any stream but keeps name_, so the prepared statement can run again.
void PgResult::detachFromResultSet() {
    clearRows();
}

// The current PGresult or null. This result keeps owning it, and it changes with each streamed
// row.
QVariant PgResult::handle() const {
    return QVariant::fromValue(static_cast<void*>(result_));
}
