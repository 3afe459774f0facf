#pragma once

// The frame around the login form: the brand panel (or its condensed form on narrow
// windows), the page background, the live clock bar with the theme and language switches,
// and the window buttons. It keeps the page's own dark palette whatever the theme mode and
// picks its texts by the UI language.

#include <QAbstractButton>
#include <QDateTime>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/database/tables/users_table.h"
#include "core/providers/app_providers.h"
#include "platform/provider_container.h"

class QLabel;
class QTimer;
class QVariantAnimation;

namespace varnek {
class VarnekAvatar;
struct VkSignInTokens;
} // namespace varnek

namespace varnek::login {

// ---- Texts and painters (pure) ----

// The number in decimal, padded on the left with "0" to two digits.
QString two(int number);
// The date line under the clock: weekday, day, month and year in the language's own order.
QString formatDate(const QDateTime& time, const QString& languageCode);
// The time line: hours, minutes and seconds on the 24-hour clock.
QString formatClockTime(const QDateTime& time);
// The tooltip naming the theme mode in force.
QString themeTooltipFor(ThemeMode mode, const QString& languageCode);
// The mode the theme switch moves to from `mode`: system, light, dark, system.
ThemeMode nextThemeMode(ThemeMode mode);

// The page's dark diagonal gradient and the faint grid over it.
void paintLoginGradient(QPainter& painter, const QRectF& area, const VkSignInTokens& tokens);
void paintSubtleGrid(QPainter& painter, const QRectF& area, const VkSignInTokens& tokens);
// The rising stream of the emblem around the horizontal centre `cx` at animation value `t`.
void paintEnergyStream(QPainter& painter, double cx, double t, const VkSignInTokens& tokens);

// ---- Components ----

// Lies under the whole page and takes no input.
class LoginBackground final : public QWidget
{
public:
    explicit LoginBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A 40 x 40 round button of the frame: one glyph, a translucent face under the pointer.
class FrameIconButton : public QToolButton
{
public:
    explicit FrameIconButton(QWidget* parent = nullptr);
};

class ThemeToggleButton final : public FrameIconButton
{
public:
    ThemeToggleButton(ProviderContainer& container, QWidget* parent = nullptr);
    ThemeMode shownMode() const { return m_mode; }

private:
    void show(ThemeMode mode);

    ProviderContainer& m_container;
    ThemeMode m_mode = ThemeMode::system;
    ProviderSubscription m_subscription;
};

class LanguageToggleButton final : public FrameIconButton
{
public:
    LanguageToggleButton(ProviderContainer& container, QWidget* parent = nullptr);
    // The menu's entries as shown: the flag, the native name and, on the current one, a check.
    QStringList entryTexts() const;
    // What choosing the entry with `code` does (the menu's action).
    void choose(const QString& code);

private:
    void rebuildMenu();

    ProviderContainer& m_container;
    ProviderSubscription m_subscription;
};

// Time over date, the clock icon in front and the two switches at the end of the bar.
class LiveClock final : public QWidget
{
public:
    LiveClock(ProviderContainer& container, QWidget* parent = nullptr);
    QString timeText() const;
    QString dateText() const;
    // Reads the clock again (the 1-second timer's step).
    void tick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QDateTime m_now;
    QLabel* m_time;
    QLabel* m_date;
    QTimer* m_timer;
};

class LoginWindowControls final : public QWidget
{
public:
    LoginWindowControls(ProviderContainer& container, QWidget* parent = nullptr);
    QToolButton* minimizeButton() const { return m_minimize; }
    QToolButton* fullscreenButton() const { return m_fullscreen; }
    QToolButton* closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showFullscreen(bool fullscreen);

    ProviderContainer& m_container;
    QToolButton* m_minimize;
    QToolButton* m_fullscreen;
    QToolButton* m_close;
    QTimer* m_tipDelay;
    QPointer<QWidget> m_tipFor;
    ProviderSubscription m_subscription;
};

// The 220 x 270 animated emblem: the energy stream, the bobbing ringed circle with the shop
// logo, the user's avatar or a storefront, and the app icon with its pulsing glow.
class BrandEmblem final : public QWidget
{
public:
    explicit BrandEmblem(QWidget* parent = nullptr);
    void setLogoPath(const QString& path);
    void setUser(const std::optional<User>& user);
    double value() const { return m_t; }
    void setValue(double t);
    // What the circle shows: "logo", "avatar" or "storefront".
    QString circleContent() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF circleRect() const;

    double m_t = 0;
    QImage m_logo;
    QString m_logoPath;
    std::optional<User> m_user;
    VarnekAvatar* m_avatar;
};

class BrandPanel final : public QWidget
{
public:
    BrandPanel(ProviderContainer& container, std::optional<User> selectedUser,
               std::function<void()> onBadge, QWidget* parent = nullptr);
    void setSelectedUser(const std::optional<User>& user);
    // The shop identity as read (none until read).
    std::optional<QString> storeName() const { return m_storeName; }
    std::optional<QString> logoPath() const { return m_logoPath; }
    BrandEmblem* emblem() const { return m_emblem; }
    // Done reading the shop identity (whatever it found).
    bool identityLoaded() const { return m_identityLoaded; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> _loadStoreIdentity();

    ProviderContainer& m_container;
    BrandEmblem* m_emblem;
    QLabel* m_namePill;
    QVariantAnimation* _energyCtrl;
    std::optional<QString> m_storeName;
    std::optional<QString> m_logoPath;
    bool m_identityStarted = false;
    bool m_identityLoaded = false;
};

class BrandCondensed final : public QWidget
{
public:
    explicit BrandCondensed(QWidget* parent = nullptr);
};

} // namespace varnek::login
