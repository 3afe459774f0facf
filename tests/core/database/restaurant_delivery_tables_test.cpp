#include <gtest/gtest.h>

#include <QJsonObject>

#include "core/database/table_ops.h"
#include "core/database/tables/delivery_drivers_table.h"
#include "core/database/tables/delivery_orders_table.h"
#include "core/database/tables/delivery_provider_configs_table.h"
#include "core/database/tables/floor_decorations_table.h"
#include "core/database/tables/floors_table.h"
#include "core/database/tables/kitchen_stations_table.h"
#include "core/database/tables/kitchen_ticket_items_table.h"
#include "core/database/tables/kitchen_tickets_table.h"
#include "core/database/tables/marketing_campaign_attributions_table.h"
#include "core/database/tables/marketing_campaigns_table.h"
#include "core/database/tables/quick_notes_table.h"
#include "core/database/tables/restaurant_tables_table.h"
#include "support/scratch_database.h"

namespace varnek {
namespace {

template <class T>
std::optional<T> some(T value)
{
    return std::optional<T>(std::move(value));
}

QString columnSql(const TableSchema& schema, const char* column)
{
    const int index = schema.indexOf(QString::fromLatin1(column));
    return index < 0 ? QStringLiteral("<no column %1>").arg(QLatin1String(column))
                     : schema.columns[std::size_t(index)].definitionSql();
}

// The sales, customers and products tables belong to other groups; these stand-ins give
// the references of the restaurant and delivery tables something to name.
void createForeignParents(SqlConnection& connection)
{
    connection.executeScript(
        QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY AUTOINCREMENT);"
                       "CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT);"
                       "CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT);"));
}

// Parents first, in the order the store creates them.
void createAllTables(testing::ScratchDatabase& db)
{
    createForeignParents(db.connection());
    db.create<KitchenStationRow, DeliveryDriver, DeliveryOrder, DeliveryProviderConfig, FloorRow,
              RestaurantTableRow, KitchenTicketRow, KitchenTicketItemRow, QuickNoteRow,
              FloorDecoration, MarketingCampaign, MarketingCampaignAttribution>();
}

// --- what each table refers to ------------------------------------------------------------

struct ColumnSqlCase
{
    const TableSchema& (*schema)();
    const char* column;
    const char* sql;
};

TEST(RestaurantDeliveryTablesSchemaTest, ReferencesAreWrittenAsDeclared)
{
    const ColumnSqlCase cases[] = {
        {&RestaurantTableRow::schema, "floor_id",
         R"("floor_id" INTEGER NOT NULL REFERENCES floors (id))"},
        {&KitchenTicketRow::schema, "station_id",
         R"("station_id" INTEGER NOT NULL REFERENCES kitchen_stations (id))"},
        {&KitchenTicketItemRow::schema, "ticket_id",
         R"("ticket_id" INTEGER NOT NULL REFERENCES kitchen_tickets (id))"},
        {&DeliveryOrder::schema, "order_id", R"("order_id" INTEGER NULL REFERENCES orders (id))"},
        {&DeliveryOrder::schema, "customer_id",
         R"("customer_id" INTEGER NULL REFERENCES customers (id))"},
        {&DeliveryOrder::schema, "driver_id",
         R"("driver_id" INTEGER NULL REFERENCES delivery_drivers (id))"},
        {&MarketingCampaign::schema, "product_id",
         R"("product_id" INTEGER NULL REFERENCES products(id))"},
        {&MarketingCampaignAttribution::schema, "campaign_id",
         R"("campaign_id" INTEGER NOT NULL REFERENCES marketing_campaigns(id) ON DELETE CASCADE)"},
        {&MarketingCampaignAttribution::schema, "order_id",
         R"("order_id" INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE)"},
        {&MarketingCampaignAttribution::schema, "customer_id",
         R"("customer_id" INTEGER NULL REFERENCES customers(id))"},
    };
    for (const ColumnSqlCase& c : cases)
        EXPECT_EQ(columnSql(c.schema(), c.column), QString::fromUtf8(c.sql))
            << c.schema().sqlName << "." << c.column;
}

// --- rows in a fresh store -----------------------------------------------------------------

