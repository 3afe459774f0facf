#include "support/form_data.h"

namespace varnek::testing {
namespace {

// The value of `key="..."` or `key=token` inside a header's parameters.
std::optional<QByteArray> parameter(const QByteArray& header, const QByteArray& key)
{
    for (const QByteArray& raw : header.split(';')) {
        const QByteArray item = raw.trimmed();
        if (!item.startsWith(QByteArray(key + '=')))
            continue;
        QByteArray value = item.mid(key.size() + 1);
        if (value.startsWith('"') && value.endsWith('"') && value.size() >= 2)
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

} // namespace

QList<std::pair<QString, QString>> decodeFormBody(const QByteArray& body)
{
    QList<std::pair<QString, QString>> fields;
    if (body.isEmpty())
        return fields;
    auto decode = [](QByteArray text) {
        text.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
    };
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        fields.append({decode(eq < 0 ? pair : pair.left(eq)),
                       decode(eq < 0 ? QByteArray() : pair.mid(eq + 1))});
    }
    return fields;
}

std::optional<QList<FormDataPart>> parseFormData(const QByteArray& contentType,
                                                 const QByteArray& body)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return std::nullopt;
    const std::optional<QByteArray> boundary = parameter(contentType, "boundary");
    if (!boundary || boundary->isEmpty())
        return std::nullopt;
    const QByteArray first = "--" + *boundary + "\r\n";
    const QByteArray delimiter = "\r\n--" + *boundary;
    if (!body.startsWith(first))
        return std::nullopt;

    QList<FormDataPart> parts;
    qsizetype at = first.size();
    for (;;) {
        const qsizetype next = body.indexOf(delimiter, at);
        if (next < 0)
            return std::nullopt;
        const QByteArray part = body.mid(at, next - at);
        const qsizetype blank = part.indexOf("\r\n\r\n");
        if (blank < 0)
            return std::nullopt;
        FormDataPart parsed;
        for (const QByteArray& line : part.left(blank).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                parsed.name = parameter(value, "name").value_or(QByteArray());
                parsed.fileName = parameter(value, "filename");
            } else if (name == "content-type") {
                parsed.contentType = value;
            }
        }
        parsed.content = part.mid(blank + 4);
        parts.append(parsed);
        at = next + delimiter.size();
        if (body.mid(at, 2) == "--")
            return body.mid(at) == "--\r\n" || body.mid(at) == "--" ? std::optional(parts)
                                                                    : std::nullopt;
        if (body.mid(at, 2) != "\r\n")
            return std::nullopt;
        at += 2;
    }
}

} // namespace varnek::testing
