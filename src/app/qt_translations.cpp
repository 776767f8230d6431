#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

namespace {

// The few words of Qt's dialogs that its Chinese translation leaves in English: the type
// column of the file dialogs ("Folder" beside every folder). Files get their type from the
// MIME database, which is Chinese already.
class MissingQtWords : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override {
        struct Word {
            const char* context;
            const char* english;
            const char* chinese;
        };
        static constexpr Word kWords[] = {
            {"QAbstractFileIconProvider", "Folder", "文件夹"},
            {"QAbstractFileIconProvider", "File Folder", "文件夹"},
            {"QAbstractFileIconProvider", "File", "文件"},
            {"QAbstractFileIconProvider", "Drive", "驱动器"},
            {"QAbstractFileIconProvider", "Shortcut", "快捷方式"},
            {"QAbstractFileIconProvider", "Alias", "快捷方式"},
            {"QAbstractFileIconProvider", "Unknown", "未知"},
        };
        if (!context || !sourceText)
            return {};
        for (const Word& word : kWords)
            if (std::strcmp(context, word.context) == 0 &&
                std::strcmp(sourceText, word.english) == 0)
                return QString::fromUtf8(word.chinese);
        return {};
    }
};

} // namespace

bool loadQtTranslations(QCoreApplication& app) {
    // Chinese whatever the machine's locale: every other text of the program is Chinese too.
    // The dates and units Qt's dialogs show follow the default locale.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    QCoreApplication::installTranslator(new MissingQtWords(&app));
    auto* translator = new QTranslator(&app);
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
