// This device's warehouse: the choice follows the preference whoever writes it (the login
// among them), resolves against the store, and decides what the product lists offer.
#include <gtest/gtest.h>

#include "core/database/tables/products_table.h"
#include "core/providers/app_providers.h"
#include "core/providers/auth_provider.h"
#include "features/warehouses/data/warehouse_repository.h"
#include "features/warehouses/providers/device_warehouse.h"
#include "platform/preferences.h"
#include "support/stock_shop.h"
#include "support/task_result.h"
#include "support/wait.h"

namespace varnek {
namespace {

using testing::StockShop;
using testing::WarehouseRole;

class DeviceWarehouseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testing::waitUntil(
            [this] { return container().read(sharedPreferencesProvider).hasValue(); }));
    }
    ProviderContainer& container() { return stock.shop().container(); }
    std::optional<qint64> resolved()
    {
        std::optional<qint64> out;
        EXPECT_TRUE(testing::waitUntil([&] {
            const auto& value = container().read(resolvedDeviceWarehouseIdProvider);
            if (value.isLoading())
                return false;
            out = value.value ? *value.value : std::nullopt;
            return true;
        }));
        return out;
    }

    StockShop stock;
};

TEST_F(DeviceWarehouseTest, TheLoginsChoiceReachesTheHolder)
{
    const qint64 annex = stock.addWarehouse(QStringLiteral("ANNEX"), WarehouseRole::other);
    EXPECT_EQ(container().read(deviceWarehouseIdProvider), std::nullopt);
    stock.run(QStringLiteral("UPDATE users SET default_warehouse_id = ?"), {annex});
    stock.shop().auth().logout();
    ASSERT_TRUE(QCoro::waitFor(
        stock.shop().auth().login(stock.shop().user().username, testing::TestShop::kPassword)));
    EXPECT_EQ(container().read(deviceWarehouseIdProvider), std::optional<qint64>(annex));
    EXPECT_EQ(resolved(), std::optional<qint64>(annex));
}

TEST_F(DeviceWarehouseTest, ResolutionFallsBackToTheMainWarehouse)
{
    EXPECT_EQ(resolved(), std::nullopt);
    const qint64 main = stock.addWarehouse(QStringLiteral("MAIN"), WarehouseRole::main);
    const qint64 annex = stock.addWarehouse(QStringLiteral("ANNEX"), WarehouseRole::other);
    stock.run(QStringLiteral("UPDATE warehouses SET deleted_at = 1 WHERE id = ?"), {annex});

    setDeviceWarehouse(container(), annex);
    EXPECT_EQ(resolved(), std::optional<qint64>(annex));
    setDeviceWarehouse(container(), 404);
    EXPECT_EQ(resolved(), std::optional<qint64>(main));
    setDeviceWarehouse(container(), std::nullopt);
    EXPECT_FALSE(stock.shop().preferences().contains(WarehouseRepository::kDeviceWarehouseKey));
    EXPECT_EQ(resolved(), std::optional<qint64>(main));

    const std::optional<qint64> direct = [&] {
        std::optional<qint64> out;
        testing::rethrowFailure([](std::shared_ptr<AppDatabase> db, std::shared_ptr<Preferences> p,
                                   std::optional<qint64>* target) -> QCoro::Task<> {
            auto resolving = resolveDeviceWarehouseId(std::move(db), std::move(p));
            *target = co_await std::move(resolving);
        }(stock.shop().database(), nullptr, &out));
        return out;
    }();
    EXPECT_EQ(direct, std::optional<qint64>(main));
}

TEST_F(DeviceWarehouseTest, TheBalancesFollowTheDeviceWarehouse)
{
    const qint64 main = stock.addWarehouse(QStringLiteral("MAIN"), WarehouseRole::main);
    const qint64 tea = stock.addProduct(QStringLiteral("Thé"), 0);
    stock.run(QStringLiteral("INSERT INTO warehouse_balances (warehouse_id, product_id, quantity) "
                             "VALUES (?, ?, 4)"),
              {main, tea});
    auto balances = [&] {
        WarehouseQuantityMap out;
        EXPECT_TRUE(testing::waitUntil([&] {
            const auto& value = container().read(deviceWarehouseBalancesProvider);
            if (!value.hasValue())
                return false;
            out = *value.value;
            return true;
        }));
        return out;
    };
    EXPECT_EQ(balances().value(tea), 4);
    EXPECT_TRUE(testing::waitUntil([&] {
        const auto& presence = container().read(wmsPresenceIdsProvider);
        return presence.hasValue() && presence.value->contains(tea);
    }));
}

TEST(ProductAvailabilityTest, OnlyWhatThisWarehouseCanServeIsOffered)
{
    struct Case
    {
        const char* name;
        std::optional<qint64> assigned; // the product's own warehouse
        std::optional<qint64> device;
        std::optional<double> balance; // none: no row in this map
        bool inLedger;
        bool available;
    };
    const Case cases[] = {
        {"no device warehouse", std::nullopt, std::nullopt, std::nullopt, true, true},
        {"assigned elsewhere", 2, 1, 50, true, false},
        {"assigned here", 1, 1, 3, true, true},
        {"outside the ledger", std::nullopt, 1, std::nullopt, false, true},
        {"at the tolerance", std::nullopt, 1, 0.0001, true, false},
        {"just above it", std::nullopt, 1, 0.0002, true, true},
        {"balance elsewhere only", std::nullopt, 1, std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Product product;
        product.id = 9;
        product.warehouseId = c.assigned;
        WarehouseQuantityMap balances;
        if (c.balance)
            balances.insert(9, *c.balance);
        const QSet<qint64> presence = c.inLedger ? QSet<qint64>{9} : QSet<qint64>{};
        EXPECT_EQ(productAvailableHereSync(product, c.device, balances, presence), c.available);
    }
}

} // namespace
} // namespace varnek
