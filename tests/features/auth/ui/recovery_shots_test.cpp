// Pictures of the password prompts and the recovery dialogs in French and Arabic, light and
// dark, for a person to look at. Runs only when VARNEK_SHOTS_DIR names a folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimeZone>

#include "core/l10n/current_language.h"
#include "core/security/master_reset_service.h"
#include "core/theme/app_theme.h"
#include "features/auth/ui/forgot_password_dialog.h"
#include "platform/clock.h"
#include "shared/widgets/admin_password_prompt.h"
#include "shared/widgets/password_confirm_dialog.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

TEST(RecoveryShotsTest, PromptsAndRecoveryDialogs)
{
    const QString folder = qEnvironmentVariable("VARNEK_SHOTS_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VARNEK_SHOTS_DIR not set";
    QDir().mkpath(folder);
    testing::TempFolders folders;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    FixedClock clock(QDateTime(QDate(2026, 3, 14), QTime(10, 0), QTimeZone::utc()));
    ScopedClock scopedClock(clock);
    PasswordVerifier never = [](QString) -> QCoro::Task<bool> { co_return false; };

    for (const bool dark : {false, true}) {
        for (const QString& language : {QStringLiteral("fr"), QStringLiteral("ar")}) {
            setCurrentLanguageCode(language);
            const QColor brand = QColor::fromRgba(0xFF1E45E0);
            AppTheme::applyTheme(*app, dark ? AppTheme::darkTheme(language, brand)
                                            : AppTheme::lightTheme(language, brand));
            QWidget screen;
            screen.setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft
                                                                      : Qt::LeftToRight);
            screen.resize(1000, 800);
            screen.show();
            const QString tag = QStringLiteral("%1_%2").arg(
                dark ? QStringLiteral("dark") : QStringLiteral("light"), language);
            auto save = [&](QWidget* widget, const QString& name) {
                widget->adjustSize();
                testing::pumpEvents(300);
                EXPECT_TRUE(
                    widget->grab().save(QStringLiteral("%1/%2_%3.png").arg(folder, name, tag)));
            };

            AdminPwdDialog gate(QString(), never, &screen);
            gate.show();
            gate.field()->setText(QStringLiteral("secret"));
            gate.submit();
            testing::waitUntil([&] { return !gate.isBusy(); });
            save(&gate, QStringLiteral("admin_gate"));

            PasswordConfirmDialog confirm(
                language == QLatin1String("ar") ? QStringLiteral("مسح الطلبات")
                                                : QStringLiteral("Effacer les commandes"),
                language == QLatin1String("ar")
                    ? QStringLiteral("سيتم حذف كل الطلبات نهائياً.")
                    : QStringLiteral("Toutes les commandes seront supprimées définitivement."),
                language == QLatin1String("ar") ? QStringLiteral("مسح") : QStringLiteral("Effacer"),
                never, &screen);
            confirm.show();
            save(&confirm, QStringLiteral("password_confirm"));

            PasswordRecoverySources sources;
            sources.readDeviceId = []() -> QCoro::Task<QString> {
                co_return QStringLiteral("VNK-DEV-AB12-CD34-EF56-7890");
            };
            sources.supportWhatsApp = QStringLiteral("+212 600 000 000");
            sources.supportEmail = QStringLiteral("support@example.com");
            ForgotPasswordDialog forgot(sources, {}, &screen);
            forgot.show();
            testing::waitUntil([&] { return !forgot.isLoading(); });
            save(&forgot, QStringLiteral("forgot_password"));

            MasterResetService::setRecoveryKey(QString(74, QLatin1Char('k')));
            ResetCodeDialog codePhase(QStringLiteral("VNK-DEV-AB12"), QStringLiteral("shop"), {},
                                      &screen);
            codePhase.show();
            for (int attempt = 0; attempt < 5; ++attempt) {
                codePhase.findChild<QLineEdit*>(QStringLiteral("resetCodeField"))
                    ->setText(QStringLiteral("AAAA-BBBB-CCCC"));
                codePhase.verify();
                testing::waitUntil([&] { return !codePhase.isBusy(); });
            }
            save(&codePhase, QStringLiteral("reset_code_locked"));

            ResetCodeDialog passwordPhase(QStringLiteral("VNK-DEV-AB12"), QStringLiteral("shop"),
                                          {}, &screen);
            passwordPhase.show();
            passwordPhase.findChild<QLineEdit*>(QStringLiteral("resetCodeField"))
                ->setText(MasterResetService::generateCode(
                    clock.now(), QStringLiteral("VNK-DEV-AB12"), QStringLiteral("shop")));
            passwordPhase.verify();
            testing::waitUntil([&] { return passwordPhase.isVerified(); });
            passwordPhase.findChild<QLineEdit*>(QStringLiteral("resetNewPassword"))
                ->setText(QStringLiteral("abc"));
            passwordPhase.save();
            save(&passwordPhase, QStringLiteral("reset_new_password"));
            MasterResetService::clearRecoveryKey();
        }
    }
    setCurrentLanguageCode(QStringLiteral("en"));
    app->setStyleSheet(QString());
}

} // namespace
} // namespace varnek
