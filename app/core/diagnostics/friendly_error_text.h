#pragma once

// What the friendly error view says about a view that failed to build: whether the disk is
// full, the lines that locate the failure in the app's code, and the texts of the view.

#include <QString>

namespace varnek {

// What the toolkit hands over for a failed build; either part may be empty.
struct FailedViewDetails
{
    QString errorText;
    QString stackTrace;
};

namespace friendly_error {

// The shared-memory file of the write-ahead log could not be sized, the disk failed or has
// no room left: all of these mean storage full to the user.
bool isStorageFull(const QString& errorText);

// The location lines: the app's own frames (at most 6, each cut to start at its source
// path); without any, the banner lines and at most 12 "#" frames of a stack without
// symbol names; without those either, the first 12 non-empty lines.
QString appFrames(const QString& stackTrace);

// The message at the top of the view.
QString message(const QString& errorText);
// The detail box's text: the location lines, then the first line of the error text.
QString detailText(const FailedViewDetails& details);

} // namespace friendly_error
} // namespace varnek
