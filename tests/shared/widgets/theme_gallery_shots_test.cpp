// Renders the theme and its components to PNG for a person to look at. Runs only when
// VARNEK_SHOTS_DIR names a folder; the pictures are not compared with anything.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "shared/widgets/brand_logo.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/gradient_button.h"
#include "shared/widgets/icon_tab_bar.h"
#include "core/ui/material_icon.h"
#include "shared/widgets/premium_card.h"
#include "shared/widgets/premium_chip.h"
#include "shared/widgets/section_header.h"
#include "shared/widgets/vk_gradient_kpi_card.h"

namespace varnek {
namespace {

struct Words
{
    QString title, search, name, save, cancel, more, sales, profit, debts, stock, chip, empty,
        emptyMessage, contract, snack, tabA, tabB, rail1, rail2, remember, dark;
};

Words wordsFor(bool arabic)
{
    if (arabic)
        return {QStringLiteral("الموارد البشرية"),
                QStringLiteral("بحث"),
                QStringLiteral("الاسم الكامل"),
                QStringLiteral("حفظ"),
                QStringLiteral("إلغاء"),
                QStringLiteral("المزيد"),
                QStringLiteral("المبيعات"),
                QStringLiteral("الربح"),
                QStringLiteral("الديون"),
                QStringLiteral("المخزون"),
                QStringLiteral("نشط"),
                QStringLiteral("لا توجد عقود"),
                QStringLiteral("أضف أول عقد لموظفيك"),
                QStringLiteral("عقد محدد المدة"),
                QStringLiteral("تم الحفظ بنجاح"),
                QStringLiteral("الرواتب"),
                QStringLiteral("السلف"),
                QStringLiteral("نقطة البيع"),
                QStringLiteral("التقارير"),
                QStringLiteral("تذكرني"),
                QStringLiteral("الوضع السريع")};
    return {QStringLiteral("Human resources"),
            QStringLiteral("Search"),
            QStringLiteral("Full name"),
            QStringLiteral("Save"),
            QStringLiteral("Cancel"),
            QStringLiteral("More"),
            QStringLiteral("Sales"),
            QStringLiteral("Profit"),
            QStringLiteral("Debts"),
            QStringLiteral("Stock"),
            QStringLiteral("Active"),
            QStringLiteral("No contracts"),
            QStringLiteral("Add the first contract of your staff"),
            QStringLiteral("Fixed-term contract"),
            QStringLiteral("Saved"),
            QStringLiteral("Payroll"),
            QStringLiteral("Advances"),
            QStringLiteral("Point of sale"),
            QStringLiteral("Reports"),
            QStringLiteral("Remember me"),
            QStringLiteral("Fast mode")};
}

QWidget* gallery(bool arabic)
{
    const Words w = wordsFor(arabic);
    const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    auto* root = new QWidget;
    root->setAutoFillBackground(true);
    auto* grid = new QGridLayout(root);

    auto* bar = new QToolBar;
    auto* title = new QLabel(w.title);
    title->setProperty("appBarTitle", true);
    bar->addWidget(new BrandLogo);
    bar->addWidget(title);
    grid->addWidget(bar, 0, 0, 1, 3);

    auto* rail = new QListWidget;
    rail->setProperty("navRail", true);
    rail->addItems({w.rail1, w.rail2, w.title});
    rail->setCurrentRow(0);
    rail->setFixedWidth(150);
    grid->addWidget(rail, 1, 0, 3, 1);

    auto* form = new QFrame;
    form->setProperty("card", true);
    auto* formLayout = new QVBoxLayout(form);
    auto* label = new QLabel(w.name);
    label->setProperty("fieldLabel", true);
    formLayout->addWidget(label);
    auto* edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("focusedField"));
    edit->setPlaceholderText(w.search);
    formLayout->addWidget(edit);
    auto* bad = new QLineEdit(QStringLiteral("12,5"));
    bad->setProperty("error", true);
    formLayout->addWidget(bad);
    auto* combo = new QComboBox;
    combo->addItem(w.contract);
    formLayout->addWidget(combo);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QPushButton(w.save));
    auto* outlined = new QPushButton(w.cancel);
    outlined->setProperty("variant", QStringLiteral("outlined"));
    buttons->addWidget(outlined);
    auto* text = new QPushButton(w.more);
    text->setProperty("variant", QStringLiteral("text"));
    buttons->addWidget(text);
    formLayout->addLayout(buttons);
    auto* chips = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* chip = new QPushButton(i == 0 ? w.chip : (i == 1 ? w.tabA : w.tabB));
        chip->setProperty("chip", true);
        chip->setCheckable(true);
        chip->setChecked(i == 0);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    formLayout->addLayout(chips);
    auto* tabs = new IconTabBar;
    tabs->setExpanding(true);
    tabs->addTab(materialIcon(u"payments", QColor(0x1E45E0)), w.tabA);
    tabs->addTab(materialIcon(u"savings", QColor(0x857C71)), w.tabB);
    formLayout->addWidget(tabs);
    // Enough rows for a scroll bar.
    auto* list = new QListWidget;
    for (int i = 1; i <= 30; ++i)
        list->addItem(QStringLiteral("%1 · %2").arg(i).arg(w.contract));
    list->setFixedHeight(90);
    formLayout->addWidget(list);
    auto* check = new QCheckBox(w.remember);
    check->setChecked(true);
    formLayout->addWidget(check);
    auto* sw = new QCheckBox(w.dark);
    sw->setProperty("switch", true);
    formLayout->addWidget(sw);
    auto* progress = new QProgressBar;
    progress->setValue(60);
    formLayout->addWidget(progress);
    auto* divider = new QFrame;
    divider->setProperty("divider", true);
    formLayout->addWidget(divider);
    auto* snack = new QLabel(w.snack);
    snack->setProperty("snackBar", true);
    formLayout->addWidget(snack);
    grid->addWidget(form, 1, 1);

