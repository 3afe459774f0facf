#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <memory>

#include "core/database/tables/users_table.h"
#include "platform/clock.h"
#include "platform/provider_container.h"
#include "support/manual_timers.h"
#include "support/temp_folders.h"

namespace varnek {
class Preferences;
}

namespace varnek::testing {

enum class PreferencesState { loads, neverLoaded };

// A state container for the lock's tests: its own preferences file and store folder, a
// pinned clock, manual timers, and three accounts to log in as.
class AutoLockFixture : public ::testing::Test
{
protected:
    AutoLockFixture();
    ~AutoLockFixture() override;

    // Made on first use; later calls give the same container.
    ProviderContainer& container(PreferencesState state = PreferencesState::loads);
    Preferences& prefs() { return *m_prefs; }
    FixedClock& clock() { return m_clock; }
    ManualTimers& timers() { return m_timers; }
    void waitForPreferences();
    // Moves the clock on, then fires the timers that fell due.
    void pass(std::chrono::milliseconds duration);

    // Added to the container's overrides when it is made.
    std::vector<ProviderOverride> m_extraOverrides;

    static inline const QString kPassword = QStringLiteral("s3cret-pass");
    static inline const QString kPin = QStringLiteral("4821");

    // Each adds its account when missing and logs in as it; answers the row.
    User signInWithPassword();
    User signInWithPin();
    User signInWithoutSecret();
    User addUser(const QString& username, const std::optional<QString>& password,
                 const std::optional<QString>& pin, const QString& loginMode);

private:
    User signIn(const User& user, const QString& secret);

    TempFolders m_folders;
    QTemporaryDir m_dir;
    std::shared_ptr<Preferences> m_prefs;
    FixedClock m_clock{QDateTime(QDate(2026, 5, 4), QTime(9, 0))};
    ScopedClock m_scopedClock{m_clock};
    ManualTimers m_timers;
    std::unique_ptr<ProviderContainer> m_container;
};

} // namespace varnek::testing
