#pragma once

// A link opener that records what it was asked to open instead of starting a program, and
// answers as the test says.

#include <QUrl>

#include <vector>

#include "platform/url_opener.h"

namespace varnek::testing {

class RecordingOpener final : public UrlOpener
{
public:
    bool open(const QUrl& url) override
    {
        opened.push_back(url);
        return canOpen;
    }
    std::vector<QUrl> opened;
    bool canOpen = true;
};

} // namespace varnek::testing
