#include "features/employees/ui/employees_page.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/diagnostics/error_log.h"
#include "core/l10n/current_language.h"
#include "core/providers/auth_provider.h"
#include "core/theme/app_theme.h"
#include "core/ui/material_icon.h"
#include "core/ui/responsive.h"
#include "features/employees/data/employee_repository.h"
#include "features/employees/domain/employee_texts.h"
#include "features/employees/providers/employee_providers.h"
#include "features/employees/ui/employee_form.h"
#include "features/employees/ui/employee_messages.h"
#include "platform/detached_task.h"
#include "shared/widgets/gradient_button.h"
#include "shared/widgets/premium_chip.h"
#include "shared/widgets/vk_confirm_dialog.h"
#include "shared/widgets/vk_paint.h"

namespace varnek {

namespace {

const QString kAdmin = QStringLiteral("admin");
constexpr QRgb kTeal = 0xFF0D9488;
constexpr QRgb kGrey = 0xFF94A3B8;

QString initialOf(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("?")
                          : name.left(name.at(0).isHighSurrogate() ? 2 : 1).toUpper();
}

void paintText(QWidget* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// A filled circle with one letter.
class InitialDisc : public QWidget
{
public:
    InitialDisc(QString letter, QColor colour, QWidget* parent)
        : QWidget(parent), m_letter(std::move(letter)), m_colour(std::move(colour))
    {
        setFixedSize(44, 44);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(Qt::white);
        painter.setFont(vkFont(font(), 18, 800));
        painter.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
    QColor m_colour;
};

// One line of text cut with an ellipsis when it does not fit; optionally struck through.
class ElidedLabel : public QWidget
{
public:
    ElidedLabel(QString text, QFont font, QColor colour, QWidget* parent, bool struck = false)
        : QWidget(parent), m_text(std::move(text)), m_colour(std::move(colour)), m_struck(struck)
    {
        font.setStrikeOut(struck);
        setFont(font);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFixedHeight(QFontMetrics(font).height() + 2);
        setAccessibleName(m_text);
    }
    const QString& text() const { return m_text; }
    QSize sizeHint() const override
    {
        return {QFontMetrics(font()).horizontalAdvance(m_text) + 2, height()};
    }
    // May shrink to a few letters and the ellipsis.
    QSize minimumSizeHint() const override
    {
        return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("M…")), height()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(m_colour);
        const QString shown = QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeading, shown);
    }

private:
    QString m_text;
    QColor m_colour;
    bool m_struck;
};

QToolButton* iconButton(QStringView icon, const QColor& colour, const QString& objectName,
                        QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    button->setIcon(materialIcon(icon, colour));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The rounded card every account row sits on; a click anywhere else than its buttons runs
// `onTap`.
class CardFrame : public QWidget
{
public:
    explicit CardFrame(QWidget* parent, std::function<void()> onTap = {})
        : QWidget(parent), m_onTap(std::move(onTap))
    {
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VkThemeTokens tokens = vk(this);
        painter.setPen(QPen(tokens.border, 1));
        painter.setBrush(tokens.surface);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (m_onTap && event->button() == Qt::LeftButton
            && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// The role icon and the role code in upper case, then an optional summary.
QWidget* roleLine(const QString& role, const QString& summary, QWidget* parent)
{
    const VkThemeTokens tokens = vk(parent);
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const bool admin = role == kAdmin;
    auto* icon = new QLabel(line);
    icon->setPixmap(materialIconPixmap(admin ? u"admin_panel_settings" : u"badge", 15,
                                       admin ? tokens.brand : tokens.muted));
    auto* code = new QLabel(role.toUpper(), line);
    code->setObjectName(QStringLiteral("roleCode"));
    code->setFont(vkFont(code->font(), 11.5, 700));
    paintText(code, admin ? tokens.brand : tokens.muted);
    row->addWidget(icon);
    row->addWidget(code);
    if (!summary.isEmpty()) {
        auto* dot = new QLabel(QStringLiteral("•"), line);
        paintText(dot, tokens.faint);
        auto* text = new QLabel(summary, line);
        text->setObjectName(QStringLiteral("accessSummary"));
        text->setFont(vkFont(text->font(), 11.5, 500));
        paintText(text, tokens.muted);
        row->addWidget(dot);
        row->addWidget(text);
    }
    row->addStretch(1);
    return line;
}

} // namespace

// ---- EmployeeListTab ----

EmployeeListTab::EmployeeListTab(QString emptyText, bool emptyIcon, QWidget* parent)
    : QWidget(parent), m_emptyText(std::move(emptyText)), m_emptyIcon(emptyIcon)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    auto* loading = new QWidget(m_stack);
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* progress = new QProgressBar(loading);
    progress->setObjectName(QStringLiteral("loadingIndicator"));
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    loadingLayout->addWidget(progress, 0, Qt::AlignCenter);
    m_stack->addWidget(loading);

    auto* message = new QWidget(m_stack);
    auto* messageLayout = new QVBoxLayout(message);
    messageLayout->addStretch(1);
    m_icon = new QLabel(message);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setPixmap(materialIconPixmap(u"delete_forever", 72, QColor::fromRgba(kGrey)));
    m_message = new QLabel(message);
    m_message->setObjectName(QStringLiteral("listMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setFont(vkFont(m_message->font(), 14, 500));
    paintText(m_message, vk(parent).muted);
    messageLayout->addWidget(m_icon);
    messageLayout->addWidget(m_message);
    messageLayout->addStretch(1);
    m_stack->addWidget(message);

    auto* scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One holder for the life of the tab; only the cards inside it are made anew.
    auto* holder = new QWidget(scroll);
    m_holder = new QVBoxLayout(holder);
    m_holder->setContentsMargins(0, 0, 0, 0);
    m_cards = new QWidget(holder);
    m_holder->addWidget(m_cards);
    scroll->setWidget(holder);
    m_stack->addWidget(scroll);
}

void EmployeeListTab::display(const AsyncValue<std::vector<User>>& value,
                              const std::function<void(QVBoxLayout*)>& makeCards)
{
    if (value.hasError()) {
        m_icon->hide();
        m_message->setText(pickLanguageText(QStringLiteral("خطأ: "), QStringLiteral("Erreur : "),
                                            QStringLiteral("Error: "))
                           + value.error);
        m_stack->setCurrentIndex(1);
        return;
    }
    if (!value.hasValue()) {
        m_stack->setCurrentIndex(0);
        return;
    }
    if (value.value->empty()) {
        m_icon->setVisible(m_emptyIcon);
        m_message->setText(m_emptyText);
        m_stack->setCurrentIndex(1);
        return;
    }
    // The cards are made anew: the list, the viewer or the language may have changed.
    // The old cards go later: this may run under one of their own click handlers.
    QWidget* old = m_cards;
    old->hide();
    m_holder->removeWidget(old);
    old->setParent(nullptr);
    old->deleteLater();
    m_cards = new QWidget(m_holder->parentWidget());
    m_cards->setObjectName(QStringLiteral("cardsBox"));
    auto* column = new QVBoxLayout(m_cards);
    column->setContentsMargins(16, 12, 16, 96); // room for the floating button
    column->setSpacing(10);
    makeCards(column);
    column->addStretch(1);
    m_holder->addWidget(m_cards);
    m_stack->setCurrentIndex(2);
}

// ---- EmployeesPage ----

EmployeesPage::EmployeesPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container)
{
    setObjectName(QStringLiteral("employeesPage"));
    setAutoFillBackground(true);
    const VkThemeTokens tokens = vk(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(20, 14, 12, 6);
    auto* title = new QLabel(pickLanguageText(QStringLiteral("الموظفون"),
                                              QStringLiteral("Employés"),
                                              QStringLiteral("Employees")),
                             bar);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setFont(vkFont(title->font(), 22, 800));
    m_menuButton = iconButton(u"more_vert", tokens.ink2, QStringLiteral("menuButton"), bar);
    const QString deleteEmployees = pickLanguageText(QStringLiteral("حذف الموظفين"),
                                                     QStringLiteral("Supprimer les employés"),
                                                     QStringLiteral("Delete employees"));
    m_menuButton->setToolTip(QStringLiteral("Delete employees"));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setStyleSheet(
        QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(m_menuButton);
    QAction* clearAll = menu->addAction(materialIcon(u"delete_forever", tokens.danger),
                                        deleteEmployees);
    clearAll->setObjectName(QStringLiteral("clearAllAction"));
    menu->setStyleSheet(QStringLiteral("QMenu::item { color: %1; }").arg(tokens.danger.name()));
    connect(clearAll, &QAction::triggered, this, [this]() {
        runDetached(QStringLiteral("employees_page#_clearAllEmployees"), _clearAllEmployees());
    });
    m_menuButton->setMenu(menu);
    barRow->addWidget(title, 1);
    barRow->addWidget(m_menuButton);
    layout->addWidget(bar);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("employeeTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(true);
    m_tabs->addTab(materialIcon(u"people", tokens.brand),
                   pickLanguageText(QStringLiteral("الموظفون"), QStringLiteral("Employés"),
                                    QStringLiteral("Employees")));
    // Labelled in Arabic in every language.
    m_tabs->addTab(materialIcon(u"delete_forever", tokens.muted), QStringLiteral("المحذوفون"));
    layout->addWidget(m_tabs);

    m_pages = new QStackedWidget(this);
    m_activeTab = new EmployeeListTab(pickLanguageText(QStringLiteral("لا يوجد موظفون بعد"),
                                                       QStringLiteral("Aucun employé"),
                                                       QStringLiteral("No employees yet")),
                                      false, m_pages);
    m_activeTab->setObjectName(QStringLiteral("activeTab"));
    m_trashTab = new EmployeeListTab(QStringLiteral("لا يوجد موظفون محذوفون"), true, m_pages);
    m_trashTab->setObjectName(QStringLiteral("trashTab"));
    m_pages->addWidget(m_activeTab);
    m_pages->addWidget(m_trashTab);
    layout->addWidget(m_pages, 1);

    m_addButton = new GradientButton(pickLanguageText(QStringLiteral("إضافة موظف"),
                                                      QStringLiteral("Ajouter un employé"),
                                                      QStringLiteral("Add employee")),
                                     this);
    m_addButton->setObjectName(QStringLiteral("addEmployeeButton"));
    m_addButton->setIcon(materialIcon(u"person_add", Qt::white));
    m_addButton->setOnPressed([this]() { _openForm(); });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_pages->setCurrentIndex(index);
        m_addButton->setVisible(index == 0);
    });

    m_subscriptions.push_back(container.listen(
        employeesStreamProvider,
        [this](const AsyncValue<std::vector<User>>& value) {
            m_employees = value;
            _rebuild();
        },
        true));
    m_subscriptions.push_back(container.listen(
        deletedEmployeesStreamProvider,
        [this](const AsyncValue<std::vector<User>>& value) {
            m_deleted = value;
            _rebuild();
        },
        true));
    m_subscriptions.push_back(
        container.listen(authProvider, [this](const AuthState&) { _rebuild(); }));
    _rebuild();
}

QString EmployeesPage::_errorMessage(const std::optional<QString>& code)
{
    return EmployeeTexts::pageError(code, currentLanguageCode());
}

bool EmployeesPage::_isViewerOwn(const User& user) const
{
    const std::optional<QString> viewer = m_container.read(authProvider).username;
    return viewer && !viewer->isEmpty() && viewer->compare(user.username, Qt::CaseInsensitive) == 0;
}

void EmployeesPage::_rebuild()
{
    const AuthState auth = m_container.read(authProvider);
    const bool viewerIsAdmin = auth.role == kAdmin;
    m_menuButton->setVisible(viewerIsAdmin);
    const QString lang = currentLanguageCode();
    const VkThemeTokens tokens = vk(this);

    m_activeTab->display(m_employees, [&](QVBoxLayout* column) {
        for (const User& user : *m_employees.value) {
            const bool own = _isViewerOwn(user);
            const bool adminRow = user.role == kAdmin;
            auto* card = new CardFrame(column->parentWidget(), [this, user]() { _openForm(user); });
            card->setObjectName(QStringLiteral("employeeCard_") + user.username);
            auto* row = new QHBoxLayout(card);
            row->setContentsMargins(14, 12, 8, 12);
            row->setSpacing(12);
            row->addWidget(new InitialDisc(
                initialOf(user.username), adminRow ? tokens.brand : QColor::fromRgba(kTeal), card));
            auto* texts = new QVBoxLayout();
            texts->setSpacing(4);
            auto* nameRow = new QHBoxLayout();
            nameRow->setSpacing(6);
            auto* name = new ElidedLabel(user.username, vkFont(font(), 15, 700), tokens.ink, card);
            name->setObjectName(QStringLiteral("username"));
            nameRow->addWidget(name);
            if (own) {
                auto* you = new PremiumChip(pickLanguageText(QStringLiteral("أنت"),
                                                             QStringLiteral("Vous"),
                                                             QStringLiteral("You")),
                                            ChipVariant::success, card);
                you->setObjectName(QStringLiteral("youChip"));
                nameRow->addWidget(you);
            }
            if (!user.active) {
                auto* inactive = new PremiumChip(pickLanguageText(QStringLiteral("غير نشط"),
                                                                  QStringLiteral("Inactif"),
                                                                  QStringLiteral("Inactive")),
                                                 ChipVariant::neutral, card);
                inactive->setObjectName(QStringLiteral("inactiveChip"));
                nameRow->addWidget(inactive);
            }
            nameRow->addStretch(1);
            texts->addLayout(nameRow);
            texts->addWidget(
                roleLine(user.role, EmployeeTexts::accessSummary(user.allowedPages, lang), card));
            row->addLayout(texts, 1);
            const bool locked = adminRow && !viewerIsAdmin;
            auto* edit = iconButton(u"edit", tokens.brand, QStringLiteral("editButton"), card);
            edit->setEnabled(!locked);
            connect(edit, &QToolButton::clicked, this, [this, user]() { _openForm(user); });
            auto* remove = iconButton(u"delete_forever",
                                      own || locked ? tokens.faint : tokens.danger,
                                      QStringLiteral("deleteButton"), card);
            remove->setEnabled(!own && !locked);
            connect(remove, &QToolButton::clicked, this, [this, user]() {
                runDetached(QStringLiteral("employees_page#_confirmDelete"), _confirmDelete(user));
            });
            row->addWidget(edit);
            row->addWidget(remove);
            column->addWidget(card);
        }
    });

    m_trashTab->display(m_deleted, [&](QVBoxLayout* column) {
        for (const User& user : *m_deleted.value) {
            const QString former = EmployeeRepository::displayUsername(user);
            auto* card = new CardFrame(column->parentWidget());
            card->setObjectName(QStringLiteral("deletedCard_") + former);
            auto* row = new QHBoxLayout(card);
            row->setContentsMargins(14, 12, 8, 12);
            row->setSpacing(12);
            row->addWidget(new InitialDisc(initialOf(former), QColor::fromRgba(kGrey), card));
            auto* texts = new QVBoxLayout();
            texts->setSpacing(4);
            auto* name = new ElidedLabel(former, vkFont(font(), 15, 700), tokens.muted, card, true);
            name->setObjectName(QStringLiteral("username"));
            texts->addWidget(name);
            texts->addWidget(roleLine(user.role, QString(), card));
            row->addLayout(texts, 1);
            // Both tooltips are Arabic in every language.
            auto* restore = iconButton(u"restore_from_trash", tokens.success,
                                       QStringLiteral("restoreButton"), card);
            restore->setToolTip(QStringLiteral("استعادة"));
            connect(restore, &QToolButton::clicked, this, [this, user]() {
                runDetached(QStringLiteral("employees_page#_restoreEmployee"),
                            _restoreEmployee(user));
            });
            auto* purge = iconButton(u"delete_forever", tokens.danger,
                                     QStringLiteral("purgeButton"), card);
            purge->setToolTip(QStringLiteral("حذف نهائي"));
            connect(purge, &QToolButton::clicked, this, [this, user]() {
                runDetached(QStringLiteral("employees_page#_confirmPermanentDelete"),
                            _confirmPermanentDelete(user));
            });
            row->addWidget(restore);
            row->addWidget(purge);
            column->addWidget(card);
        }
    });
    _placeAddButton();
}

void EmployeesPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _placeAddButton();
}

void EmployeesPage::_placeAddButton()
{
    const QSize size = m_addButton->sizeHint();
    const int margin = 16;
    const int x = layoutDirection() == Qt::RightToLeft ? margin : width() - margin - size.width();
    m_addButton->setGeometry(QRect(QPoint(x, height() - margin - size.height()), size));
    m_addButton->raise();
}

void EmployeesPage::_openForm(std::optional<User> user)
{
    if (m_formDialog)
        return;
    auto* dialog = new QDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setObjectName(QStringLiteral("employeeFormDialog"));
    dialog->setLayoutDirection(layoutDirection());
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new EmployeeForm(m_container, std::move(user), dialog);
    layout->addWidget(form);
    connect(form, &EmployeeForm::closeRequested, dialog, &QDialog::accept);
    // At most 560 by 720, keeping 16 (narrow windows) or 64 at the sides and 24 above and
    // below inside the window.
    const QWidget* host = window();
    const int side = Responsive::isMobile(this) ? 16 : 64;
    const int width = std::min(EmployeeForm::kMaxWidth, std::max(280, host->width() - 2 * side));
    const int height = std::min(720, std::max(360, host->height() - 48));
    dialog->resize(width, height);
    dialog->setMaximumSize(EmployeeForm::kMaxWidth, 720);
    m_formDialog = dialog;
    dialog->open();
}

void EmployeesPage::_showFailure(const std::exception& error, const QString& method)
{
    logError(QStringLiteral("ui"), QStringLiteral("employees_page#") + method, error);
    showEmployeeMessage(this, QString::fromUtf8(error.what()), EmployeeMessageKind::error);
}

QCoro::Task<bool> EmployeesPage::_reportRefusal(QCoro::Task<EmployeeOpResult> operation,
                                                QString method)
{
    QPointer<EmployeesPage> self(this);
    try {
        const EmployeeOpResult result = co_await std::move(operation);
        if (self && !result.ok)
            showEmployeeMessage(this, _errorMessage(result.error), EmployeeMessageKind::error);
        co_return result.ok;
    } catch (const std::exception& e) {
        if (self)
            _showFailure(e, method);
    }
    co_return false;
}

QCoro::Task<> EmployeesPage::_confirmDelete(User user)
{
    QPointer<EmployeesPage> self(this);
    if (_isViewerOwn(user)) {
        showEmployeeMessage(
            this,
            pickLanguageText(QStringLiteral("لا يمكنك حذف حسابك الخاص أثناء تسجيل الدخول"),
                             QStringLiteral("Vous ne pouvez pas supprimer votre propre compte "
                                            "pendant que vous êtes connecté"),
                             QStringLiteral("You cannot delete your own account while logged in")),
            EmployeeMessageKind::error);
        co_return;
    }
    const QString title = pickLanguageText(QStringLiteral("حذف \"%1\"؟"),
                                           QStringLiteral("Supprimer « %1 » ?"),
                                           QStringLiteral("Delete \"%1\"?"))
                              .arg(user.username);
    auto ask = VkConfirmDialog::show(
        this, title,
        pickLanguageText(QStringLiteral("سيفقد هذا المستخدم صلاحية الوصول فوراً."),
                         QStringLiteral("Cet utilisateur perdra l'accès immédiatement."),
                         QStringLiteral("This user will lose access immediately.")),
        pickLanguageText(QStringLiteral("حذف"), QStringLiteral("Supprimer"),
                         QStringLiteral("Delete")),
        pickLanguageText(QStringLiteral("إلغاء"), QStringLiteral("Annuler"),
                         QStringLiteral("Cancel")));
    const bool confirmed = co_await std::move(ask);
    if (!confirmed || !self)
        co_return;
    auto repository = m_container.read(employeeRepositoryProvider);
    auto task = repository->deleteEmployee(user.id, m_container.read(authProvider).role);
    auto report = _reportRefusal(std::move(task), QStringLiteral("_confirmDelete"));
    co_await std::move(report);
}

QCoro::Task<> EmployeesPage::_confirmPermanentDelete(User user)
{
    QPointer<EmployeesPage> self(this);
    const QString former = EmployeeRepository::displayUsername(user);
    // This dialog speaks Arabic in every language.
    const QString message = QStringLiteral("سيتم حذف \"") + former
                            + QStringLiteral(
                                "\" نهائياً من قاعدة البيانات. لا يمكن التراجع، وقد تظهر السجلات "
                                "القديمة (الفواتير، المهام) بدون اسم موظف.")
                            + QStringLiteral("\n\nهل أنت متأكد؟");
    auto ask = VkConfirmDialog::show(this, QStringLiteral("حذف نهائي"), message,
                                     QStringLiteral("حذف نهائي"), QStringLiteral("إلغاء"));
    const bool confirmed = co_await std::move(ask);
    if (!confirmed || !self)
        co_return;
    auto repository = m_container.read(employeeRepositoryProvider);
    auto task = repository->permanentlyDeleteEmployee(user.id, m_container.read(authProvider).role);
    auto report = _reportRefusal(std::move(task), QStringLiteral("_confirmPermanentDelete"));
    co_await std::move(report);
}

QCoro::Task<> EmployeesPage::_restoreEmployee(User user)
{
    QPointer<EmployeesPage> self(this);
    auto repository = m_container.read(employeeRepositoryProvider);
    const QString former = EmployeeRepository::displayUsername(user);
    auto task = repository->restoreEmployee(user.id);
    auto report = _reportRefusal(std::move(task), QStringLiteral("_restoreEmployee"));
    const bool restored = co_await std::move(report);
    if (restored && self)
        showEmployeeMessage(this,
                            QStringLiteral("تم استعادة الموظف \"") + former + QStringLiteral("\""),
                            EmployeeMessageKind::success);
}

QCoro::Task<> EmployeesPage::_clearAllEmployees()
{
    QPointer<EmployeesPage> self(this);
    auto ask = VkConfirmDialog::show(
        this,
        pickLanguageText(QStringLiteral("حذف جميع الموظفين؟"),
                         QStringLiteral("Supprimer tous les employés ?"),
                         QStringLiteral("Delete all employees?")),
        pickLanguageText(
            QStringLiteral("سيؤدي هذا إلى حذف جميع حسابات الموظفين نهائياً مع الإبقاء على حساب "
                           "المسؤول (admin). سيتم إنشاء نسخة احتياطية تلقائية أولاً."),
            QStringLiteral(
                "Cela supprimera définitivement tous les comptes employés à l'exception du compte "
                "administrateur (admin). Une sauvegarde automatique sera créée au préalable."),
            QStringLiteral("This will permanently delete all employee accounts except the admin "
                           "account. An automatic backup will be created first.")),
        pickLanguageText(QStringLiteral("حذف"), QStringLiteral("Supprimer"),
                         QStringLiteral("Delete")),
        pickLanguageText(QStringLiteral("إلغاء"), QStringLiteral("Annuler"),
                         QStringLiteral("Cancel")));
    const bool confirmed = co_await std::move(ask);
    if (!confirmed || !self)
        co_return;
    ProviderContainer* container = &m_container;
    const PasswordConfirmPrompt prompt = container->read(passwordConfirmPromptProvider);
    auto verify = prompt(
        this, QStringLiteral("Delete employees"),
        pickLanguageText(
            QStringLiteral("أدخل كلمة سر المسؤول لحذف جميع الموظفين."),
            QStringLiteral(
                "Saisissez votre mot de passe administrateur pour supprimer tous les employés."),
            QStringLiteral("Enter your admin password to delete all employees.")),
        pickLanguageText(QStringLiteral("تحقق"), QStringLiteral("Vérifier"),
                         QStringLiteral("Verify")));
    const bool verified = co_await std::move(verify);
    if (!verified || !self)
        co_return;
    const ClearEmployeesAction clear = container->read(clearEmployeesActionProvider);
    auto run = clear();
    const ClearOpResult result = co_await std::move(run);
    if (!self)
        co_return;
    if (result.success)
        showEmployeeMessage(
            this,
            pickLanguageText(
                QStringLiteral("تم حذف جميع الموظفين بنجاح مع الإبقاء على حساب admin"),
                QStringLiteral("Tous les employés ont été supprimés avec succès (sauf admin)"),
                QStringLiteral("All employees cleared successfully (admin kept)")),
            EmployeeMessageKind::success);
    else
        showEmployeeMessage(this, result.message, EmployeeMessageKind::error);
}

} // namespace varnek
