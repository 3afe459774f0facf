#include "core/l10n/message_catalogue.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace varnek {
namespace {

const char* const kLanguageNames[] = {"English", "French", "Arabic"};

QSet<QString> markersOf(const QString& text)
{
    static const QRegularExpression marker(QStringLiteral("%\\d+"));
    QSet<QString> found;
    for (const QRegularExpressionMatch& m : marker.globalMatch(text))
        found.insert(m.captured());
    return found;
}

QString markerList(const QSet<QString>& markers)
{
    QStringList sorted(markers.cbegin(), markers.cend());
    sorted.sort();
    return sorted.isEmpty() ? QStringLiteral("none") : sorted.join(QLatin1Char(' '));
}

QString countBase(const QString& key) { return key.left(key.lastIndexOf(QLatin1Char('.'))); }

QString countForm(const QString& key) { return key.mid(key.lastIndexOf(QLatin1Char('.')) + 1); }

} // namespace

bool isCountFormKey(const QString& key)
{
    static const QSet<QString> forms = {QStringLiteral("zero"), QStringLiteral("none"),
                                        QStringLiteral("one"),  QStringLiteral("two"),
                                        QStringLiteral("few"),  QStringLiteral("many"),
                                        QStringLiteral("other")};
    const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && forms.contains(key.mid(dot + 1));
}

ParsedCatalogue parseCatalogue(const QString& fileName, const QString& content,
                               const QList<CatalogueEntry>& previous)
{
    ParsedCatalogue parsed;
    QSet<QString> seen;
    for (const CatalogueEntry& e : previous)
        seen.insert(e.key);
    const QStringList lines = content.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString where = QStringLiteral("%1:%2").arg(fileName).arg(i + 1);
        QStringList cells = line.split(QLatin1Char('\t'));
        if (cells.size() != 4) {
            parsed.problems.append(where + QStringLiteral(": not a key and three texts"));
            continue;
        }
        QString key = cells.at(0);
        // The values an entry inserts are declared for the accessor generator only.
        if (const qsizetype paren = key.indexOf(QLatin1Char('(')); paren > 0)
            key.truncate(paren);
        if (seen.contains(key)) {
            parsed.problems.append(where + QStringLiteral(": the key %1 is given twice").arg(key));
            continue;
        }
        seen.insert(key);
        CatalogueEntry entry{key, {}, where};
        for (int l = 0; l < 3; ++l)
            entry.texts[l] = cells[l + 1].replace(QLatin1String("\\n"), QLatin1String("\n"));
        parsed.entries.append(std::move(entry));
    }
    return parsed;
}

QStringList checkCatalogue(const QList<CatalogueEntry>& entries)
{
    QStringList problems;
    // Counted entries by their key without the form, in catalogue order.
    QStringList countedOrder;
    QHash<QString, QList<const CatalogueEntry*>> counted;
    for (const CatalogueEntry& e : entries) {
        if (isCountFormKey(e.key)) {
            const QString base = countBase(e.key);
            if (!counted.contains(base))
                countedOrder.append(base);
            counted[base].append(&e);
            continue;
        }
        const QSet<QString> english = markersOf(e.texts[CatalogueEntry::En]);
        for (int l = 0; l < 3; ++l) {
            if (e.texts[l].trimmed().isEmpty()) {
                problems.append(QStringLiteral("%1: %2 has no %3 text")
                                    .arg(e.where, e.key, QLatin1String(kLanguageNames[l])));
            } else if (markersOf(e.texts[l]) != english) {
                problems.append(QStringLiteral("%1: %2 inserts %3 in English but %4 in %5")
                                    .arg(e.where, e.key, markerList(english),
                                         markerList(markersOf(e.texts[l])),
                                         QLatin1String(kLanguageNames[l])));
            }
        }
    }
    for (const QString& base : countedOrder) {
        const QList<const CatalogueEntry*>& forms = counted.value(base);
        for (int l = 0; l < 3; ++l) {
            bool hasOther = false;
            for (const CatalogueEntry* form : forms) {
                const QString& text = form->texts[l];
                if (text.isEmpty()) {
                    // A form English writes is one every language writes.
                    if (!form->texts[CatalogueEntry::En].isEmpty())
                        problems.append(
                            QStringLiteral("%1: %2 has no %3 text")
                                .arg(form->where, form->key, QLatin1String(kLanguageNames[l])));
                    continue;
                }
                const QSet<QString> markers = markersOf(text);
                if (countForm(form->key) == QLatin1String("other")) {
                    hasOther = true;
                    // The count of the many is written wherever English writes it.
                    if (markers.isEmpty() && !markersOf(form->texts[CatalogueEntry::En]).isEmpty())
                        problems.append(
                            QStringLiteral("%1: %2 does not write the count in %3")
                                .arg(form->where, form->key, QLatin1String(kLanguageNames[l])));
                }
                if (!markers.isEmpty() && markers != QSet<QString>{QStringLiteral("%1")})
                    problems.append(QStringLiteral("%1: %2 inserts %3 in %4; a counted form "
                                                   "inserts nothing but its count")
                                        .arg(form->where, form->key, markerList(markers),
                                             QLatin1String(kLanguageNames[l])));
            }
            // An .other line English writes is reported above as missing its text.
            const bool otherReported = std::any_of(
                forms.cbegin(), forms.cend(), [](const CatalogueEntry* form) {
                    return countForm(form->key) == QLatin1String("other")
                           && !form->texts[CatalogueEntry::En].isEmpty();
                });
            if (!hasOther && !otherReported)
                problems.append(
                    QStringLiteral("%1: the counted entry %2 has no %3 .other form")
                        .arg(forms.first()->where, base, QLatin1String(kLanguageNames[l])));
        }
    }
    return problems;
}

} // namespace varnek
