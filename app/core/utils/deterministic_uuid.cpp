#include "core/utils/deterministic_uuid.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QUuid>

namespace varnek {
namespace {

void appendUtf8(QByteArray& out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

// UTF-8 for every well-formed text (so the standard test vectors hold); a lone surrogate is
// kept as its own code unit instead of becoming U+FFFD, which would make distinct seeds equal.
QByteArray seedBytes(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 3);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n
            && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(c, text.at(i + 1).unicode()));
            ++i;
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

} // namespace

QString nameBasedUuidV5(const QString& namespaceUuid, const QString& name)
{
    const QUuid ns(namespaceUuid);
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    sha1.addData(ns.toRfc4122());
    sha1.addData(seedBytes(name));
    QByteArray digest = sha1.result().left(16);
    digest[6] = char((digest[6] & 0x0F) | 0x50); // version 5
    digest[8] = char((digest[8] & 0x3F) | 0x80); // RFC 4122 variant
    return QUuid::fromRfc4122(digest).toString(QUuid::WithoutBraces).toLower();
}

QString deterministicUuid(const QString& seed)
{
    return nameBasedUuidV5(QString::fromLatin1(kDeterministicUuidNamespace), seed);
}

} // namespace varnek
