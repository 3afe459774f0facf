#pragma once

// The message catalogue as data: the entries of its .tsv files (key, English, French, Arabic)
// and the check that every entry can be shown in all three languages. The program reads the
// files from its resources; the check runs in the tests over the same files.

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace varnek {

struct CatalogueEntry
{
    enum Language { En = 0, Fr = 1, Ar = 2 };

    // Without the declaration of inserted values ("lastBackupAt(time)" reads "lastBackupAt").
    QString key;
    // English, French, Arabic; an empty text is a count form the language does not use.
    std::array<QString, 3> texts;
    // "catalogue.tsv:12", for messages.
    QString where;
};

struct ParsedCatalogue
{
    QList<CatalogueEntry> entries;
    // Lines that are not a key and three texts, and keys given twice.
    QStringList problems;
};

// One .tsv file's entries; "\n" in a text is a line break. `previous` holds the entries of the
// files read before, so that a key repeated across files is reported.
ParsedCatalogue parseCatalogue(const QString& fileName, const QString& content,
                               const QList<CatalogueEntry>& previous = {});

// True when the key is one form of a counted entry (".zero", ".none", ".one", ".two", ".few",
// ".many" or ".other").
bool isCountFormKey(const QString& key);

// What keeps an entry from showing in every language, one message per fault: a named entry
// needs three texts inserting the same values (%1, %2, ...); a counted entry needs its .other
// form in each language, each form written in English written in all three, and a form may
// insert nothing but its count.
QStringList checkCatalogue(const QList<CatalogueEntry>& entries);

} // namespace varnek