// The helpers are public: the table-driven cases reach them through a fixture reference.
class RestaurantDeliveryTablesDbTest : public ::testing::Test
{
public:
    void SetUp() override { createAllTables(db); }

    SqlConnection& sql() { return db.connection(); }

    template <class Row>
    Row readById(const char* table, const QVariant& id)
    {
        const auto row = selectFirst<Row>(
            sql(), QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(QLatin1String(table)), {id});
        if (!row)
            throw std::runtime_error("no such row");
        return *row;
    }

    int count(const char* table)
    {
        return sql()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))
            .toInt();
    }

    qint64 newFloor() { return insertRow(sql(), FloorsCompanion::insert(QStringLiteral("Salle"))); }
    qint64 newStation()
    {
        return insertRow(sql(), KitchenStationsCompanion::insert(QStringLiteral("Grill")));
    }
    qint64 newTicket(qint64 station)
    {
        return insertRow(
            sql(), KitchenTicketsCompanion::insert(1709634030, station, QStringLiteral("#001")));
    }
    qint64 newOrder()
    {
        return insertRow(sql(), QStringLiteral("INSERT INTO orders DEFAULT VALUES"));
    }
    qint64 newCampaign()
    {
        return insertRow(sql(), MarketingCampaignsCompanion::insert(QStringLiteral("Ramadan"),
                                                                    QStringLiteral("discount")));
    }

    static qint64 insertRow(SqlConnection& connection, const QString& rawSql)
    {
        connection.execute(rawSql);
        return connection.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    }
    template <class Entry>
    static qint64 insertRow(SqlConnection& connection, const Entry& entry)
    {
        return varnek::insertRow(connection, entry);
    }

    testing::ScratchDatabase db;
};

// --- references ---------------------------------------------------------------------------

