#include "platform/url_opener.h"

#include <QDesktopServices>

namespace varnek {
namespace {

// The desktop has no separate "can it be opened" question: openUrl answers false when no
// program takes the link, which is the same answer.
class DesktopUrlOpener final : public UrlOpener
{
public:
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

UrlOpener* g_opener = nullptr;

} // namespace

UrlOpener& UrlOpener::current()
{
    static DesktopUrlOpener desktop;
    return g_opener ? *g_opener : desktop;
}

void UrlOpener::setCurrent(UrlOpener* opener) { g_opener = opener; }

} // namespace varnek
