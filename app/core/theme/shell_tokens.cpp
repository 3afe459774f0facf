#include "core/theme/shell_tokens.h"

#include <QEvent>
#include <QWidget>

#include "core/theme/vk_theme_tokens.h"

namespace varnek {
namespace {

QColor argb(QRgb value) { return QColor::fromRgba(value); }

QColor translucent(QColor colour, double opacity)
{
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

// Rebuilds its widget's sheet when the application's palette or sheet changes (the theme
// installs its tokens before either, so the rebuilt sheet reads the new ones).
class TokenSheet final : public QObject
{
public:
    static constexpr const char* kName = "varnekTokenSheet";

    TokenSheet(QWidget* widget, std::function<QString(const QWidget*)> build)
        : QObject(widget), m_widget(widget), m_build(std::move(build))
    {
        setObjectName(QString::fromLatin1(kName));
        widget->installEventFilter(this);
        apply();
    }

    void apply()
    {
        const QString sheet = m_build(m_widget);
        // Setting a sheet sends the widget a style change of its own: an equal sheet ends it.
        if (sheet != m_widget->styleSheet())
            m_widget->setStyleSheet(sheet);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget
            && (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange
                || event->type() == QEvent::ParentChange))
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_widget;
    std::function<QString(const QWidget*)> m_build;
};

} // namespace

QString cssRgba(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

void setTokenStyleSheet(QWidget* widget, std::function<QString(const QWidget*)> build)
{
    const auto old = widget->findChildren<QObject*>(QString::fromLatin1(TokenSheet::kName),
                                                    Qt::FindDirectChildrenOnly);
    qDeleteAll(old);
    new TokenSheet(widget, std::move(build));
}

VkShellTokens VkShellTokens::light()
{
    VkShellTokens s;
    s.railTop = argb(0xFF101836);
    s.railMiddle = argb(0xFF14204F);
    s.railBottom = argb(0xFF18275E);
    s.railInk = argb(0xFFFFFFFF);
    s.railSelected = argb(0xFF2563EB);
    s.railCloseHover = argb(0x55E53935);
    s.logoStart = argb(0xFF14204F);
    s.logoMiddle = argb(0xFF1E45E0);
    s.logoEnd = argb(0xFF2D5BFF);
    s.onColour = argb(0xFFFFFFFF);
    s.shade = argb(0xFF000000);
    s.dialogCard = argb(0xFFFFFFFF);
    s.dialogTitle = argb(0xFF0F172A);
    s.dialogMessage = argb(0xFF64748B);
    s.dialogBorder = argb(0xFFE6E1D9);
    s.destructive = argb(0xFFDC2626);
    s.destructiveDeep = argb(0xFFB91C1C);
    s.errorPage = argb(0xFFFFFFFF);
    s.errorMessage = argb(0xFF334155);
    s.errorDetailBox = argb(0xFFF1F5F9);
    s.errorDetailBorder = argb(0xFFE2E8F0);
    s.errorDetail = argb(0xFF64748B);
    s.errorAction = argb(0xFF4338CA);
    s.errorActionBorder = argb(0xFFC7D2FE);
    s.errorActionHover = argb(0xFFEEF2FF);
    s.sectionIcon = argb(0xFF1E45E0);
    s.sectionTitle = argb(0xFF14204F);
    s.sectionSubtitle = argb(0xFF857C71);
    s.emptyIcon = argb(0xFFA39A8F);
    s.chipBrand = argb(0xFFEBF0FF);
    s.chipBrandInk = argb(0xFF14204F);
    s.chipSuccess = argb(0xFFE6F7F0);
    s.chipSuccessInk = argb(0xFF0E6B46);
    s.chipWarning = argb(0xFFFEF3C7);
    s.chipWarningInk = argb(0xFF92400E);
    s.chipError = argb(0xFFFDECEC);
    s.chipErrorInk = argb(0xFF991B1B);
    s.chipNeutral = argb(0xFFEAE4DB);
    s.chipNeutralInk = argb(0xFF16130F);
    s.buttonGlow = argb(0xFF7E64E8);
    s.toastAction = argb(0xFF1E45E0);
    s.placeholderPage = argb(0xFFF5F5F5);
    s.placeholderInk = argb(0xFF991B1B);
    return s;
}

VkShellTokens VkShellTokens::dark()
{
    VkShellTokens s = light();
    s.dialogCard = argb(0xFF1E293B);
    s.dialogTitle = argb(0xFFFFFFFF);
    s.dialogMessage = argb(0xFF94A3B8);
    s.dialogBorder = translucent(Qt::white, 0.10);
    return s;
}

VkShellTokens shellTokens(const QWidget* widget)
{
    return isDarkTheme(widget) ? VkShellTokens::dark() : VkShellTokens::light();
}

} // namespace varnek