TEST_F(RestaurantDeliveryTablesDbTest, InsertsNamingMissingParentsAreRefusedWhereAReferenceStands)
{
    struct Case
    {
        const char* what;
        bool stored;
        std::function<void(RestaurantDeliveryTablesDbTest&)> insert;
    };
    const Case cases[] = {
        {"table on a missing floor", false,
         [](auto& t) {
             t.insertRow(t.sql(),
                         RestaurantTablesCompanion::insert(999, QStringLiteral("T9"), 1.0, 1.0));
         }},
        {"decoration on a missing floor", true,
         [](auto& t) {
             t.insertRow(t.sql(), FloorDecorationsCompanion::insert(999, QStringLiteral("door"), 0,
                                                                    0, 60, 10));
         }},
        {"ticket of a missing station", false,
         [](auto& t) {
             t.insertRow(t.sql(), KitchenTicketsCompanion::insert(1, 999, QStringLiteral("#001")));
         }},
        {"line of a missing ticket", false,
         [](auto& t) {
             t.insertRow(t.sql(),
                         KitchenTicketItemsCompanion::insert(999, 1, QStringLiteral("x"), 1.0));
         }},
        {"ticket naming a missing table, waiter and order", true,
         [](auto& t) {
             KitchenTicketsCompanion ticket = KitchenTicketsCompanion::insert(
                 999, t.newStation(), QStringLiteral("#001"));
             ticket.tableId = some<qint64>(999);
             ticket.waiterId = some<qint64>(999);
             ticket.deliveryOrderId = some(QStringLiteral("no-such-delivery"));
             t.insertRow(t.sql(), ticket);
         }},
        {"delivery with a missing driver", false,
         [](auto& t) {
             DeliveryOrdersCompanion order = DeliveryOrdersCompanion::insert(
                 QStringLiteral("d1"), QStringLiteral("A"), QStringLiteral("06"),
                 QStringLiteral("X"), 1.0);
             order.driverId = some<qint64>(999);
             t.insertRow(t.sql(), order);
         }},
        {"delivery with a null driver", true,
         [](auto& t) {
             DeliveryOrdersCompanion order = DeliveryOrdersCompanion::insert(
                 QStringLiteral("d2"), QStringLiteral("A"), QStringLiteral("06"),
                 QStringLiteral("X"), 1.0);
             order.driverId = std::optional<qint64>();
             t.insertRow(t.sql(), order);
         }},
        {"delivery with a missing sale", false,
         [](auto& t) {
             DeliveryOrdersCompanion order = DeliveryOrdersCompanion::insert(
                 QStringLiteral("d3"), QStringLiteral("A"), QStringLiteral("06"),
                 QStringLiteral("X"), 1.0);
             order.orderId = some<qint64>(999);
             t.insertRow(t.sql(), order);
         }},
        {"delivery with a missing customer", false,
         [](auto& t) {
             DeliveryOrdersCompanion order = DeliveryOrdersCompanion::insert(
                 QStringLiteral("d4"), QStringLiteral("A"), QStringLiteral("06"),
                 QStringLiteral("X"), 1.0);
             order.customerId = some<qint64>(999);
             t.insertRow(t.sql(), order);
         }},
        {"campaign for a missing product", false,
         [](auto& t) {
             MarketingCampaignsCompanion campaign = MarketingCampaignsCompanion::insert(
                 QStringLiteral("Promo"), QStringLiteral("discount"));
             campaign.productId = some<qint64>(999);
             t.insertRow(t.sql(), campaign);
         }},
        {"attribution to a missing campaign", false,
         [](auto& t) {
             MarketingCampaignAttributionsCompanion credit;
             credit.campaignId = 999;
             credit.orderId = t.newOrder();
             credit.orderTotalSnapshot = 10.0;
             t.insertRow(t.sql(), credit);
         }},
        {"attribution of a missing order", false,
         [](auto& t) {
             MarketingCampaignAttributionsCompanion credit;
             credit.campaignId = t.newCampaign();
             credit.orderId = 999;
             credit.orderTotalSnapshot = 10.0;
             t.insertRow(t.sql(), credit);
         }},
        {"attribution of a missing customer", false,
         [](auto& t) {
             MarketingCampaignAttributionsCompanion credit;
             credit.campaignId = t.newCampaign();
             credit.orderId = t.newOrder();
             credit.customerId = some<qint64>(999);
             credit.orderTotalSnapshot = 10.0;
             t.insertRow(t.sql(), credit);
         }},
    };
    for (const Case& c : cases) {
        if (c.stored) {
            EXPECT_NO_THROW(c.insert(*this)) << c.what;
        } else {
            EXPECT_THROW(c.insert(*this), SqlError) << c.what;
        }
    }
    EXPECT_EQ(count("restaurant_tables"), 0);
    EXPECT_EQ(count("kitchen_ticket_items"), 0);
    EXPECT_EQ(count("marketing_campaign_attributions"), 0);
    EXPECT_EQ(
        sql().scalar(QStringLiteral("SELECT GROUP_CONCAT(id) FROM delivery_orders")).toString(),
        QStringLiteral("d2"));
}

TEST_F(RestaurantDeliveryTablesDbTest, ParentsStillNamedCannotBeDeleted)
{
    const qint64 floor = newFloor();
    insertRow(sql(), RestaurantTablesCompanion::insert(floor, QStringLiteral("T1"), 0.0, 0.0));
    const qint64 ticket = newTicket(newStation());
    insertRow(sql(), KitchenTicketItemsCompanion::insert(ticket, 1, QStringLiteral("Café"), 1.0));
    const qint64 driver = insertRow(sql(),
                                    DeliveryDriversCompanion::insert(QStringLiteral("Youssef")));
    DeliveryOrdersCompanion order = DeliveryOrdersCompanion::insert(
        QStringLiteral("pos-1"), QStringLiteral("A"), QStringLiteral("06"), QStringLiteral("X"),
        1.0);
    order.driverId = some(driver);
    insertRow(sql(), order);

    const char* deletes[] = {"DELETE FROM floors", "DELETE FROM kitchen_tickets",
                             "DELETE FROM kitchen_stations", "DELETE FROM delivery_drivers"};
    for (const char* statement : deletes)
        EXPECT_THROW(sql().execute(QString::fromLatin1(statement)), SqlError) << statement;

    // Retiring a driver keeps the row the orders name.
    DeliveryDriversCompanion retire;
    retire.isActive = false;
    retire.deletedAt = some<qint64>(1709634030);
    EXPECT_EQ(updateRows(sql(), retire, QStringLiteral("id = ?"), {driver}), 1);
    EXPECT_EQ(readById<DeliveryOrder>("delivery_orders", QStringLiteral("pos-1")).driverId, driver);
}

