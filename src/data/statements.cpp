#include "data/statements.h"

#include <QStringList>

namespace sql {

QString text(Statement statement) {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(statement.size()));
    for (const char* line : statement)
        lines << QString::fromUtf8(line);
    return lines.join(QLatin1Char('\n'));
}

} // namespace sql
