#pragma once

#include <QString>

namespace varnek {

// The three folders the app keeps files in. Real runs take them from the desktop's
// standard locations; tests point all three below one temporary root.
class AppFolders
{
public:
    enum class Kind { Support, Documents, Temporary };

    // Creates the folder when it is missing; returns its absolute path.
    static QString path(Kind kind);
    static QString support() { return path(Kind::Support); }
    static QString documents() { return path(Kind::Documents); }
    static QString temporary() { return path(Kind::Temporary); }

    // Every folder is taken below `root` ("support", "documents", "tmp") until reset.
    static void overrideRoot(const QString& root);
    static void resetOverride();
};

} // namespace varnek