TEST_F(RestaurantDeliveryTablesDbTest, AttributionsGoWithTheirCampaignOrTheirOrder)
{
    const qint64 keptCampaign = newCampaign();
    const qint64 goneCampaign = newCampaign();
    const qint64 keptOrder = newOrder();
    const qint64 goneOrder = newOrder();
    for (qint64 campaign : {keptCampaign, goneCampaign}) {
        for (qint64 order : {keptOrder, goneOrder}) {
            MarketingCampaignAttributionsCompanion credit;
            credit.campaignId = campaign;
            credit.orderId = order;
            credit.orderTotalSnapshot = 50.0;
            insertRow(sql(), credit);
        }
    }
    sql().execute(QStringLiteral("DELETE FROM marketing_campaigns WHERE id = ?"), {goneCampaign});
    sql().execute(QStringLiteral("DELETE FROM orders WHERE id = ?"), {goneOrder});
    const auto left = selectRows<MarketingCampaignAttribution>(
        sql(), QStringLiteral("SELECT * FROM marketing_campaign_attributions"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].campaignId, keptCampaign);
    EXPECT_EQ(left[0].orderId, keptOrder);
}

// --- keys, checks and stored forms ---------------------------------------------------------

TEST_F(RestaurantDeliveryTablesDbTest, TextKeysRefuseASecondRowAndKeepTheFirst)
{
    DeliveryOrdersCompanion first = DeliveryOrdersCompanion::insert(
        QStringLiteral("ext_wa_77"), QStringLiteral("Amina"), QStringLiteral("0612"),
        QStringLiteral("Rabat"), 80.0);
    insertRow(sql(), first);
    DeliveryOrdersCompanion again = DeliveryOrdersCompanion::insert(
        QStringLiteral("ext_wa_77"), QStringLiteral("Other"), QStringLiteral("0700"),
        QStringLiteral("Fès"), 1.0);
    EXPECT_THROW(insertRow(sql(), again), SqlError);
    const DeliveryOrder stored = readById<DeliveryOrder>("delivery_orders",
                                                         QStringLiteral("ext_wa_77"));
    EXPECT_EQ(stored.customerName, QStringLiteral("Amina"));
    EXPECT_EQ(stored.total, 80.0);

    // Outside channels may repeat an order number: nothing makes the pair unique.
    for (const char* id : {"a", "b"}) {
        DeliveryOrdersCompanion order = DeliveryOrdersCompanion::insert(
            QString::fromLatin1(id), QStringLiteral("A"), QStringLiteral("06"), QStringLiteral("X"),
            1.0);
        order.providerCode = some(QStringLiteral("glovo"));
        order.externalOrderId = some(QStringLiteral("G-1"));
        EXPECT_NO_THROW(insertRow(sql(), order)) << id;
    }

    insertRow(sql(), DeliveryProviderConfigsCompanion::insert(QStringLiteral("jumia"),
                                                              QStringLiteral("Jumia Food")));
    EXPECT_THROW(insertRow(sql(), DeliveryProviderConfigsCompanion::insert(QStringLiteral("jumia"),
                                                                           QStringLiteral("J"))),
                 SqlError);
    EXPECT_EQ(sql()
                  .scalar(QStringLiteral("SELECT display_name FROM delivery_provider_configs"))
                  .toString(),
              QStringLiteral("Jumia Food"));

    // The value sets of text-keyed tables carry the row id last.
    EXPECT_TRUE(first.toString().startsWith(
        QStringLiteral("DeliveryOrdersCompanion(id: Value(ext_wa_77), ")));
    EXPECT_TRUE(first.toString().endsWith(
        QStringLiteral(", couponCode: Value.absent(), rowid: Value.absent())")));
    EXPECT_TRUE(DeliveryProviderConfigsCompanion{}.toString().endsWith(
        QStringLiteral(", deletedAt: Value.absent(), rowid: Value.absent())")));
}

