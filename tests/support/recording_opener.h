#pragma once

#include <QUrl>

#include <vector>

#include "platform/url_opener.h"

namespace varnek::testing {

// Records the links the app asks the desktop to open instead of opening them; answers
// `canOpen` (whether the desktop has a program for them).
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
