#include <gtest/gtest.h>

#include <QLineEdit>

#include "features/auth/first_password_prompt.h"
#include "features/auth/login_test_store.h"
#include "shared/widgets/secret_prompt_dialog.h"
#include "support/task_result.h"
#include "support/wait.h"

namespace varnek {
namespace {

// The first-run account of an empty store: "admin" without a password.
TEST(FirstPasswordPromptTest, SigningInWithoutAPasswordAsksForOneOfAtLeastFourCharacters)
{
    testing::LoginTestStore store;
    testing::rethrowFailure(store.auth().ready());
    auto* host = store.own(new QWidget);
    host->resize(800, 600);
    host->show();
    auto* prompt = new FirstPasswordPrompt(*store.container, host);

    ASSERT_TRUE(QCoro::waitFor(store.auth().login(QStringLiteral("admin"), QString())));
    ASSERT_TRUE(testing::waitUntil([&] { return prompt->dialog() != nullptr; }));
    QPointer<SecretPromptDialog> dialog = prompt->dialog();
    testing::pumpEvents(50);
    EXPECT_TRUE(dialog->grab().save(testing::loginShotsDir(store.folders)
                                    + QStringLiteral("/first_password_prompt.png")));

    // Too short: refused, the prompt stays and the account still has no password.
    dialog->field()->setText(QStringLiteral("abc"));
    dialog->submit();
    ASSERT_TRUE(
        testing::waitUntil([&] { return !dialog->isBusy() && !dialog->errorText().isEmpty(); }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(store.container->read(authProvider).mustSetPassword);

    dialog->field()->setText(QStringLiteral("s3cret"));
    dialog->submit();
    ASSERT_TRUE(testing::waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
    EXPECT_FALSE(store.container->read(authProvider).mustSetPassword);

    // From now on the account needs that password.
    store.auth().logout();
    EXPECT_FALSE(QCoro::waitFor(store.auth().login(QStringLiteral("admin"), QString())));
    EXPECT_TRUE(
        QCoro::waitFor(store.auth().login(QStringLiteral("admin"), QStringLiteral("s3cret"))));
    QCoreApplication::processEvents();
    EXPECT_EQ(prompt->dialog(), nullptr);
    delete prompt;
}

TEST(FirstPasswordPromptTest, AnAccountWithAPasswordIsNotAskedAndLaterClosesThePrompt)
{
    testing::LoginTestStore store;
    testing::rethrowFailure(store.auth().ready());
    store.addUser({QStringLiteral("salma"), QStringLiteral("cashier"), std::nullopt,
                   QStringLiteral("pass1234")});
    auto* host = store.own(new QWidget);
    host->show();
    auto* prompt = new FirstPasswordPrompt(*store.container, host);

    ASSERT_TRUE(
        QCoro::waitFor(store.auth().login(QStringLiteral("salma"), QStringLiteral("pass1234"))));
    QCoreApplication::processEvents();
    EXPECT_EQ(prompt->dialog(), nullptr);

    ASSERT_TRUE(QCoro::waitFor(store.auth().login(QStringLiteral("admin"), QString())));
    ASSERT_TRUE(testing::waitUntil([&] { return prompt->dialog() != nullptr; }));
    QPointer<SecretPromptDialog> dialog = prompt->dialog();
    dialog->reject();
    ASSERT_TRUE(testing::waitUntil([&] { return dialog.isNull(); }));
    // "Later" keeps the session; the question comes back at the next such sign-in.
    EXPECT_TRUE(store.loggedIn());
    delete prompt;
}

} // namespace
} // namespace varnek