TEST_F(RestaurantDeliveryTablesDbTest, BooleanChecksRefuseAnythingButZeroOrOne)
{
    const qint64 floor = newFloor();
    const qint64 station = newStation();
    const qint64 ticket = newTicket(station);
    const qint64 item = insertRow(
        sql(), KitchenTicketItemsCompanion::insert(ticket, 1, QStringLiteral("x"), 1.0));
    const qint64 driver = insertRow(sql(), DeliveryDriversCompanion::insert(QStringLiteral("D")));
    const qint64 note = insertRow(sql(), QuickNotesCompanion::insert(QStringLiteral("ن")));
    insertRow(sql(),
              DeliveryOrdersCompanion::insert(QStringLiteral("o"), QStringLiteral("A"),
                                              QStringLiteral("06"), QStringLiteral("X"), 1.0));
    insertRow(sql(), DeliveryProviderConfigsCompanion::insert(QStringLiteral("ameex"),
                                                              QStringLiteral("AMEEX")));
    struct Case
    {
        const char* table;
        const char* column;
        QVariant key;
    };
    const Case cases[] = {
        {"floors", "is_active", floor},
        {"kitchen_stations", "sound_enabled", station},
        {"kitchen_stations", "is_active", station},
        {"kitchen_tickets", "is_on_hold", ticket},
        {"kitchen_ticket_items", "is86", item},
        {"quick_notes", "is_active", note},
        {"delivery_drivers", "is_active", driver},
        {"delivery_orders", "is_paid", QStringLiteral("o")},
    };
    for (const Case& c : cases) {
        const QString update = QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?")
                                   .arg(QLatin1String(c.table), QLatin1String(c.column));
        EXPECT_THROW(sql().execute(update, {2, c.key}), SqlError) << c.table << "." << c.column;
        EXPECT_EQ(sql().execute(update, {1, c.key}), 1) << c.table << "." << c.column;
    }
    EXPECT_THROW(
        sql().execute(QStringLiteral("UPDATE delivery_provider_configs SET is_enabled = -1")),
        SqlError);
}

TEST_F(RestaurantDeliveryTablesDbTest, StoredFormsReadBackByKind)
{
    const qint64 floor = newFloor();
    RestaurantTablesCompanion entry = RestaurantTablesCompanion::insert(
        floor, QStringLiteral("طاولة 5"), 12.5, -3.25);
    entry.zone = some(QStringLiteral("التراس"));
    entry.reservationNote = some(QStringLiteral("عيد ميلاد — 8 أشخاص"));
    entry.occupiedSince = some<qint64>(1709634030);
    entry.rotation = 1.5707963267948966;
    const qint64 id = insertRow(sql(), entry);
    RestaurantTableRow table = readById<RestaurantTableRow>("restaurant_tables", id);
    EXPECT_EQ(table.label, QStringLiteral("طاولة 5"));
    EXPECT_EQ(table.zone, QStringLiteral("التراس"));
    EXPECT_EQ(table.reservationNote, QStringLiteral("عيد ميلاد — 8 أشخاص"));
    EXPECT_EQ(table.posX, 12.5);
    EXPECT_EQ(table.posY, -3.25);
    EXPECT_EQ(table.rotation, 1.5707963267948966);
    EXPECT_EQ(table.occupiedSince, 1709634030);
    // What the row record writes back is what it read.
    EXPECT_EQ(updateRows(sql(), table.toCompanion(), QStringLiteral("id = ?"), {id}), 1);
    EXPECT_EQ(readById<RestaurantTableRow>("restaurant_tables", id), table);

    // Rows from other devices may carry reals in integer columns and integers in real ones.
    sql().execute(
        QStringLiteral(
            "UPDATE restaurant_tables SET capacity = 6.9, pos_x = 40, current_order_id = 12.0 "
            "WHERE id = ?"),
        {id});
    table = readById<RestaurantTableRow>("restaurant_tables", id);
    EXPECT_EQ(table.capacity, 6);
    EXPECT_EQ(table.posX, 40.0);
    EXPECT_EQ(table.currentOrderId, 12);

    // Clearing the service state writes nulls only where they are given.
    RestaurantTablesCompanion freed;
    freed.status = QStringLiteral("free");
    freed.currentOrderId = std::optional<qint64>();
    freed.occupiedSince = std::optional<qint64>();
    EXPECT_EQ(updateRows(sql(), freed, QStringLiteral("id = ?"), {id}), 1);
    table = readById<RestaurantTableRow>("restaurant_tables", id);
    EXPECT_EQ(table.currentOrderId, std::nullopt);
    EXPECT_EQ(table.occupiedSince, std::nullopt);
    EXPECT_EQ(table.zone, QStringLiteral("التراس"));

    DeliveryOrdersCompanion order = DeliveryOrdersCompanion::insert(
        QStringLiteral("q"), QStringLiteral("Amina"), QStringLiteral("06"), QStringLiteral("Agdal"),
        45.0);
    order.latitude = some(34.0209);
    order.longitude = some(-6.8416);
    order.isPaid = true;
    order.discount = 5.5;
    order.createdAt = 1709634030;
    order.updatedAt = 1709634090;
    insertRow(sql(), order);
    const DeliveryOrder delivery = readById<DeliveryOrder>("delivery_orders", QStringLiteral("q"));
    EXPECT_EQ(delivery.latitude, 34.0209);
    EXPECT_EQ(delivery.longitude, -6.8416);
    EXPECT_TRUE(delivery.isPaid);
    const QJsonObject json = jsonObject(delivery.toJson());
    EXPECT_EQ(json.value(QStringLiteral("total")), QJsonValue(45.0));
    EXPECT_EQ(json.value(QStringLiteral("discount")), QJsonValue(5.5));
    EXPECT_EQ(json.value(QStringLiteral("isPaid")), QJsonValue(true));
    EXPECT_EQ(json.value(QStringLiteral("createdAt")), QJsonValue(qint64(1709634030000)));
    EXPECT_EQ(json.value(QStringLiteral("updatedAt")), QJsonValue(qint64(1709634090000)));
    EXPECT_EQ(json.value(QStringLiteral("driverId")), QJsonValue(QJsonValue::Null));
}

