#include "features/employees/ui/employees_page.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/diagnostics/error_log.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/providers/auth_provider.h"
#include "core/theme/app_theme.h"
#include "core/theme/token_roles.h"
#include "core/ui/material_icon.h"
#include "core/ui/responsive.h"
#include "features/employees/data/employee_repository.h"
#include "features/employees/domain/employee_texts.h"
#include "features/employees/providers/employee_providers.h"
#include "features/employees/ui/employee_form.h"
#include "features/employees/ui/employee_list_model.h"
#include "features/employees/ui/employee_list_view.h"
#include "features/employees/ui/employee_messages.h"
#include "platform/detached_task.h"
#include "shared/widgets/gradient_button.h"
#include "shared/widgets/icon_tab_bar.h"
#include "shared/widgets/vk_confirm_dialog.h"
#include "shared/widgets/vk_paint.h"

namespace varnek {

namespace {

void paintText(QWidget* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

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

EmployeeViewer viewerOf(const AuthState& auth) { return {auth.username, auth.role}; }

} // namespace

// ---- EmployeeListTab ----

EmployeeListTab::EmployeeListTab(EmployeeRowKind kind, QString emptyText, bool emptyIcon,
                                 QWidget* parent)
    : QWidget(parent), m_model(new EmployeeListModel(this)), m_emptyText(std::move(emptyText)),
      m_emptyIcon(emptyIcon)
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
    m_icon->setPixmap(materialIconPixmap(u"delete_forever", 72, vk(parent).retired));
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

    m_view = new EmployeeListView(kind, m_stack);
    m_view->setObjectName(kind == EmployeeRowKind::current ? QStringLiteral("employeeList")
                                                           : QStringLiteral("deletedList"));
    m_view->setModel(m_model);
    m_stack->addWidget(m_view);

    connect(m_model, &EmployeeListModel::statusChanged, this, &EmployeeListTab::_showStatus);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &EmployeeListTab::_showStatus);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &EmployeeListTab::_showStatus);
    connect(m_model, &QAbstractItemModel::modelReset, this, &EmployeeListTab::_showStatus);
    _showStatus();
}

