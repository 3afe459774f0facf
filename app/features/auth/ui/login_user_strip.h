#pragma once

// The row of accounts on the login page: the active users as avatars, narrowed by section
// chips when the shop has several kinds of staff, the selected one marked, each with when it
// last logged in. A tap only hands the chosen row to the page; it never logs anyone in.
// When the list cannot be read it repairs the users table once and reads it again.

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/database/tables/users_table.h"
#include "features/auth/ui/login_user_delegate.h"
#include "features/auth/ui/login_user_list_model.h"
#include "platform/provider_container.h"

#include <qcoro/qcorotask.h>

class QLabel;
class QStackedWidget;

namespace varnek::login {

class LoginUserListView;

// Whether an error text of the users list means the device is out of space.
bool isStorageFullError(const QString& error);

class SectionChip final : public QAbstractButton
{
public:
    SectionChip(const QString& label, bool chosen, QWidget* parent = nullptr);
    bool isChosen() const { return m_chosen; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_chosen;
};

class AvatarStrip final : public QWidget
{
public:
    AvatarStrip(ProviderContainer& container, std::optional<qint64> selectedId,
                std::function<void(const User&)> onSelect, bool compact, QWidget* parent = nullptr);

    void setSelectedId(std::optional<qint64> id);
    void setCompact(bool compact);

    // The chosen section, as remembered.
    QString rememberedSection() const { return m_model->rememberedSection(); }
    void chooseSection(const QString& key);
    // What is on screen now.
    QStringList offeredSections() const;
    QString currentSection() const { return m_model->currentSection(); }
    bool chipsShown() const { return m_chipsShown; }
    // The accounts shown, in the order of the row.
    LoginUserListModel* model() const { return m_model; }
    LoginUserListView* row() const { return m_row; }
    // The row's side padding: equal on both sides when centred, 8 when it scrolls.
    int rowPadding() const;
    // "loading", "list", "empty" or "error".
    QString viewKind() const;
    QString errorMessage() const;
    // How many repairs the strip has started (the error view's automatic one and Retry).
    int repairsStarted() const { return m_repairs; }
    // Runs the repair and reads the list again (the Retry button).
    void retry();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showStatus();
    void rebuildChips();
    QCoro::Task<> repairAndReload();

    ProviderContainer& m_container;
    std::function<void(const User&)> m_onSelect;
    LoginUserListModel* m_model;
    bool m_chipsShown = false;
    int m_repairs = 0;
    // One automatic repair per run of failed reads; a good read arms it again.
    bool m_autoRepairDone = false;

    QWidget* m_chips;
    QStackedWidget* m_body;
    LoginUserListView* m_row;
    QLabel* m_errorText;
};

} // namespace varnek::login
