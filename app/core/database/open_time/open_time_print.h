#pragma once

#include <QDebug>
#include <QString>

#include <exception>

namespace varnek::open_time::detail {

// One line on the debug output: the message followed directly by the error's text.
inline void printFailure(const QString& message, const std::exception& error)
{
    qDebug().noquote() << message + QString::fromUtf8(error.what());
}

} // namespace varnek::open_time::detail