void EmployeeListTab::_showStatus()
{
    switch (m_model->status()) {
    case EmployeeListStatus::failed:
        m_icon->hide();
        m_message->setText(currentLocalizations().errorWithDetails(m_model->errorText()));
        m_stack->setCurrentIndex(1);
        return;
    case EmployeeListStatus::loading:
        // A list loading again keeps showing the accounts it had.
        if (m_model->rowCount() == 0) {
            m_stack->setCurrentIndex(0);
            return;
        }
        break;
    case EmployeeListStatus::ready:
        if (m_model->rowCount() == 0) {
            m_icon->setVisible(m_emptyIcon);
            m_message->setText(m_emptyText);
            m_stack->setCurrentIndex(1);
            return;
        }
        break;
    }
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
    auto* title = new QLabel(currentLocalizations().employeesPageTitle(), bar);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setFont(vkFont(title->font(), 22, 800));
    m_menuButton = iconButton(u"more_vert", tokens.ink2, QStringLiteral("menuButton"), bar);
    const QString deleteEmployees = currentLocalizations().employeesPageDeleteEmployees();
    m_menuButton->setToolTip(QStringLiteral("Delete employees"));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setStyleSheet(
        QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(m_menuButton);
    QAction* clearAll = menu->addAction(materialIcon(u"delete_forever", tokens.danger),
                                        deleteEmployees);
    clearAll->setObjectName(QStringLiteral("clearAllAction"));
    setTokenStyleSheet(menu, [](const QWidget* w) {
        return QStringLiteral("QMenu::item { color: %1; }").arg(vk(w).danger.name());
    });
    connect(clearAll, &QAction::triggered, this, [this]() {
        runDetached(QStringLiteral("employees_page#_clearAllEmployees"), _clearAllEmployees());
    });
    m_menuButton->setMenu(menu);
    barRow->addWidget(title, 1);
    barRow->addWidget(m_menuButton);
    layout->addWidget(bar);

    m_tabs = new IconTabBar(this);
    m_tabs->setObjectName(QStringLiteral("employeeTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(true);
    m_tabs->addTab(materialIcon(u"people", tokens.brand),
                   currentLocalizations().employeesPageTitle());
    m_tabs->addTab(materialIcon(u"delete_forever", tokens.muted),
                   currentLocalizations().employeesTrashTab());
    layout->addWidget(m_tabs);

    m_pages = new QStackedWidget(this);
    m_activeTab = new EmployeeListTab(EmployeeRowKind::current,
                                      currentLocalizations().employeesPageNoEmployeesYet(), false,
                                      m_pages);
    m_activeTab->setObjectName(QStringLiteral("activeTab"));
    m_trashTab = new EmployeeListTab(EmployeeRowKind::retired,
                                     currentLocalizations().employeesTrashEmpty(), true,
                                     m_pages);
    m_trashTab->setObjectName(QStringLiteral("trashTab"));
    m_pages->addWidget(m_activeTab);
    m_pages->addWidget(m_trashTab);
    layout->addWidget(m_pages, 1);
    for (EmployeeListTab* tab : {m_activeTab, m_trashTab}) {
        EmployeeListModel* model = tab->model();
        connect(tab->view(), &EmployeeListView::actionRequested, this,
                [this, model](EmployeeRowAction action, const QModelIndex& index) {
                    _onRowAction(action, model->userAt(index.row()));
                });
    }

    m_addButton = new GradientButton(currentLocalizations().employeesPageAddEmployee(), this);
    m_addButton->setObjectName(QStringLiteral("addEmployeeButton"));
    m_addButton->setIcon(materialIcon(u"person_add", tokens.onColour));
    m_addButton->setOnPressed([this]() { _openForm(); });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_state.selectTab(index == 0 ? EmployeesTab::current : EmployeesTab::retired);
    });
    connect(&m_state, &NotifierBase::changed, this, &EmployeesPage::_applyState);

    m_activeTab->model()->watch(container, employeesStreamProvider);
    m_trashTab->model()->watch(container, deletedEmployeesStreamProvider);
    m_subscriptions.push_back(container.listen(
        authProvider, [this](const AuthState& auth) { m_state.setViewer(viewerOf(auth)); }, true));
    _applyState();
}

QString EmployeesPage::_errorMessage(const std::optional<QString>& code)
{
    return EmployeeTexts::pageError(code, currentLanguageCode());
}

void EmployeesPage::_applyState()
{
    const EmployeesPageState& state = m_state.state();
    const int tab = state.tab == EmployeesTab::current ? 0 : 1;
    m_tabs->setCurrentIndex(tab);
    m_pages->setCurrentIndex(tab);
    m_menuButton->setVisible(state.menuVisible());
    m_addButton->setVisible(state.addButtonVisible());
    m_activeTab->model()->setViewer(state.viewer);
    m_trashTab->model()->setViewer(state.viewer);
    _placeAddButton();
}

void EmployeesPage::_onRowAction(EmployeeRowAction action, const User& user)
{
    switch (action) {
    case EmployeeRowAction::open:
    case EmployeeRowAction::edit: _openForm(user); return;
    case EmployeeRowAction::retire:
        runDetached(QStringLiteral("employees_page#_confirmDelete"), _confirmDelete(user));
        return;
    case EmployeeRowAction::restore:
        runDetached(QStringLiteral("employees_page#_restoreEmployee"), _restoreEmployee(user));
        return;
    case EmployeeRowAction::purge:
        runDetached(QStringLiteral("employees_page#_confirmPermanentDelete"),
                    _confirmPermanentDelete(user));
        return;
    }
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
    if (m_state.state().viewer.owns(user)) {
        showEmployeeMessage(this, currentLocalizations().employeesPageCannotDeleteOwnAccount(),
                            EmployeeMessageKind::error);
        co_return;
    }
    const QString title = currentLocalizations().deleteNamedConfirm(user.username);
    auto ask = VkConfirmDialog::show(
        this, title, currentLocalizations().employeesPageUserLosesAccess(),
        currentLocalizations().employeesPageDelete(), currentLocalizations().employeesPageCancel());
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
    const AppLocalizations& texts = currentLocalizations();
    auto ask = VkConfirmDialog::show(this, texts.employeesTrashPurge(),
                                     texts.employeesTrashPurgeMessage(former),
                                     texts.employeesTrashPurge(), texts.employeesTrashCancel());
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
                            currentLocalizations().employeesTrashRestored(former),
                            EmployeeMessageKind::success);
}

QCoro::Task<> EmployeesPage::_clearAllEmployees()
{
    QPointer<EmployeesPage> self(this);
    auto ask = VkConfirmDialog::show(this, currentLocalizations().employeesPageDeleteAllQuestion(),
                                     currentLocalizations().employeesPageDeleteAllWarning(),
                                     currentLocalizations().employeesPageDelete(),
                                     currentLocalizations().employeesPageCancel());
    const bool confirmed = co_await std::move(ask);
    if (!confirmed || !self)
        co_return;
    ProviderContainer* container = &m_container;
    const PasswordConfirmPrompt prompt = container->read(passwordConfirmPromptProvider);
    auto verify = prompt(this, QStringLiteral("Delete employees"),
                         currentLocalizations().employeesPageDeleteAllPassword(),
                         currentLocalizations().employeesPageVerify());
    const bool verified = co_await std::move(verify);
    if (!verified || !self)
        co_return;
    const ClearEmployeesAction clear = container->read(clearEmployeesActionProvider);
    auto run = clear();
    const ClearOpResult result = co_await std::move(run);
    if (!self)
        co_return;
    if (result.success)
        showEmployeeMessage(this, currentLocalizations().employeesPageAllCleared(),
                            EmployeeMessageKind::success);
    else
        showEmployeeMessage(this, result.message, EmployeeMessageKind::error);
}

} // namespace varnek
