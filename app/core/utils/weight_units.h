#pragma once

// Quantities sold by weight or volume. A weighed quantity is held in its base unit
// (kilograms, or litres for a volume, in the same column), while its price is quoted per
// the product's own unit. These functions convert between the two, print quantities and
// give the SQL that counts sold quantities in the price unit. Receipts, stock pages and
// report queries all go through them, so their results must agree to the last digit.

#include <QString>

#include <optional>

namespace varnek {

// Pounds per kilogram, with exactly these digits everywhere (here, the SQL and the dialog).
inline constexpr double kPoundsPerKilogram = 2.2046226218;

// Price units per base unit: 1000 for "g", 10 for "100g" (a price per 100 g), the pound
// factor for "lb", 1000 for "ml", and 1 for "kg", "L", any other code and none. Codes match
// exactly: "G" is not grams.
double unitFactor(const std::optional<QString>& unitCode);

// True for "L" and "ml" only.
bool isVolumeUnit(const std::optional<QString>& unitCode);

// "L" for a volume unit, "kg" for anything else.
QString baseUnitFor(const std::optional<QString>& unitCode);

// A quantity for display: three decimals at most, trailing zeros dropped, always "." and no
// grouping ("2", "1.5", "0.125", "-1.25"). NaN and infinities show as "0".
QString fmtQty(double value);

// A base quantity in the unit, then one blank and the unit ("250 g", "2.500 100g",
// "1.500 kg"): whole values without decimals, others with exactly three.
QString measureQtyLabel(const std::optional<QString>& unitCode, double weightKg);

// The base quantity that `amount` buys at `unitPrice` per `unitCode`; 0 when the price is
// not above 0 or the result is not a finite number.
double baseQtyFromAmount(const std::optional<QString>& unitCode, double amount, double unitPrice);

// The quantity of an order line named `oi` in its price unit, net of refunds: a weighed
// line's weight in its unit times the share not refunded, any other line's quantity less
// its refunded quantity. Reports put it inside SUM(...) and multiply it by a price or cost.
const QString& pricedQtySql();

} // namespace varnek