// --- integrity check and secrets -----------------------------------------------------------

TEST_F(RestaurantDeliveryTablesDbTest, CampaignTitleLengthIsCheckedInCodeUnitsOnInsertAndUpdate)
{
    const QString pair = QString::fromUtf8("😀"); // two UTF-16 code units
    struct Case
    {
        const char* what;
        QString title;
        QString failure; // empty when accepted
    };
    const Case cases[] = {
        {"empty", QString(), QStringLiteral("Must at least be 1 characters long.")},
        {"one", QStringLiteral("x"), QString()},
        {"200", QString(200, QLatin1Char('a')), QString()},
        {"201", QString(201, QLatin1Char('a')),
         QStringLiteral("Must at most be 200 characters long.")},
        {"100 pairs", pair.repeated(100), QString()},
        {"100 pairs and one", pair.repeated(100) + QLatin1Char('a'),
         QStringLiteral("Must at most be 200 characters long.")},
    };
    const qint64 existing = newCampaign();
    for (const Case& c : cases) {
        const int before = count("marketing_campaigns");
        const MarketingCampaignsCompanion entry = MarketingCampaignsCompanion::insert(
            c.title, QStringLiteral("bundle"));
        MarketingCampaignsCompanion rename;
        rename.title = c.title;
        if (c.failure.isEmpty()) {
            EXPECT_NO_THROW(insertRow(sql(), entry)) << c.what;
            EXPECT_EQ(updateRows(sql(), rename, QStringLiteral("id = ?"), {existing}), 1) << c.what;
            continue;
        }
        const QString line = QStringLiteral("\n• title: ") + c.failure + QLatin1Char('\n');
        try {
            insertRow(sql(), entry);
            ADD_FAILURE() << c.what << ": insert accepted";
        } catch (const InvalidDataError& e) {
            EXPECT_TRUE(e.message().endsWith(line)) << c.what << ": " << e.message().toStdString();
        }
        try {
            updateRows(sql(), rename, QStringLiteral("id = ?"), {existing});
            ADD_FAILURE() << c.what << ": update accepted";
        } catch (const InvalidDataError& e) {
            EXPECT_TRUE(e.message().endsWith(line)) << c.what << ": " << e.message().toStdString();
        }
        EXPECT_EQ(count("marketing_campaigns"), before) << c.what;
    }
}

