#pragma once

// Checks the preferences file, and the copies that older builds left in earlier folders,
// before anything reads them, and repairs a damaged one: its bytes are kept beside it as
// "<file>.corrupt_<ms>.bak" and the file is rewritten with every value that still reads.
// A repair never throws values away wholesale: what was readable stays, and what was not
// is still in the backup.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace varnek {

// Where the preferences live. The support file is the store's own; under `olderRoot` the
// earlier builds kept theirs in the folders listed by PreferencesSanitizer::olderFolders.
struct PreferencesLocations
{
    QString supportFile;
    QString olderRoot; // empty: no older folders are looked at
};

class PreferencesSanitizer
{
public:
    PreferencesSanitizer() = delete;

    enum class ForceReset { No, Yes };

    static const QString& fileName(); // "preferences.json"
    // Below the older root, in the order they are looked at.
    static const QStringList& olderFolders();

    // The support folder's file, and the folder that holds the app's own data folder as
    // the older root when the support folder sits in its standard place (a moved support
    // folder, as in tests, has no older copies around it).
    static PreferencesLocations defaultLocations();

    // The existing candidates: the support file first, then the older ones, each file once
    // however many paths lead to it.
    static QStringList findPreferencesFiles(const PreferencesLocations& locations);

    // Why the bytes are damaged, or an empty text when they are a sound preferences file.
    static QString damageOf(const QByteArray& bytes);

    // Repairs `path` when it is damaged (or always, when forced); true when it was rewritten.
    // A file that cannot be read, or whose backup cannot be written, is left as it is.
    static bool inspectAndHeal(const QString& path, ForceReset force = ForceReset::No);

    // Heals every damaged candidate; true when at least one was rewritten. Never throws.
    static bool sanitizeOnBoot(const PreferencesLocations& locations = defaultLocations());
    // Rewrites every candidate from what still reads in it, each after its backup; stops at
    // the first that fails. Never throws.
    static void repairNow(const PreferencesLocations& locations = defaultLocations());
};

} // namespace varnek
