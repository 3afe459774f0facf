#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace varnek::testing {

// Reads an application/x-www-form-urlencoded body the way servers do ("+" is a space).
QList<std::pair<QString, QString>> decodeFormBody(const QByteArray& body);

struct FormDataPart
{
    QByteArray name;                    // as quoted on the wire
    std::optional<QByteArray> fileName; // as quoted on the wire
    QByteArray contentType;
    QByteArray content;
};

// Splits a multipart/form-data body on the boundary its content type names. Empty when the
// body does not follow the format: missing boundary, missing closing delimiter, a part
// without its blank line.
std::optional<QList<FormDataPart>> parseFormData(const QByteArray& contentType,
                                                 const QByteArray& body);

} // namespace varnek::testing
