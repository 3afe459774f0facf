#include "core/utils/weight_units.h"

#include <cmath>

namespace varnek {

namespace {

// Rounds ties away from zero on the double's exact value, as the other devices' display does.
QString fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

bool isWhole(double value) { return std::isfinite(value) && value == std::trunc(value); }

QString whole(double value)
{
    // 0 + value turns a negative zero ("-0") into zero.
    return fixed(0.0 + value, 0);
}

} // namespace

double unitFactor(const std::optional<QString>& unitCode)
{
    if (!unitCode)
        return 1.0;
    const QString& code = *unitCode;
    if (code == u"g" || code == u"ml")
        return 1000.0;
    if (code == u"100g")
        return 10.0;
    if (code == u"lb")
        return kPoundsPerKilogram;
    return 1.0;
}

bool isVolumeUnit(const std::optional<QString>& unitCode)
{
    return unitCode && (*unitCode == u"L" || *unitCode == u"ml");
}

QString baseUnitFor(const std::optional<QString>& unitCode)
{
    return isVolumeUnit(unitCode) ? QStringLiteral("L") : QStringLiteral("kg");
}

QString fmtQty(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const double rounded = fixed(value, 3).toDouble();
    if (isWhole(rounded))
        return whole(rounded);
    QString text = fixed(rounded, 3);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString measureQtyLabel(const std::optional<QString>& unitCode, double weightKg)
{
    double x = weightKg * unitFactor(unitCode);
    // A broken weight would print as "nan kg"; it shows as nothing weighed instead.
    if (!std::isfinite(x))
        x = 0;
    const QString number = isWhole(x) ? whole(x) : fixed(x, 3);
    return number + u' ' + unitCode.value_or(QStringLiteral("kg"));
}

double baseQtyFromAmount(const std::optional<QString>& unitCode, double amount, double unitPrice)
{
    // Written so that a NaN price also gives 0.
    if (!(unitPrice > 0))
        return 0;
    const double qty = amount / unitPrice / unitFactor(unitCode);
    return std::isfinite(qty) ? qty : 0;
}

const QString& pricedQtySql()
{
    static const QString sql = QStringLiteral(
        "(CASE WHEN oi.weight_kg IS NOT NULL THEN oi.weight_kg * (CASE oi.unit_code WHEN 'g' "
        "THEN 1000.0 WHEN '100g' THEN 10.0 WHEN 'lb' THEN 2.2046226218 WHEN 'ml' THEN 1000.0 "
        "ELSE 1.0 END) * (CASE WHEN COALESCE(oi.quantity, 0) > 0 THEN MAX(0, oi.quantity - "
        "COALESCE(oi.refunded_quantity, 0)) * 1.0 / oi.quantity ELSE 0 END) ELSE (oi.quantity "
        "- COALESCE(oi.refunded_quantity, 0)) END)");
    return sql;
}

} // namespace varnek
