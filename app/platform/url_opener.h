#pragma once

// Opening a link in the program the desktop chooses for it (a browser, a chat program).
// Everything that launches a link goes through UrlOpener::current(), so tests can record
// the link instead of starting a browser.

#include <QUrl>

namespace varnek {

class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    // Opens `url` outside the app; false when the system has nothing that opens it.
    virtual bool open(const QUrl& url) = 0;

    static UrlOpener& current();
    // Installs `opener` (not owned); nullptr restores the desktop's.
    static void setCurrent(UrlOpener* opener);
};

} // namespace varnek
