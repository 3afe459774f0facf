#include "features/warehouses/domain/inventory_event.h"

#include <QLocale>

#include <cmath>

namespace varnek {

bool isCardNeutral(const QString& movementType)
{
    return movementType == MovementTypes::sale || movementType == MovementTypes::returned
           || movementType == MovementTypes::opening || movementType == MovementTypes::purchase
           || movementType == MovementTypes::countSync || movementType == MovementTypes::transferIn
           || movementType == MovementTypes::transferOut;
}

StockInputError::StockInputError(const QString& message)
    : std::invalid_argument(message.toStdString())
{}

QString ledgerNumberText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == std::trunc(value) && std::abs(value) < 1e21)
        return QString::number(value, 'f', 1);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace varnek
