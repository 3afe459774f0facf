#include "features/employees/ui/employee_form.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/auth/permission_catalog.h"
#include "core/diagnostics/error_log.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/providers/auth_provider.h"
#include "core/theme/app_theme.h"
#include "core/ui/material_icon.h"
#include "features/employees/domain/employee_texts.h"
#include "features/employees/domain/permission_pages.h"
#include "features/employees/providers/employee_providers.h"
#include "features/employees/ui/employee_form_parts.h"
#include "features/employees/ui/employee_messages.h"
#include "platform/detached_task.h"
#include "shared/widgets/gradient_button.h"
#include "shared/widgets/varnek_avatar.h"
#include "shared/widgets/vk_paint.h"

namespace varnek {

namespace {

const QString kAdmin = QStringLiteral("admin");
const QString kPin = QStringLiteral("pin");
const QString kPassword = QStringLiteral("password");

QStringList roleCodes()
{
    return {RoleCodes::admin, RoleCodes::manager, RoleCodes::cashier,      RoleCodes::storekeeper,
            RoleCodes::staff, RoleCodes::waiter,  RoleCodes::kitchenStaff, RoleCodes::kitchenChef};
}

QString presetForRole(const QString& role)
{
    if (role == RoleCodes::admin || role == RoleCodes::manager || role == RoleCodes::storekeeper)
        return role;
    if (role == RoleCodes::staff || role == RoleCodes::waiter || role == RoleCodes::kitchenStaff
        || role == RoleCodes::kitchenChef)
        return QStringLiteral("staff");
    return QStringLiteral("cashier");
}

QStringList initialPages(const std::optional<User>& user)
{
    if (!user)
        return {QStringLiteral("cash_register"), QStringLiteral("products"),
                QStringLiteral("customers"), QStringLiteral("coach")};
    QStringList pages = PermissionPages::parse(user->allowedPages);
    if (user->allowedPages.trimmed().toLower() != QStringLiteral("all"))
        return pages;
    QStringList merged = RoleDefaults::forRole(RoleCodes::manager);
    for (const QString& key : pages)
        if (!merged.contains(key))
            merged.append(key);
    return merged;
}

// Labels line up with the form's reading direction, whatever language their text is in
// (the e-mail texts are Arabic in every language).
void alignWithForm(QLabel* label, const QWidget* form)
{
    label->setAlignment(
        Qt::AlignAbsolute | Qt::AlignVCenter
        | (form->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
}

void paintText(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QLabel* helpLine(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(vkFont(label->font(), 11.5, 400));
    paintText(label, vk(parent).muted);
    alignWithForm(label, parent);
    return label;
}

QLabel* errorLine(const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setFont(vkFont(label->font(), 11.5, 500));
    paintText(label, vk(parent).danger);
    label->hide();
    return label;
}

void setError(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// A title and help line on one side, the switch on the other.
QWidget* switchRow(ToggleSwitch* toggle, const QString& title, const QString& help, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, row);
    titleLabel->setFont(vkFont(titleLabel->font(), 13.5, 600));
    texts->addWidget(titleLabel);
    texts->addWidget(helpLine(help, row));
    layout->addLayout(texts, 1);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

EmployeeForm::EmployeeForm(ProviderContainer& container, std::optional<User> user, QWidget* parent)
    : QWidget(parent), m_container(container), m_user(std::move(user))
{
    setObjectName(QStringLiteral("employeeForm"));
    setMaximumWidth(kMaxWidth);
    m_role = m_user ? m_user->role : RoleCodes::cashier;
    m_loginMode = m_user ? m_user->loginMode : kPin;
    m_avatarPreset = m_user ? m_user->avatarPreset : QStringLiteral("cashier");
    m_avatarColor = m_user ? m_user->avatarColor : QStringLiteral("blue");
    m_active = m_user ? m_user->active : true;
    m_selectedPages = initialPages(m_user);

    const VkThemeTokens tokens = vk(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 18, 20, 16);
    outer->setSpacing(12);

    // Header
    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    m_avatar = new VarnekAvatar(this);
    m_avatar->setPreset(QStringLiteral("male"));
    m_avatar->setColor(QStringLiteral("blue"));
    m_avatar->setDiameter(44);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    m_title = new QLabel(isEditing() ? currentLocalizations().employeesFormEditUser()
                                     : currentLocalizations().employeesFormAddUser(),
                         this);
    m_title->setFont(vkFont(font(), 18, 800));
    auto* subtitle = new QLabel(
        isEditing() ? m_user->username : currentLocalizations().employeesFormCreateNewAccount(),
        this);
    subtitle->setFont(vkFont(font(), 12.5, 400));
    paintText(subtitle, tokens.muted);
    alignWithForm(subtitle, this);
    alignWithForm(m_title, this);
    titles->addWidget(m_title);
    titles->addWidget(subtitle);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setIcon(materialIcon(u"close", tokens.ink2));
    close->setAutoRaise(true);
    close->setIconSize(QSize(20, 20));
    connect(close, &QToolButton::clicked, this, &EmployeeForm::closeRequested);
    header->addWidget(m_avatar);
    header->addLayout(titles, 1);
    header->addWidget(close, 0, Qt::AlignTop);
    outer->addLayout(header);

    // Scrolling form
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("employeeFormBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 6, 0);
    column->setSpacing(10);
    scroll->setWidget(body);

    // Identity
    column->addWidget(new FormSectionHeader(
        u"badge", currentLocalizations().employeesFormIdentitySection(), body));
    m_username = new QLineEdit(m_user ? m_user->username : QString(), body);
    m_username->setObjectName(QStringLiteral("usernameField"));
    m_usernameError = errorLine(QStringLiteral("usernameError"), body);
    column->addWidget(
        _field(m_username, currentLocalizations().employeesFormUsernameLabel(), m_usernameError));
    m_displayName = new QLineEdit(m_user ? m_user->displayName.value_or(QString()) : QString(),
                                  body);
    m_displayName->setObjectName(QStringLiteral("displayNameField"));
    column->addWidget(_field(m_displayName, currentLocalizations().employeesFormDisplayNameLabel(),
                             nullptr, currentLocalizations().employeesFormDisplayNameHint()));
    m_email = new QLineEdit(m_user ? m_user->email.value_or(QString()) : QString(), body);
    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->setPlaceholderText(QStringLiteral("name@example.com"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText
                                 | Qt::ImhNoAutoUppercase);
    m_emailError = errorLine(QStringLiteral("emailError"), body);
    column->addWidget(_field(m_email, currentLocalizations().employeesFormEmailLabel(),
                             m_emailError, currentLocalizations().employeesFormEmailHint()));
    connect(m_username, &QLineEdit::textChanged, this, &EmployeeForm::_refreshHeader);
    connect(m_displayName, &QLineEdit::textChanged, this, &EmployeeForm::_refreshHeader);

    // Role and access
    column->addWidget(
        new FormSectionHeader(u"lock", currentLocalizations().employeesFormRoleSection(), body));
    m_roleBox = new QComboBox(body);
    m_roleBox->setObjectName(QStringLiteral("roleBox"));
    QStringList codes = roleCodes();
    if (!codes.contains(m_role))
        codes.append(m_role);
    for (const QString& code : codes)
        m_roleBox->addItem(EmployeeTexts::roleLabel(code, currentLanguageCode()), code);
    m_roleBox->setCurrentIndex(static_cast<int>(codes.indexOf(m_role)));
    connect(m_roleBox, &QComboBox::activated, this, [this](int index) {
        const QString code = m_roleBox->itemData(index).toString();
        _onRoleChanged(code.isEmpty() ? RoleCodes::cashier : code);
    });
    column->addWidget(_field(m_roleBox, currentLocalizations().employeesFormRoleLabel(), nullptr));
    m_loginModeToggle = new LoginModeToggle(
        m_loginMode,
        [this](QString mode) {
            m_loginMode = std::move(mode);
            _rebuild();
        },
        body);
    m_loginModeToggle->setObjectName(QStringLiteral("loginModeToggle"));
    column->addWidget(m_loginModeToggle);

    // The secret, by login mode; one hidden flag serves both fields.
    auto addEye = [this](QLineEdit* edit) {
        QAction* action = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
        action->setObjectName(QStringLiteral("eyeAction"));
        m_eyeActions.append(action);
        connect(action, &QAction::triggered, this, [this]() {
            m_hidden = !m_hidden;
            _rebuild();
        });
    };
    m_pinSection = new QWidget(body);
    {
        auto* layout = new QVBoxLayout(m_pinSection);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(new FormSectionHeader(
            u"pin", currentLocalizations().employeesFormPinSection(), m_pinSection));
        m_pin = new QLineEdit(m_pinSection);
        m_pin->setObjectName(QStringLiteral("pinField"));
        m_pin->setMaxLength(4);
        m_pin->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,4}")), m_pin));
        m_pin->setInputMethodHints(Qt::ImhDigitsOnly);
        addEye(m_pin);
        m_pinError = errorLine(QStringLiteral("pinError"), m_pinSection);
        const QString label = isEditing() ? currentLocalizations().employeesFormNewPinKeep()
                                          : QStringLiteral("4-digit PIN *");
        layout->addWidget(_field(m_pin, label, m_pinError));
    }
    column->addWidget(m_pinSection);
    m_passwordSection = new QWidget(body);
    {
        auto* layout = new QVBoxLayout(m_passwordSection);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(new FormSectionHeader(
            u"key", currentLocalizations().employeesFormPasswordSection(), m_passwordSection));
        m_password = new QLineEdit(m_passwordSection);
        m_password->setObjectName(QStringLiteral("passwordField"));
        addEye(m_password);
        m_passwordError = errorLine(QStringLiteral("passwordError"), m_passwordSection);
        const QString label = isEditing() ? currentLocalizations().employeesFormNewPasswordKeep()
                                          : currentLocalizations().employeesFormPasswordLabel();
        layout->addWidget(_field(m_password, label, m_passwordError));
    }
    column->addWidget(m_passwordSection);

    // Pages and the cost-price right: not for admins, who have everything.
    m_accessSection = new QWidget(body);
    {
        auto* layout = new QVBoxLayout(m_accessSection);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(new FormSectionHeader(
            u"grid_view", currentLocalizations().employeesFormAllowedPagesSection(),
            m_accessSection));
        m_pagesPicker = new PagesPicker(
            m_selectedPages, [this](QString key) { _togglePage(key); }, m_accessSection);
        m_pagesPicker->setObjectName(QStringLiteral("pagesPicker"));
        layout->addWidget(m_pagesPicker);
        layout->addWidget(new FormSectionHeader(
            u"payments", currentLocalizations().employeesFormFinancialPermissions(),
            m_accessSection));
        m_costPrice = new ToggleSwitch(m_accessSection);
        m_costPrice->setObjectName(QStringLiteral("costPriceSwitch"));
        connect(m_costPrice, &QAbstractButton::clicked, this, [this](bool on) {
            m_selectedPages.removeAll(PermissionCatalog::costPriceKey);
            if (on)
                m_selectedPages.append(PermissionCatalog::costPriceKey);
            _rebuild();
        });
        layout->addWidget(switchRow(
            m_costPrice,
            PermissionCatalog::labelFor(PermissionCatalog::costPriceKey, currentLanguageCode()),
            currentLocalizations().employeesFormCostPriceHint(), m_accessSection));
    }
    column->addWidget(m_accessSection);

    m_activeSwitch = new ToggleSwitch(body);
    m_activeSwitch->setObjectName(QStringLiteral("activeSwitch"));
    connect(m_activeSwitch, &QAbstractButton::clicked, this, [this](bool on) {
        m_active = on;
        _rebuild();
    });
    column->addWidget(switchRow(m_activeSwitch, currentLocalizations().employeesFormActive(),
                                currentLocalizations().employeesFormInactiveHint(), body));
    column->addStretch(1);
    outer->addWidget(scroll, 1);

    // Footer
    auto* footer = new QHBoxLayout();
    footer->setSpacing(12);
    auto* cancel = new QToolButton(this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setText(currentLocalizations().employeesFormCancel());
    cancel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cancel->setMinimumHeight(48);
    connect(cancel, &QToolButton::clicked, this, &EmployeeForm::closeRequested);
    m_saveButton = new GradientButton(isEditing()
                                          ? currentLocalizations().employeesFormSaveChanges()
                                          : currentLocalizations().employeesFormCreateUser(),
                                      this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setIcon(materialIcon(isEditing() ? u"check" : u"person_add", vk(this).onColour));
    m_saveButton->setExpand(true);
    m_saveButton->setButtonHeight(48);
    m_saveButton->setOnPressed([this]() { _save(); });
    footer->addWidget(cancel, 1);
    footer->addWidget(m_saveButton, 2);
    outer->addLayout(footer);

    _refreshHeader();
    _rebuild();
}

QWidget* EmployeeForm::_field(QWidget* input, const QString& label, QLabel* error,
                              const QString& help)
{
    auto* box = new QWidget(input->parentWidget());
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* title = new QLabel(label, box);
    title->setFont(vkFont(title->font(), 12.5, 600));
    paintText(title, vk(this).ink2);
    alignWithForm(title, this);
    input->setParent(box);
    input->setMinimumHeight(40);
    layout->addWidget(title);
    layout->addWidget(input);
    if (error) {
        error->setParent(box);
        alignWithForm(error, this);
        layout->addWidget(error);
    }
    if (!help.isEmpty())
        layout->addWidget(helpLine(help, box));
    return box;
}

QString EmployeeForm::_errorMessage(const std::optional<QString>& code)
{
    return EmployeeTexts::formError(code, currentLanguageCode());
}

void EmployeeForm::_refreshHeader()
{
    QString label = m_username->text();
    if (label.isEmpty())
        label = m_displayName->text();
    if (label.isEmpty())
        label = currentLocalizations().employeesFormNewBadge();
    m_avatar->setAccessibleName(label);
    m_avatar->setToolTip(label);
}

void EmployeeForm::_rebuild()
{
    const bool fullAccess = RoleDefaults::isFullAccess(m_role);
    m_loginModeToggle->setVisible(m_role == kAdmin);
    m_loginModeToggle->setMode(m_loginMode);
    m_pinSection->setVisible(m_loginMode == kPin);
    m_passwordSection->setVisible(m_loginMode == kPassword);
    m_accessSection->setVisible(!fullAccess);
    m_pagesPicker->setSelected(m_selectedPages);
    m_costPrice->setChecked(m_selectedPages.contains(PermissionCatalog::costPriceKey));
    m_activeSwitch->setChecked(m_active);
    const QLineEdit::EchoMode echo = m_hidden ? QLineEdit::Password : QLineEdit::Normal;
    m_pin->setEchoMode(echo);
    m_password->setEchoMode(echo);
    const QIcon eyeIcon = materialIcon(m_hidden ? u"visibility" : u"visibility_off",
                                       vk(this).muted);
    for (QAction* action : m_eyeActions)
        action->setIcon(eyeIcon);
    m_saveButton->setLoading(m_saving);
}

void EmployeeForm::_togglePage(const QString& key)
{
    if (m_selectedPages.contains(key))
        m_selectedPages.removeAll(key);
    else
        m_selectedPages.append(key);
    _rebuild();
}

void EmployeeForm::_onRoleChanged(const QString& role)
{
    m_role = role;
    if (!isEditing()) {
        m_avatarPreset = presetForRole(role);
        m_loginMode = role == kAdmin ? kPassword : kPin;
    }
    if (!isEditing() || role == kAdmin)
        m_selectedPages = RoleDefaults::forRole(role);
    const int index = m_roleBox->findData(role);
    if (index >= 0)
        m_roleBox->setCurrentIndex(index);
    _rebuild();
}

bool EmployeeForm::_validate()
{
    bool valid = true;
    auto check = [&valid](QLabel* label, const QString& message) {
        setError(label, message);
        valid = valid && message.isEmpty();
    };
    check(m_usernameError, m_username->text().trimmed().isEmpty()
                               ? currentLocalizations().employeesFormRequired()
                               : QString());
    static const QRegularExpression emailPattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    const QString email = m_email->text().trimmed();
    check(m_emailError, !email.isEmpty() && !emailPattern.match(email).hasMatch()
                            ? currentLocalizations().employeesFormEmailInvalid()
                            : QString());
    // Only the secret field on screen is checked, as only it is part of the form.
    setError(m_pinError, QString());
    setError(m_passwordError, QString());
    if (m_loginMode == kPin) {
        static const QRegularExpression pinPattern(QStringLiteral("^[0-9]{4}$"));
        const QString pin = m_pin->text();
        const bool checked = !isEditing() || !pin.isEmpty();
        check(m_pinError, checked && !pinPattern.match(pin).hasMatch()
                              ? QStringLiteral("PIN must be 4 digits")
                              : QString());
    } else if (m_loginMode == kPassword) {
        const QString password = m_password->text();
        const bool acceptedEmpty = isEditing() && password.isEmpty();
        check(m_passwordError, !acceptedEmpty && password.size() < 4
                                   ? currentLocalizations().employeesFormMin4Characters()
                                   : QString());
    }
    return valid;
}

void EmployeeForm::_save()
{
    if (m_saving || !_validate())
        return;
    m_saving = true;
    _rebuild();
    runDetached(QStringLiteral("employee_form#_save"), _saveAsync());
}

QCoro::Task<> EmployeeForm::_saveAsync()
{
    QPointer<EmployeeForm> self(this);
    ProviderContainer* container = &m_container;

    EmployeeFields fields;
    fields.username = m_username->text();
    const QString displayName = m_displayName->text().trimmed();
    if (!displayName.isEmpty())
        fields.displayName = displayName;
    fields.email = m_email->text().trimmed();
    fields.role = m_role;
    fields.loginMode = m_loginMode;
    const QString password = m_password->text();
    const QString pin = m_pin->text();
    if (!isEditing() || !password.isEmpty())
        fields.password = password;
    if (!pin.isEmpty())
        fields.pin = pin;
    fields.avatarPreset = m_avatarPreset;
    fields.avatarColor = m_avatarColor;
    fields.allowedPages = RoleDefaults::isFullAccess(m_role) ? QStringList(QStringLiteral("all"))
                                                             : m_selectedPages;
    fields.active = m_active;
    const std::optional<qint64> editedId = m_user ? std::optional<qint64>(m_user->id)
                                                  : std::nullopt;
    const std::optional<QString> actingRole = container->read(authProvider).role;
    std::shared_ptr<EmployeeRepository> repository = container->read(employeeRepositoryProvider);

    EmployeeOpResult result;
    try {
        // Distinct names: GCC 12 can mix up same-named locals of sibling scopes in a coroutine.
        if (editedId) {
            auto updating = repository->updateEmployee(*editedId, actingRole, std::move(fields));
            result = co_await std::move(updating);
        } else {
            auto creating = repository->createEmployee(actingRole, std::move(fields));
            result = co_await std::move(creating);
        }
    } catch (const std::exception& e) {
        // A database failure is not a refusal: it is logged, shown, and the form stays open
        // with its input.
        logError(QStringLiteral("ui"), QStringLiteral("employee_form#_save"), e);
        if (!self)
            co_return;
        m_saving = false;
        _rebuild();
        showEmployeeMessage(this, QString::fromUtf8(e.what()), EmployeeMessageKind::error);
        co_return;
    }
    if (!self)
        co_return;
    m_saving = false;
    _rebuild();
    if (!result.ok) {
        showEmployeeMessage(this, _errorMessage(result.error), EmployeeMessageKind::error);
        co_return;
    }
    if (editedId) {
        std::shared_ptr<AuthNotifier> auth = container->notifier(authProvider);
        auto refresh = auth->refreshFromDb(*editedId);
        co_await std::move(refresh);
        if (!self)
            co_return;
    }
    Q_EMIT closeRequested();
}

} // namespace varnek
