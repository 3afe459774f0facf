#pragma once

// What runs before the first screen: the preferences file is checked and repaired before
// anything reads it, the store's database is chosen, the bundled root certificate is
// trusted, the error hooks go in and the running version is read. A failure here reaches only the debug output: the error log
// cannot take it yet.

#include <QString>

#include <functional>
#include <vector>

namespace varnek {

struct PreRunStep
{
    QString name;
    std::function<void()> run;
};

// Steps of later subsystems that must run before the UI (the store workspaces choose the
// active store's database here); run in the order added, after the preferences check.
std::vector<PreRunStep>& beforeRunSteps();

// The whole pre-run sequence, in order. Never throws.
void runPreRunSteps();

// Routes fatal and critical messages of Qt and of the app to the error log (kind
// "platform", source "uncaught"), and hands them to the handler that was there: a
// critical one first, a fatal one only once its row is written (the process ends after
// it). Installing twice does nothing.
void installErrorHooks();

} // namespace varnek
