#include "core/l10n/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>
#include <QTranslator>

#include <memory>

namespace varnek {
namespace {

struct Loaded
{
    std::unique_ptr<QTranslator> translator;
    QString code;
};

Loaded& loaded()
{
    static Loaded state;
    return state;
}

} // namespace

bool loadQtTranslations(const QString& code, const QString& folder)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Translators belong to the application's thread.
    if (!app || QThread::currentThread() != app->thread())
        return false;
    Loaded& state = loaded();
    if (state.translator) {
        QCoreApplication::removeTranslator(state.translator.get());
        state.translator.reset();
        state.code.clear();
    }
    if (code.isEmpty() || code == QLatin1String("en"))
        return false;
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                                          : folder;
    auto translator = std::make_unique<QTranslator>();
    // "qt_<code>" names the catalogues of every Qt module; "qtbase_<code>" alone holds the
    // dialogs' texts where only that one is installed.
    const QLocale locale(code);
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), from)
        && !translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), from))
        return false;
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    state.translator = std::move(translator);
    state.code = code;
    return true;
}

QString loadedQtTranslationsCode() { return loaded().code; }

} // namespace varnek
