#pragma once

#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>

namespace varnek::testing {

// Collects what the code under test prints on the debug output for as long as it lives.
class PrintedLines
{
public:
    PrintedLines()
    {
        current() = &lines;
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) {
                if (current())
                    current()->append(message);
            });
    }
    ~PrintedLines()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    PrintedLines(const PrintedLines&) = delete;
    PrintedLines& operator=(const PrintedLines&) = delete;

    QStringList startingWith(const QString& prefix) const
    {
        return lines.filter(
            QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix)));
    }

    QStringList lines;

private:
    static QStringList*& current()
    {
        static QStringList* target = nullptr;
        return target;
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace varnek::testing
