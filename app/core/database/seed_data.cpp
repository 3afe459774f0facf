#include "core/database/seed_data.h"

#include "core/database/sql_connection.h"

namespace varnek {
namespace {

constexpr SeedCurrency kCurrencies[] = {
    {"MAD", "Moroccan Dirham", "درهم مغربي", "DH", "د.م", 2, "after"},
    {"DZD", "Algerian Dinar", "دينار جزائري", "DA", "د.ج", 2, "after"},
    {"TND", "Tunisian Dinar", "دينار تونسي", "DT", "د.ت", 3, "after"},
    {"LYD", "Libyan Dinar", "دينار ليبي", "LD", "د.ل", 3, "after"},
    {"EGP", "Egyptian Pound", "جنيه مصري", "EGP", "ج.م", 2, "after"},
    {"SDG", "Sudanese Pound", "جنيه سوداني", "SDG", "ج.س", 2, "after"},
    {"MRU", "Mauritanian Ouguiya", "أوقية موريتانية", "UM", "أ.م", 2, "after"},
    {"JOD", "Jordanian Dinar", "دينار أردني", "JD", "د.أ", 3, "after"},
    {"LBP", "Lebanese Pound", "ليرة لبنانية", "LL", "ل.ل", 2, "after"},
    {"SYP", "Syrian Pound", "ليرة سورية", "SP", "ل.س", 2, "after"},
    {"IQD", "Iraqi Dinar", "دينار عراقي", "ID", "د.ع", 3, "after"},
    {"YER", "Yemeni Rial", "ريال يمني", "YR", "ر.ي", 2, "after"},
    {"SAR", "Saudi Riyal", "ريال سعودي", "SR", "ر.س", 2, "after"},
    {"AED", "UAE Dirham", "درهم إماراتي", "AED", "د.إ", 2, "after"},
    {"QAR", "Qatari Riyal", "ريال قطري", "QR", "ر.ق", 2, "after"},
    {"KWD", "Kuwaiti Dinar", "دينار كويتي", "KD", "د.ك", 3, "after"},
    {"BHD", "Bahraini Dinar", "دينار بحريني", "BD", "د.ب", 3, "after"},
    {"OMR", "Omani Riyal", "ريال عماني", "OR", "ر.ع", 3, "after"},
    {"USD", "US Dollar", "دولار أمريكي", "$", "$", 2, "before"},
    {"EUR", "Euro", "يورو", "€", "€", 2, "before"},
};

constexpr SeedQuickNote kQuickNotes[] = {
    {"بدون بصل", "Sans oignon", "No onion", "exclude"},
    {"بدون ثوم", "Sans ail", "No garlic", "exclude"},
    {"بدون فلفل", "Sans piment", "No pepper", "exclude"},
    {"حار جداً", "Très épicé", "Extra spicy", "spice"},
    {"حار قليلاً", "Peu épicé", "Mild spicy", "spice"},
    {"نصف مطهو", "Mi-cuit", "Medium rare", "cook"},
    {"مطهو جيداً", "Bien cuit", "Well done", "cook"},
    {"بدون سكر", "Sans sucre", "No sugar", "general"},
    {"إضافة جبن", "Plus de fromage", "Extra cheese", "general"},
    {"بدون ثلج", "Sans glace", "No ice", "general"},
    {"حساسية مكسرات", "Allergie noix", "Nut allergy", "general"},
};

constexpr SeedDeliveryProvider kDeliveryProviders[] = {
    {"glovo", "Glovo"}, {"jumia", "Jumia Food"},      {"yassir", "Yassir Express"},
    {"ameex", "AMEEX"}, {"olivraison", "Olivraison"}, {"custom", "Custom Webhook"},
};

} // namespace

std::span<const SeedCurrency> seedCurrencies() { return kCurrencies; }
std::span<const SeedQuickNote> seedQuickNotes() { return kQuickNotes; }
std::span<const SeedDeliveryProvider> seedDeliveryProviders() { return kDeliveryProviders; }

void insertSeedCurrencies(SqlConnection& connection)
{
    const QString seed = QStringLiteral("INSERT OR IGNORE INTO currencies (code, name_en, name_ar, "
                                        "symbol, symbol_ar, decimal_digits, position, tenant_id) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (const SeedCurrency& c : kCurrencies) {
        connection.execute(seed, {QString::fromUtf8(c.code), QString::fromUtf8(c.nameEn),
                                  QString::fromUtf8(c.nameAr), QString::fromUtf8(c.symbol),
                                  QString::fromUtf8(c.symbolAr), c.decimalDigits,
                                  QString::fromUtf8(c.position), QStringLiteral("default")});
    }
}

const QString& sqlUuidExpression()
{
    static const QString expression = QStringLiteral(
        "(lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || "
        "substr(lower(hex(randomblob(2))),2) || '-' || substr('89ab',abs(random())%4+1,1) || "
        "substr(lower(hex(randomblob(2))),2) || '-' || lower(hex(randomblob(6))))");
    return expression;
}

} // namespace varnek
