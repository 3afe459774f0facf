#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "core/database/tables/order_items_table.h"
#include "core/utils/weight_units.h"
#include "support/qt_printers.h"
#include "support/scratch_database.h"

namespace varnek {
namespace {

using Unit = std::optional<QString>;
const Unit kNone = std::nullopt;
Unit unit(const char* code) { return QString::fromUtf8(code); }

TEST(WeightUnitsTest, FmtQtyKeepsThreeDecimalsAtMostAndTrimsZeros)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double value;
        const char* expected;
    } cases[] = {
        {std::nan(""), "0"},
        {inf, "0"},
        {-inf, "0"},
        {2.0004, "2"},
        {1.25, "1.25"},
        {0.1234, "0.123"},
        {7, "7"},
        {-1.25, "-1.25"},
        {-3, "-3"},
        {1.5, "1.5"},
        {0.125, "0.125"},
        {0.12, "0.12"},
        {0.9996, "1"},
        {1234567, "1234567"},
        {0.0005, "0.001"},
        {-0.0004, "0"},
        {0, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(fmtQty(c.value), QString::fromUtf8(c.expected));
    }
}

TEST(WeightUnitsTest, MeasureQtyLabelConvertsToTheUnitAndKeepsTrailingZeros)
{
    const struct
    {
        Unit code;
        double kilograms;
        const char* expected;
    } cases[] = {
        {unit("g"), 0.25, "250 g"},      {unit("100g"), 0.25, "2.500 100g"},
        {unit("lb"), 1.0, "2.205 lb"},   {kNone, 1.5, "1.500 kg"},
        {unit("kg"), 2.0, "2 kg"},       {unit("ml"), 0.333, "333 ml"},
        {unit("L"), 0.75, "0.750 L"},    {unit("piece"), 1.25, "1.250 piece"},
        {unit("G"), 0.25, "0.250 G"},    {kNone, std::nan(""), "0 kg"},
        {unit("kg"), -0.5, "-0.500 kg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(measureQtyLabel(c.code, c.kilograms), QString::fromUtf8(c.expected));
    }
}

TEST(WeightUnitsTest, VolumeUnitsAreExactlyLitresAndMillilitres)
{
    const struct
    {
        Unit code;
        bool volume;
        double factor;
    } cases[] = {
        {unit("kg"), false, 1},    {unit("g"), false, 1000},
        {unit("100g"), false, 10}, {unit("lb"), false, 2.2046226218},
        {unit("L"), true, 1},      {unit("ml"), true, 1000},
        {unit("l"), false, 1},     {unit("ML"), false, 1},
        {unit("G"), false, 1},     {unit("piece"), false, 1},
        {unit(""), false, 1},      {kNone, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(isVolumeUnit(c.code), c.volume);
        EXPECT_EQ(baseUnitFor(c.code), c.volume ? QStringLiteral("L") : QStringLiteral("kg"));
        EXPECT_DOUBLE_EQ(unitFactor(c.code), c.factor);
    }
}

TEST(WeightUnitsTest, BaseQtyFromAmountDividesByPriceAndFactor)
{
    const struct
    {
        Unit code;
        double amount;
        double price;
        double expected;
    } cases[] = {
        {unit("100g"), 20, 5, 0.4},
        {unit("g"), 15, 0.03, 0.5},
        {unit("kg"), 30, 12, 2.5},
        {kNone, 30, 12, 2.5},
        {unit("lb"), 2.2046226218, 1, 1.0},
        {unit("kg"), 10, 0, 0},
        {unit("kg"), 10, -2, 0},
        {unit("kg"), 10, std::nan(""), 0},
        {unit("kg"), std::numeric_limits<double>::infinity(), 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.amount << " at " << c.price);
        const double qty = baseQtyFromAmount(c.code, c.amount, c.price);
        EXPECT_NEAR(qty, c.expected, 1e-12);
    }
}

// The expression as report queries run it: on order lines of a real store file.
TEST(WeightUnitsTest, PricedQtySqlCountsLinesInTheirPriceUnitNetOfRefunds)
{
    testing::ScratchDatabase scratch;
    SqlConnection& db = scratch.connection();
    // The lines stand alone here; their orders and products do not matter to the sum. The
    // store keeps no line without a refunded quantity (it defaults to 0).
    db.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    scratch.create<OrderItem>();

    const struct
    {
        const char* label;
        QVariant weightKg;
        QVariant unitCode;
        QVariant quantity;
        QVariant refunded;
        double expected;
    } cases[] = {
        {"weighed, all refunded", 0.5, "kg", 1, 1, 0},
        {"weighed, half refunded", 0.5, "g", 2, 1, 250},
        {"weighed per 100 g", 0.25, "100g", 1, 0, 2.5},
        {"weighed in pounds", 1.0, "lb", 1, 0, 2.2046226218},
        {"litres as millilitres", 0.75, "ml", 1, 0, 750},
        {"unknown unit counts as kilograms", 1.5, "G", 1, 0, 1.5},
        {"no unit counts as kilograms", 1.5, QVariant(), 1, 0, 1.5},
        {"weighed with quantity 0", 2.0, "kg", 0, 0, 0},
        {"over-refunded weighed line", 2.0, "kg", 1, 3, 0},
        {"unweighed, one refunded", QVariant(), QVariant(), 3, 1, 2},
        {"unweighed with a unit", QVariant(), "g", 4, 0, 4},
        {"unweighed over-refund is not clamped", QVariant(), QVariant(), 1, 3, -2},
    };
    const QString insert = QStringLiteral(
        "INSERT INTO order_items (order_id, product_name, unit_price, unit_cost, quantity, "
        "refunded_quantity, subtotal, weight_kg, unit_code) VALUES (1, 'line', 1, 0, ?, ?, 0, ?, "
        "?)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        db.execute(QStringLiteral("DELETE FROM order_items"));
        db.execute(insert, {c.quantity, c.refunded, c.weightKg, c.unitCode});
        const QVariant counted = db.scalar(QStringLiteral("SELECT ") + pricedQtySql()
                                           + QStringLiteral(" FROM order_items oi"));
        EXPECT_NEAR(counted.toDouble(), c.expected, 1e-9);
    }

    // As reports use it: inside SUM and times the line's price.
    db.execute(QStringLiteral("DELETE FROM order_items"));
    for (const auto& c : cases)
        db.execute(insert, {c.quantity, c.refunded, c.weightKg, c.unitCode});
    db.execute(QStringLiteral("UPDATE order_items SET unit_price = 2"));
    double expectedRevenue = 0;
    for (const auto& c : cases)
        expectedRevenue += 2 * c.expected;
    const QVariant revenue = db.scalar(QStringLiteral("SELECT SUM(") + pricedQtySql()
                                       + QStringLiteral(" * oi.unit_price) FROM order_items oi"));
    EXPECT_NEAR(revenue.toDouble(), expectedRevenue, 1e-9);
}

} // namespace
} // namespace varnek
