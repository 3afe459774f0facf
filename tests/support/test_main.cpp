// One QApplication for the whole runner, offscreen unless the caller chose a platform.
// The desktop folders point into a temporary tree, so no test touches the real home.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ctime>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Dates are tested in the shops' own zone, whose clocks move around Ramadan. ctest's
    // environment list loses everything after its first entry, so the zone is set here.
    if (qEnvironmentVariableIsEmpty("TZ")) {
        qputenv("TZ", "Africa/Casablanca");
        tzset();
    }
    QTemporaryDir home;
    for (const char* variable :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(variable, (home.path() + QLatin1Char('/') + QLatin1String(variable)).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("varnek-tests"));
    QApplication::setApplicationName(QStringLiteral("varnek-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
