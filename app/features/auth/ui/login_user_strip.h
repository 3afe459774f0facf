#pragma once

// The row of accounts on the login page: the active users as avatars, narrowed by section
// chips when the shop has several kinds of staff, the selected one marked, each with when it
// last logged in. A tap only hands the chosen row to the page; it never logs anyone in.
// When the list cannot be read it repairs the users table once and reads it again.

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/database/tables/users_table.h"
#include "platform/async_providers.h"
#include "platform/provider_container.h"

class QLabel;
class QScrollArea;
class QVariantAnimation;

namespace varnek {
class VarnekAvatar;
}

namespace varnek::login {

// The section of a role: "admin", "kitchen", "waiter" or "other".
QString sectionOf(const QString& role);
// The chip label of a section key.
QString sectionLabel(const QString& key, const QString& languageCode);
// When the user last logged in, as the strip says it; none without a last login.
// Times are Unix seconds.
std::optional<QString> formatLastLogin(std::optional<qint64> lastLoginAt, qint64 now,
                                       const QString& languageCode);
// Whether an error text of the users list means the device is out of space.
bool isStorageFullError(const QString& error);

struct StripSizes
{
    int height;
    int itemWidth;
    int spacing;
    int avatar;
};
StripSizes stripSizes(bool compact);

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

class AvatarItem final : public QAbstractButton
{
public:
    AvatarItem(const User& user, bool selected, bool compact, QWidget* parent = nullptr);
    const User& user() const { return m_user; }
    bool isSelected() const { return m_selected; }
    std::optional<QString> lastLoginText() const;
    QString nameText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    User m_user;
    bool m_selected;
    bool m_compact;
    VarnekAvatar* m_avatar;
    QVariantAnimation* m_scale;
};

class AvatarStrip final : public QWidget
{
public:
    AvatarStrip(ProviderContainer& container, std::optional<qint64> selectedId,
                std::function<void(const User&)> onSelect, bool compact, QWidget* parent = nullptr);

    void setSelectedId(std::optional<qint64> id);
    void setCompact(bool compact);

    // The chosen section, as remembered.
    QString rememberedSection() const { return m_section; }
    void chooseSection(const QString& key);
    // What is on screen now.
    QStringList offeredSections() const { return m_offered; }
    QString currentSection() const { return m_current; }
    bool chipsShown() const { return m_chipsShown; }
    QList<AvatarItem*> items() const;
    QScrollArea* row() const { return m_row; }
    // The row's side padding: equal on both sides when centred, 8 when it scrolls.
    int rowPadding() const { return m_padding; }
    // "loading", "list", "empty" or "error".
    QString viewKind() const { return m_viewKind; }
    QString errorMessage() const;
    // How many repairs the strip has started (the error view's automatic one and Retry).
    int repairsStarted() const { return m_repairs; }
    // Runs the repair and reads the list again (the Retry button).
    void retry();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void layoutRow();
    QCoro::Task<> repairAndReload();

    ProviderContainer& m_container;
    std::optional<qint64> m_selectedId;
    std::function<void(const User&)> m_onSelect;
    bool m_compact;
    QString m_section = QStringLiteral("all");
    QStringList m_offered;
    QString m_current = QStringLiteral("all");
    bool m_chipsShown = false;
    QString m_viewKind;
    QString m_error;
    int m_padding = 0;
    int m_repairs = 0;
    // One automatic repair per run of failed reads; a good read arms it again.
    bool m_autoRepairDone = false;
    AsyncValue<std::vector<User>> m_users;

    QWidget* m_chips;
    QScrollArea* m_row;
    QWidget* m_rowContent;
    QWidget* m_status;
    ProviderSubscription m_subscription;
};

} // namespace varnek::login
