#pragma once

// A cloud push service and hosted relay that send nothing: they write down every call in
// order, answer as the test says, and can be told to fail or to hang on one operation.
//
//   auto cloud = std::make_shared<testing::RecordingSyncService>();
//   ProviderContainer container(cloudOverrides(cloud));
//   ... run the code under test ...
//   EXPECT_EQ(cloud->journal(), QStringList{"pushProduct 12 omitStock"});

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/services/cpanel_sync_bridge.h"
#include "core/services/sync_service.h"

namespace varnek::testing {

// One call as the fake saw it. Options keep their defaults unless the call gave others.
struct SyncCall
{
    enum class Outcome {
        pending,  // still running (hanging)
        done,     // returned normally
        failed,   // threw
        timedOut, // gave up after the hang: answered false, never threw
    };

    QString operation;
    // The row's id as text; for pushCustomerPrice the customer's, for pushStockDebit and the
    // relay's calls empty.
    QString rowId;
    // The row's sync UUID; for pushStockDebit the product's.
    std::optional<QString> uuid;
    bool emitMesh = true;
    bool omitStock = false;
    bool force = false;
    std::optional<QString> productUuid;
    std::optional<QString> warehouseUuid;
    std::optional<qint64> productId;
    double quantity = 0.0;
    QList<qint64> itemIds;
    Outcome outcome = Outcome::pending;

    // "pushProduct 12 omitStock": the operation, the id, then each option that differs from
    // its default, in a fixed order.
    QString describe() const;
};

class RecordingSyncService final : public SyncService, public CpanelCloudSyncNotifier
{
public:
    RecordingSyncService();
    ~RecordingSyncService() override;

    // Every call so far, in order.
    const std::vector<SyncCall>& calls() const { return m_calls; }
    // The same as text (SyncCall::describe).
    QStringList journal() const;
    // The calls of one operation, in order.
    std::vector<SyncCall> callsOf(const QString& operation) const;
    int triggerCount() const { return m_triggers; }

    // From now on `operation` throws std::runtime_error(message) before doing anything.
    void failOn(const QString& operation, const QString& message);
    // From now on `operation` waits `limit` on a timer, then gives up as the real service does
    // at its time limit: it answers false and throws nothing.
    void hangOn(const QString& operation, std::chrono::milliseconds limit);
    // What the pushes and syncNow answer when they neither fail nor hang (true at first).
    void setAnswer(bool answer) { m_answer = answer; }
    void setCloudClient(bool present) { m_cloudClient = present; }
    void setSyncActive(bool active) { m_syncActive = active; }

    bool hasCloudClient() const override { return m_cloudClient; }
    QCoro::Task<> pushWmsMovement(StockLedgerData movement, std::optional<QString> warehouseUuid,
                                  WmsMovementPushOptions options = {}) override;
    QCoro::Task<> pushOrder(Order order, QList<OrderItem> items) override;
    QCoro::Task<bool> pushStockDebit(QString productUuid, double quantity) override;
    QCoro::Task<bool> pushProduct(Product product, ProductPushOptions options = {}) override;
    QCoro::Task<> pushWalletEntry(WalletEntry entry) override;
    QCoro::Task<bool> pushCustomer(Customer customer, MeshPushOptions options = {}) override;
    QCoro::Task<bool> pushCustomerPrice(qint64 customerId, qint64 productId) override;
    QCoro::Task<> pushProductBatch(ProductBatch batch, MeshPushOptions options = {}) override;
    QCoro::Task<> pushProductAddon(ProductAddon productAddon) override;
    QCoro::Task<> pushProductVariant(ProductVariant variant) override;
    QCoro::Task<> pushRecipeItem(RecipeItem item) override;
    QCoro::Task<> pushAddon(Addon addon) override;
    QCoro::Task<> pushIngredient(Ingredient ingredient) override;
    QCoro::Task<> pushProductBarcode(ProductBarcode barcode) override;
    QCoro::Task<> pushPrinterProfile(PrinterProfile profile) override;
    QCoro::Task<> pushExpense(Expense expense) override;
    QCoro::Task<> pushLoyaltySettings(LoyaltySetting settings) override;
    QCoro::Task<> pushReward(LoyaltyReward reward) override;

    bool isSyncActive() const override { return m_syncActive; }
    QCoro::Task<bool> syncNow(SyncNowOptions options = {}) override;
    void triggerDebouncedSync() override;

private:
    // Records the call, then fails, hangs or answers as configured.
    QCoro::Task<bool> settle(SyncCall call);

    std::vector<SyncCall> m_calls;
    std::map<QString, QString> m_failures;
    std::map<QString, std::chrono::milliseconds> m_hangs;
    bool m_answer = true;
    bool m_cloudClient = false;
    bool m_syncActive = false;
    int m_triggers = 0;
    // A hang that ends after the fake is gone must not touch it.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// Puts `fake` in place of both syncServiceProvider and cpanelSyncProvider.
std::vector<ProviderOverride> cloudOverrides(const std::shared_ptr<RecordingSyncService>& fake);

} // namespace varnek::testing
