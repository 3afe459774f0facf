#include "command_line.h"

#include <QStringDecoder>

namespace varnek::host {

QString strictUtf8ToText(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    return text;
}

QStringList readCommandLineArguments(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(argv[i] ? strictUtf8ToText(QByteArray(argv[i])) : QString());
    return arguments;
}

} // namespace varnek::host