TEST_F(RestaurantDeliveryTablesDbTest, RefusedInsertListsEachMissingValueAndWritesNothing)
{
    FloorDecorationsCompanion noWidth = FloorDecorationsCompanion::insert(1, QStringLiteral("sofa"),
                                                                          0, 0, 1, 1);
    noWidth.width = Value<double>::absent();
    DeliveryOrdersCompanion noPhone = DeliveryOrdersCompanion::insert(
        QStringLiteral("x"), QStringLiteral("A"), QString(), QStringLiteral("X"), 1.0);
    noPhone.customerPhone = Value<QString>::absent();
    struct Case
    {
        const char* table;
        std::function<void()> insert;
        QString lines;
    };
    const Case cases[] = {
        {"floor_decorations", [&] { insertRow(sql(), noWidth); },
         QStringLiteral(" cannot be used for that because: \n• width: This value was required, but "
                        "isn't present\n")},
        {"delivery_orders", [&] { insertRow(sql(), noPhone); },
         QStringLiteral(" cannot be used for that because: \n• customerPhone: This value was "
                        "required, but isn't present\n")},
        {"kitchen_tickets", [&] { insertRow(sql(), KitchenTicketsCompanion{}); },
         QStringLiteral(" cannot be used for that because: \n• orderId: This value was required, "
                        "but isn't present\n"
                        "• stationId: This value was required, but isn't present\n"
                        "• ticketNumber: This value was required, but isn't present\n")},
    };
    for (const Case& c : cases) {
        try {
            c.insert();
            ADD_FAILURE() << c.table << ": insert accepted";
        } catch (const InvalidDataError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Sorry, "))) << c.table;
            EXPECT_TRUE(e.message().endsWith(c.lines))
                << c.table << ": " << e.message().toStdString();
        }
        EXPECT_EQ(count(c.table), 0) << c.table;
    }
}

TEST(RestaurantDeliveryTablesFormsTest, CredentialsStayOutOfTextJsonAndRefusals)
{
    DeliveryDriver driver;
    driver.name = QStringLiteral("Youssef");
    driver.accessToken = QStringLiteral("drv-tok-SECRET-1");
    DeliveryProviderConfig provider;
    provider.code = QStringLiteral("glovo");
    provider.apiKey = QStringLiteral("gk-SECRET-2");
    provider.apiSecret = QStringLiteral("gs-SECRET-3");

    QStringList texts{driver.toString(),
                      driver.toCompanion().toString(),
                      QString::fromUtf8(jsonText(driver.toJson())),
                      provider.toString(),
                      provider.toCompanion().toString(),
                      QString::fromUtf8(jsonText(provider.toJson()))};

    // A refused write prints the value set: the credentials must not ride along into a log.
    testing::ScratchDatabase db;
    db.create<DeliveryDriver, DeliveryProviderConfig>();
    DeliveryDriversCompanion noName = driver.toCompanion();
    noName.name = Value<QString>::absent();
    noName.id = Value<qint64>::absent();
    DeliveryProviderConfigsCompanion noCode = provider.toCompanion();
    noCode.code = Value<QString>::absent();
    for (const std::function<void()>& write : std::initializer_list<std::function<void()>>{
             [&] { insertRow(db.connection(), noName); },
             [&] { insertRow(db.connection(), noCode); }}) {
        try {
            write();
            ADD_FAILURE() << "insert accepted";
        } catch (const InvalidDataError& e) {
            texts.append(e.message());
        }
    }
    ASSERT_EQ(texts.size(), 8);
    for (const QString& text : texts)
        EXPECT_FALSE(text.contains(QStringLiteral("SECRET"))) << text.toStdString();

    EXPECT_FALSE(jsonObject(driver.toJson()).contains(QStringLiteral("accessToken")));
    const QJsonObject providerJson = jsonObject(provider.toJson());
    EXPECT_FALSE(providerJson.contains(QStringLiteral("apiKey")));
    EXPECT_FALSE(providerJson.contains(QStringLiteral("apiSecret")));
    EXPECT_EQ(providerJson.size(), 14);
    EXPECT_TRUE(providerJson.contains(QStringLiteral("baseUrl")));
    EXPECT_TRUE(driver.toString().startsWith(
        QStringLiteral("DeliveryDriver(id: 0, name: Youssef, phone: null, ")));
}

} // namespace
} // namespace varnek