    auto* components = new QVBoxLayout;
    components->addWidget(new SectionHeader(icon, w.title, w.contract,
                                            new PremiumChip(w.chip, ChipVariant::success)));
    auto* cardContent = new QLabel(w.contract);
    auto* card = new PremiumCard(cardContent);
    card->setAccent(CardAccent::amber());
    components->addWidget(card);
    auto* chipRow = new QHBoxLayout;
    for (const ChipVariant v : {ChipVariant::brand, ChipVariant::success, ChipVariant::warning,
                                ChipVariant::error, ChipVariant::neutral})
        chipRow->addWidget(new PremiumChip(w.chip, v));
    chipRow->addStretch(1);
    components->addLayout(chipRow);
    auto* enabled = new GradientButton(w.save);
    enabled->setIcon(icon);
    enabled->setOnPressed([] {});
    components->addWidget(enabled);
    auto* loading = new GradientButton(w.save);
    loading->setOnPressed([] {});
    loading->setLoading(true);
    components->addWidget(loading);
    components->addWidget(new GradientButton(w.cancel));
    grid->addLayout(components, 1, 2);

    auto* kpis = new QHBoxLayout;
    VkGradientKpiCardData sales;
    sales.title = w.sales;
    sales.value = QStringLiteral("12 480,00 DH");
    sales.icon = icon;
    sales.color = QColor::fromRgba(0xFF18A06A);
    sales.badge = QStringLiteral("+12%");
    sales.subtitle = w.tabA;
    sales.sparkline = {3, 5, 4, 8, 6, 9, 12};
    kpis->addWidget(new VkGradientKpiCard(sales));
    VkGradientKpiCardData debts;
    debts.title = w.debts;
    debts.value = QStringLiteral("3 200,00 DH");
    debts.icon = icon;
    debts.color = QColor::fromRgba(0xFF1E45E0);
    debts.alert = true;
    debts.barsDecor = true;
    debts.subtitle = w.tabB;
    kpis->addWidget(new VkGradientKpiCard(debts));
    VkGradientKpiCardData profit;
    profit.title = w.profit;
    profit.value = QStringLiteral("••••");
    profit.icon = icon;
    profit.color = QColor::fromRgba(0xFF7C3AED);
    profit.locked = true;
    profit.highlighted = true;
    profit.barsDecor = false;
    kpis->addWidget(new VkGradientKpiCard(profit));
    VkGradientKpiCardData stock;
    stock.title = w.stock;
    stock.value = QStringLiteral("1 204");
    stock.icon = icon;
    stock.color = QColor(Qt::gray);
    stock.compact = true;
    stock.badge = QStringLiteral("-3");
    kpis->addWidget(new VkGradientKpiCard(stock));
    grid->addLayout(kpis, 2, 1, 1, 2);

    auto* action = new GradientButton(w.save);
    action->setOnPressed([] {});
    grid->addWidget(new EmptyState(icon, w.empty, w.emptyMessage, action), 3, 1, 1, 2);
    return root;
}

TEST(ThemeGalleryShotsTest, RendersLightDarkAndRightToLeft)
{
    const QString folder = qEnvironmentVariable("VARNEK_SHOTS_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VARNEK_SHOTS_DIR not set";
    QDir().mkpath(folder);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    for (const bool dark : {false, true}) {
        for (const bool arabic : {false, true}) {
            const QString language = arabic ? QStringLiteral("ar") : QStringLiteral("en");
            const QColor brand = QColor::fromRgba(0xFF1E45E0);
            AppTheme::applyTheme(*app, dark ? AppTheme::darkTheme(language, brand)
                                            : AppTheme::lightTheme(language, brand));
            std::unique_ptr<QWidget> page(gallery(arabic));
            page->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            page->resize(1280, 900);
            page->show();
            QApplication::setActiveWindow(page.get());
            page->findChild<QLineEdit*>(QStringLiteral("focusedField"))->setFocus();
            QApplication::processEvents();
            const QString name = QStringLiteral("%1/gallery_%2_%3.png")
                                     .arg(folder,
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                          arabic ? QStringLiteral("rtl") : QStringLiteral("ltr"));
            EXPECT_TRUE(page->grab().save(name)) << name.toStdString();
        }
    }
    app->setStyleSheet(QString());
}

} // namespace
} // namespace varnek
