#include "support/old_store_fixtures.h"

#include <QStringList>

#include "core/database/open_time/raw_sql_tables.h"
#include "core/database/shared_indexes.h"
#include "core/database/sql_connection.h"
#include "core/database/table_registry.h"
#include "core/database/table_schema.h"

namespace varnek::testing {

const char* storeShapesAtVersion1()
{
    return R"SQL(
CREATE TABLE categories (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, created_at INTEGER);
CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, barcode TEXT,
  price REAL NOT NULL DEFAULT 0, cost REAL NOT NULL DEFAULT 0, stock INTEGER NOT NULL DEFAULT 0,
  category_id INTEGER REFERENCES categories(id), last_sale_at INTEGER, created_at INTEGER);
CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, phone TEXT,
  balance REAL NOT NULL DEFAULT 0);
CREATE TABLE orders (id INTEGER PRIMARY KEY AUTOINCREMENT, customer_id INTEGER REFERENCES customers(id),
  total REAL NOT NULL, status TEXT NOT NULL DEFAULT 'completed', created_at INTEGER NOT NULL);
CREATE TABLE order_items (id INTEGER PRIMARY KEY AUTOINCREMENT, order_id INTEGER NOT NULL REFERENCES orders(id),
  product_id INTEGER REFERENCES products(id), quantity INTEGER NOT NULL, unit_price REAL NOT NULL);
CREATE TABLE expenses (id INTEGER PRIMARY KEY AUTOINCREMENT, label TEXT NOT NULL, amount REAL NOT NULL,
  created_at INTEGER NOT NULL);
CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL, role TEXT NOT NULL DEFAULT 'cashier');
INSERT INTO categories (id, name, created_at) VALUES (1, 'Boissons', 1600000000), (2, 'Épicerie', 1600000100);
INSERT INTO products (id, name, barcode, price, cost, stock, category_id, created_at) VALUES
  (1, 'Eau 1.5L', '6111000000011', 6.5, 4.0, 48, 1, 1600000200),
  (2, 'Thé vert', NULL, 12.0, 8.25, 0, 2, 1600000300);
INSERT INTO customers (id, name, phone, balance) VALUES (1, 'Fatima', '0600000001', 35.5);
INSERT INTO orders (id, customer_id, total, status, created_at) VALUES
  (1, 1, 25.0, 'completed', 1600001000), (2, NULL, 6.5, 'refunded', 1600002000);
INSERT INTO order_items (id, order_id, product_id, quantity, unit_price) VALUES
  (1, 1, 1, 2, 6.5), (2, 1, 2, 1, 12.0), (3, 2, 1, 1, 6.5);
INSERT INTO expenses (id, label, amount, created_at) VALUES (1, 'Loyer', 3000.0, 1600003000);
INSERT INTO users (id, username, password_hash, role) VALUES
  (1, 'admin', 'h1', 'admin'), (2, 'samir', 'h2', 'cashier');
)SQL";
}

const char* storeShapesAtVersion48()
{
    return R"SQL(
CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, price REAL NOT NULL,
  stock REAL NOT NULL DEFAULT 0.0, min_stock INTEGER NOT NULL DEFAULT 5,
  sell_by_weight INTEGER NOT NULL DEFAULT 0, sync_uuid TEXT, tenant_id TEXT NOT NULL DEFAULT 'default',
  updated_at_sync INTEGER, deleted_at INTEGER);
CREATE TABLE categories (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, sync_uuid TEXT, deleted_at INTEGER);
CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, phone TEXT, sync_uuid TEXT,
  tenant_id TEXT NOT NULL DEFAULT 'default', deleted_at INTEGER);
CREATE TABLE orders (id INTEGER PRIMARY KEY AUTOINCREMENT, subtotal REAL NOT NULL, discount REAL NOT NULL DEFAULT 0.0,
  total REAL NOT NULL, refunded_amount REAL NOT NULL DEFAULT 0.0, sync_uuid TEXT, updated_at_sync INTEGER);
CREATE TABLE order_items (id INTEGER PRIMARY KEY AUTOINCREMENT, order_id INTEGER NOT NULL, product_id INTEGER,
  unit_price REAL NOT NULL, quantity INTEGER NOT NULL, refunded_quantity INTEGER NOT NULL DEFAULT 0,
  weight_kg REAL, unit_code TEXT);
CREATE TABLE delivery_orders (id INTEGER PRIMARY KEY AUTOINCREMENT, status TEXT NOT NULL, created_at INTEGER);
CREATE TABLE delivery_drivers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL);
CREATE TABLE business_settings (id INTEGER NOT NULL DEFAULT 1 PRIMARY KEY, store_name TEXT);
CREATE TABLE loyalty_settings (id INTEGER NOT NULL DEFAULT 1 PRIMARY KEY, enabled INTEGER NOT NULL DEFAULT 1);
CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT NOT NULL);
CREATE TABLE wallet_entries (id INTEGER PRIMARY KEY AUTOINCREMENT, amount REAL NOT NULL, created_at INTEGER,
  sync_uuid TEXT, deleted_at INTEGER);
CREATE TABLE expenses (id INTEGER PRIMARY KEY AUTOINCREMENT, amount REAL NOT NULL, date INTEGER NOT NULL);
CREATE TABLE recurring_expenses (id INTEGER PRIMARY KEY AUTOINCREMENT, amount REAL NOT NULL);
CREATE TABLE cash_closures (id INTEGER PRIMARY KEY AUTOINCREMENT, closed_at INTEGER);
CREATE TABLE inventory_counts (id INTEGER PRIMARY KEY AUTOINCREMENT, created_at INTEGER);
CREATE TABLE inventory_count_lines (id INTEGER PRIMARY KEY AUTOINCREMENT, count_id INTEGER NOT NULL,
  product_id INTEGER NOT NULL, expected_stock REAL NOT NULL, counted_stock REAL NOT NULL);
CREATE TABLE stock_movements (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER NOT NULL, type TEXT NOT NULL,
  quantity REAL NOT NULL, stock_before REAL NOT NULL, stock_after REAL NOT NULL, created_at INTEGER);
CREATE TABLE product_batches (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER NOT NULL,
  quantity INTEGER NOT NULL, updated_at INTEGER NOT NULL DEFAULT 0, sync_uuid TEXT, deleted_at INTEGER);
CREATE TABLE addons (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, price REAL NOT NULL DEFAULT 0, sync_uuid TEXT);
CREATE TABLE product_addons (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER NOT NULL, addon_id INTEGER NOT NULL, sync_uuid TEXT);
CREATE TABLE product_variants (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER NOT NULL, name TEXT NOT NULL,
  price REAL NOT NULL, sync_uuid TEXT);
CREATE TABLE ingredients (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, sync_uuid TEXT);
CREATE TABLE recipe_items (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER NOT NULL, ingredient_id INTEGER NOT NULL,
  quantity REAL NOT NULL, sync_uuid TEXT);
CREATE TABLE product_modifiers (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER NOT NULL, name TEXT NOT NULL);
CREATE TABLE product86s (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER NOT NULL, cleared_at INTEGER);
CREATE TABLE purchase_requests (id INTEGER PRIMARY KEY AUTOINCREMENT, requested_by INTEGER NOT NULL, sync_uuid TEXT);
CREATE TABLE purchase_request_items (id INTEGER PRIMARY KEY AUTOINCREMENT, request_id INTEGER NOT NULL, name TEXT NOT NULL, sync_uuid TEXT);
CREATE TABLE purchase_request_events (id INTEGER PRIMARY KEY AUTOINCREMENT, request_id INTEGER NOT NULL, event_type TEXT NOT NULL, sync_uuid TEXT);
CREATE TABLE floor_decorations (id INTEGER PRIMARY KEY AUTOINCREMENT, floor_id INTEGER NOT NULL, kind TEXT NOT NULL);
CREATE TABLE floors (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL);
CREATE TABLE restaurant_tables (id INTEGER PRIMARY KEY AUTOINCREMENT, floor_id INTEGER NOT NULL, name TEXT NOT NULL);
CREATE TABLE kitchen_stations (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL);
CREATE TABLE kitchen_tickets (id INTEGER PRIMARY KEY AUTOINCREMENT, status TEXT NOT NULL);
CREATE TABLE kitchen_ticket_items (id INTEGER PRIMARY KEY AUTOINCREMENT, ticket_id INTEGER NOT NULL, name TEXT NOT NULL);
)SQL";
}

const char* storeRowsAtVersion48()
{
    return R"SQL(
INSERT INTO products (id, name, price, stock, min_stock, sell_by_weight, tenant_id, deleted_at) VALUES
  (1, 'Tea', 12.5, 7, 2, 0, 'default', NULL),
  (2, 'Sugar', 8, 0, 5, 0, 'default', NULL),
  (3, 'Olives', 40, 3.25, 1, 1, 'shop2', NULL),
  (4, 'Old soap', 5, 9, 5, 0, 'default', 1700000000);
INSERT INTO categories (id, name) VALUES (1, 'Drinks');
INSERT INTO customers (id, name, phone) VALUES (1, 'Amina', '0600000000'), (2, 'Youssef', NULL);
INSERT INTO orders (id, subtotal, discount, total, refunded_amount) VALUES (1, 100, 0, 100, 0), (2, 50, 5, 45, 20);
INSERT INTO order_items (order_id, product_id, unit_price, quantity, refunded_quantity) VALUES
  (1, 1, 12.5, 4, 2), (2, 1, 12.5, 4, 1);
INSERT INTO delivery_orders (id, status, created_at) VALUES (1, 'new', 1700000000);
INSERT INTO delivery_drivers (id, name) VALUES (1, 'Karim');
INSERT INTO business_settings (id, store_name) VALUES (1, 'Hanout');
INSERT INTO loyalty_settings (id) VALUES (1);
INSERT INTO users (id, username) VALUES (1, 'owner');
INSERT INTO wallet_entries (amount, created_at) VALUES (150, 1700000000);
INSERT INTO expenses (amount, date) VALUES (30, 1700000000);
INSERT INTO recurring_expenses (amount) VALUES (200);
INSERT INTO cash_closures (closed_at) VALUES (1700000000);
INSERT INTO product_batches (product_id, quantity, sync_uuid) VALUES (1, 5, 'kept-batch-uuid'), (1, -2, NULL);
INSERT INTO addons (name) VALUES ('Cheese');
INSERT INTO product_modifiers (product_id, name) VALUES (1, 'No sugar');
INSERT INTO product86s (product_id) VALUES (2);
INSERT INTO purchase_requests (requested_by) VALUES (1);
INSERT INTO floor_decorations (floor_id, kind) VALUES (1, 'plant');
INSERT INTO floors (name) VALUES ('Terrace');
INSERT INTO kitchen_tickets (status) VALUES ('open');
)SQL";
}

const char* storeShapesAtVersion25()
{
    return R"SQL(
CREATE TABLE products (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  price REAL NOT NULL DEFAULT 0,
  cost_price REAL NOT NULL DEFAULT 0,
  stock REAL NOT NULL DEFAULT 0,
  expiration_date INTEGER,
  created_at INTEGER,
  deleted_at INTEGER,
  tenant_id TEXT NOT NULL DEFAULT 'default');
CREATE TABLE categories (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL);
CREATE TABLE customers (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL);
CREATE TABLE users (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, username TEXT NOT NULL);
CREATE TABLE suppliers (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL);
CREATE TABLE business_settings (id INTEGER NOT NULL PRIMARY KEY, name TEXT NOT NULL DEFAULT 'Mon Commerce');
CREATE TABLE orders (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, total REAL NOT NULL, created_at INTEGER);
CREATE TABLE order_items (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  order_id INTEGER NOT NULL REFERENCES orders (id),
  product_id INTEGER NOT NULL REFERENCES products (id),
  product_name TEXT NOT NULL,
  unit_price REAL NOT NULL,
  unit_cost REAL NOT NULL,
  quantity INTEGER NOT NULL,
  refunded_quantity INTEGER NOT NULL DEFAULT 0,
  subtotal REAL NOT NULL,
  sync_uuid TEXT,
  tenant_id TEXT NOT NULL DEFAULT 'default',
  updated_at_sync INTEGER,
  deleted_at INTEGER,
  edit_seq INTEGER NOT NULL DEFAULT 0,
  edit_uuid TEXT,
  tax_rate REAL NOT NULL DEFAULT 0,
  legacy_note TEXT);
CREATE INDEX idx_order_items_order_id ON order_items(order_id);
CREATE TABLE warranties (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, order_id INTEGER, product_id INTEGER);

INSERT INTO business_settings (id, name) VALUES (1, 'Mon Commerce');
INSERT INTO products (id, name, cost_price, stock, expiration_date, created_at, deleted_at, tenant_id) VALUES
  (1, 'Bread', 1.5, 5, NULL, 1700000000, NULL, 'shop-a'),
  (2, 'Olives (kg)', 20, 2.5, 1800000000, NULL, NULL, 'default'),
  (3, 'Empty', 3, 0, NULL, 1700000000, NULL, 'default'),
  (4, 'Gone', 3, 7, NULL, 1700000000, 1710000000, 'default'),
  (5, 'Negative', 3, -2, NULL, 1700000000, NULL, 'default');
INSERT INTO orders (id, total, created_at)
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)
  SELECT i, i * 10.25, 1700000000 + i FROM n;
INSERT INTO order_items (id, order_id, product_id, product_name, unit_price, unit_cost, quantity,
                         refunded_quantity, subtotal, sync_uuid, tenant_id, updated_at_sync, deleted_at,
                         edit_seq, edit_uuid, tax_rate, legacy_note)
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
  SELECT i * 3, 1 + i % 50, 1 + i % 2, 'Line ' || i, i * 0.5, i * 0.25, i % 7 + 1,
         i % 2, i * 1.75, CASE WHEN i % 3 = 0 THEN NULL ELSE 'uuid-' || i END, 'shop-' || (i % 4),
         CASE WHEN i % 5 = 0 THEN NULL ELSE 1700000000 + i END, CASE WHEN i % 11 = 0 THEN 1700005000 END,
         i % 9, CASE WHEN i % 2 = 0 THEN 'edit-' || i END, (i % 3) * 0.1, 'note ' || i
  FROM n;
)SQL";
}

namespace {

// A table that an upgrade step creates: a file older than that step does not have it.
struct CreatedTable
{
    int step;
    const char* table;
};

const CreatedTable kCreatedTables[] = {
    {2, "stock_movements"},
    {2, "wallet_entries"},
    {3, "business_settings"},
    {5, "suppliers"},
    {6, "sync_queue"},
    {6, "sync_state"},
    {7, "merchant_thresholds"},
    {8, "employee_task_completions"},
    {10, "loyalty_settings"},
    {12, "purchases"},
    {12, "purchase_items"},
    {14, "inventory_counts"},
    {14, "inventory_count_lines"},
    {16, "cash_closures"},
    {17, "recurring_expenses"},
    {18, "currencies"},
    {21, "printer_profiles"},
    {22, "delivery_orders"},
    {22, "delivery_drivers"},
    {22, "delivery_provider_configs"},
    {23, "product_barcodes"},
    {24, "warranties"},
    {24, "warranty_claims"},
    {24, "document_sequences"},
    {26, "branches"},
    {33, "scale_settings"},
    {34, "product_batches"},
    {34, "batch_movements"},
    {35, "app_settings"},
    {35, "floors"},
    {35, "restaurant_tables"},
    {35, "kitchen_stations"},
    {35, "kitchen_tickets"},
    {35, "kitchen_ticket_items"},
    {35, "product_modifiers"},
    {35, "product86s"},
    {35, "quick_notes"},
    {36, "floor_decorations"},
    {38, "ingredients"},
    {38, "recipe_items"},
    {38, "addons"},
    {38, "product_addons"},
    {38, "product_variants"},
    {39, "purchase_requests"},
    {39, "purchase_request_items"},
    {40, "purchase_request_events"},
    {46, "marketing_campaigns"},
    {46, "marketing_campaign_attributions"},
    {48, "hr_employees"},
    {48, "hr_contracts"},
    {48, "hr_employee_documents"},
    {48, "hr_attendance"},
    {48, "hr_leaves"},
    {48, "hr_public_holidays"},
    {48, "hr_payrolls"},
    {48, "hr_payroll_lines"},
    {48, "hr_advances"},
    {48, "hr_bonuses"},
    {48, "hr_commissions"},
    {48, "hr_cnss_declarations"},
    {48, "hr_performance_reviews"},
    {48, "hr_timesheets"},
    {48, "hr_alerts"},
    {73, "loyalty_rewards"},
    {75, "stamp_rewards"},
    {80, "ingredient_movements"},
    {84, "warehouses"},
    {84, "stock_ledger"},
    {84, "warehouse_balances"},
};

// A column that an upgrade step adds to a table: a file older than that step lacks it.
struct AddedColumn
{
    int step;
    const char* table;
    const char* column;
};

const AddedColumn kAddedColumns[] = {
    {2, "orders", "refunded_amount"},
    {2, "order_items", "refunded_quantity"},
    {4, "categories", "parent_id"},
    {5, "products", "supplier_id"},
    {5, "users", "active"},
    // The sync bookkeeping columns of the nine early business tables.
    {6, "categories", "sync_uuid"},
    {6, "categories", "tenant_id"},
    {6, "categories", "updated_at_sync"},
    {6, "categories", "deleted_at"},
    {6, "products", "sync_uuid"},
    {6, "products", "tenant_id"},
    {6, "products", "updated_at_sync"},
    {6, "products", "deleted_at"},
    {6, "customers", "sync_uuid"},
    {6, "customers", "tenant_id"},
    {6, "customers", "updated_at_sync"},
    {6, "customers", "deleted_at"},
    {6, "orders", "sync_uuid"},
    {6, "orders", "tenant_id"},
    {6, "orders", "updated_at_sync"},
    {6, "orders", "deleted_at"},
    {6, "order_items", "sync_uuid"},
    {6, "order_items", "tenant_id"},
    {6, "order_items", "updated_at_sync"},
    {6, "order_items", "deleted_at"},
    {6, "expenses", "sync_uuid"},
    {6, "expenses", "tenant_id"},
    {6, "expenses", "updated_at_sync"},
    {6, "expenses", "deleted_at"},
    {6, "stock_movements", "sync_uuid"},
    {6, "stock_movements", "tenant_id"},
    {6, "stock_movements", "updated_at_sync"},
    {6, "stock_movements", "deleted_at"},
    {6, "wallet_entries", "sync_uuid"},
    {6, "wallet_entries", "tenant_id"},
    {6, "wallet_entries", "updated_at_sync"},
    {6, "wallet_entries", "deleted_at"},
    {6, "suppliers", "sync_uuid"},
    {6, "suppliers", "tenant_id"},
    {6, "suppliers", "updated_at_sync"},
    {6, "suppliers", "deleted_at"},
    {9, "business_settings", "device_name"},
    {10, "customers", "loyalty_wallet"},
    {10, "customers", "loyalty_card_barcode"},
    {10, "orders", "loyalty_discount"},
    {10, "orders", "cashback_used"},
    {10, "orders", "cashback_earned"},
    {12, "suppliers", "balance"},
    {13, "business_settings", "bill_title_fr"},
    {13, "business_settings", "bill_title_ar"},
    {13, "business_settings", "slogan"},
    {13, "business_settings", "slogan_ar"},
    {13, "business_settings", "address_ar"},
    {13, "business_settings", "invoice_footer_ar"},
    {13, "business_settings", "paper_size"},
    {13, "business_settings", "standard_template"},
    {13, "business_settings", "thermal_template"},
    {13, "business_settings", "thermal_paper_width"},
    {13, "business_settings", "thermal_paper_length"},
    {13, "business_settings", "thermal_font_size"},
    {13, "business_settings", "default_thermal_printer"},
    {13, "business_settings", "thermal_print_mode"},
    {13, "business_settings", "bill_language"},
    {13, "business_settings", "show_reference"},
    {13, "business_settings", "show_item_discount_column"},
    {13, "business_settings", "show_logo"},
    {13, "business_settings", "show_discount"},
    {13, "business_settings", "show_paid_amount"},
    {13, "business_settings", "show_remaining_amount"},
    {13, "business_settings", "show_client_info"},
    {13, "business_settings", "show_employee_name"},
    {15, "business_settings", "business_type"},
    {18, "currencies", "symbol_ar"},
    {18, "business_settings", "currency_code"},
    {18, "business_settings", "currency_display_mode"},
    {18, "business_settings", "riyal_ratio"},
    {18, "business_settings", "riyal_symbol_fr"},
    {18, "business_settings", "riyal_symbol_ar"},
    {19, "users", "pin_hash"},
    {19, "users", "login_mode"},
    {19, "users", "display_name"},
    {19, "users", "avatar_preset"},
    {19, "users", "avatar_color"},
    {19, "users", "sort_order"},
    {20, "users", "last_login_at"},
    {20, "users", "recovery_pin_hash"},
    {24, "orders", "document_type"},
    {24, "orders", "converted_from_order_id"},
    {24, "orders", "converted_at"},
    {24, "order_items", "tax_rate"},
    {24, "business_settings", "country_code"},
    {25, "orders", "valid_until"},
    {26, "orders", "branch_id"},
    {27, "order_items", "is_manual"},
    {27, "order_items", "sold"},
    {27, "warranties", "product_name"},
    {28, "warranties", "product_price"},
    {28, "warranties", "customer_phone_snapshot"},
    {28, "warranties", "customer_name_snapshot"},
    {29, "business_settings", "invoice_language"},
    {30, "products", "visible_in_pos"},
    {32, "business_settings", "warranty_terms_ar"},
    {32, "business_settings", "warranty_terms_fr"},
    {32, "business_settings", "warranty_terms_en"},
    {33, "products", "sell_by_weight"},
    {33, "products", "unit"},
    {33, "order_items", "weight_kg"},
    {33, "order_items", "unit_code"},
    {34, "order_items", "batch_id"},
    {37, "categories", "image_bytes"},
    {38, "products", "image_bytes"},
    {38, "products", "prep_time_minutes"},
    {38, "products", "show_in_kitchen"},
    {38, "products", "print_to_kitchen"},
    {38, "products", "kitchen_sort_order"},
    {38, "products", "is_spicy"},
    {38, "products", "is_vegan"},
    {38, "products", "is_halal"},
    {41, "users", "kitchen_station_id"},
    {42, "users", "assigned_table_ids"},
    {43, "users", "password_salt"},
    {44, "categories", "image_hash"},
    {44, "products", "image_hash"},
    {44, "customers", "id_card_image_hash"},
    {44, "business_settings", "logo_hash"},
    {45, "customers", "email"},
    {45, "users", "email"},
    {47, "products", "original_image_bytes"},
    {49, "delivery_orders", "order_type"},
    {49, "delivery_orders", "table_number"},
    {49, "products", "available"},
    {49, "products", "track_inventory"},
    {50, "business_settings", "menu_slug"},
    {51, "business_settings", "menu_enabled"},
    {52, "business_settings", "store_type"},
    {53, "floors", "sync_uuid"},
    {53, "restaurant_tables", "sync_uuid"},
    {53, "kitchen_stations", "sync_uuid"},
    {53, "kitchen_tickets", "sync_uuid"},
    {53, "kitchen_ticket_items", "sync_uuid"},
    {54, "business_settings", "google_review_url"},
    {55, "business_settings", "loyalty_enabled"},
    {55, "business_settings", "loyalty_target"},
    {55, "business_settings", "loyalty_reward_type"},
    {55, "business_settings", "loyalty_reward_value"},
    {56, "kitchen_tickets", "delivery_order_id"},
    {59, "product_modifiers", "sync_uuid"},
    {59, "product_modifiers", "deleted_at"},
    {62, "hr_employees", "sync_uuid"},
    {63, "hr_contracts", "sync_uuid"},
    {64, "hr_attendance", "sync_uuid"},
    {64, "hr_leaves", "sync_uuid"},
    {64, "hr_advances", "sync_uuid"},
    {65, "hr_payrolls", "sync_uuid"},
    {65, "hr_payroll_lines", "sync_uuid"},
    {66, "hr_bonuses", "sync_uuid"},
    {66, "hr_commissions", "sync_uuid"},
    {67, "hr_public_holidays", "sync_uuid"},
    {67, "hr_cnss_declarations", "sync_uuid"},
    {67, "hr_performance_reviews", "sync_uuid"},
    {67, "hr_employee_documents", "sync_uuid"},
    {67, "hr_timesheets", "sync_uuid"},
    {67, "hr_alerts", "sync_uuid"},
    {68, "floor_decorations", "sync_uuid"},
    {68, "floor_decorations", "updated_at_sync"},
    {69, "product86s", "sync_uuid"},
    {69, "product86s", "updated_at_sync"},
    {70, "kitchen_tickets", "paid_at"},
    {71, "delivery_orders", "discount"},
    {71, "delivery_orders", "coupon_code"},
    {72, "categories", "image_url"},
    {73, "customers", "stamp_count"},
    {73, "loyalty_settings", "stamp_goal"},
    {73, "loyalty_settings", "stamp_label"},
    {74, "customers", "stamp_earned"},
    {75, "loyalty_settings", "stamp_reward_value"},
    {76, "delivery_orders", "order_number"},
    {77, "products", "description"},
    {78, "delivery_drivers", "access_token"},
    {79, "addons", "cost"},
    {81, "business_settings", "updated_at_sync"},
    {82, "users", "updated_at_sync"},
    {83, "products", "semi_wholesale_price"},
    {83, "customers", "price_level"},
    {86, "users", "default_warehouse_id"},
    {86, "users", "allowed_warehouse_ids"},
    {88, "products", "unit_kind"},
    {88, "products", "stock_precise"},
    {94, "expenses", "category"},
    {94, "expenses", "payment_method"},
    {94, "expenses", "branch_uuid"},
    {94, "expenses", "attachment_path"},
    {94, "expenses", "created_by"},
    {95, "recurring_expenses", "interval_months"},
    {95, "recurring_expenses", "end_date"},
    {96, "wallet_entries", "account"},
    {97, "cash_closures", "owner_verified_cash"},
    {97, "cash_closures", "owner_verified_by"},
    {97, "cash_closures", "owner_verified_at"},
    {98, "products", "warehouse_id"},
    {99, "stock_ledger", "batch_uuid"},
    {99, "stock_ledger", "batch_qty"},
    {100, "wallet_entries", "related_order_uuid"},
    {101, "orders", "edit_seq"},
    {101, "orders", "last_edit_uuid"},
    {101, "order_items", "edit_seq"},
    {101, "order_items", "edit_uuid"},
    {102, "stock_ledger", "edit_uuid"},
    {102, "stock_ledger", "order_item_uuid"},
    {104, "inventory_counts", "warehouse_uuid"},
    {106, "orders", "user_name"},
};

bool tableExistsAt(const QString& table, int version)
{
    for (const CreatedTable& created : kCreatedTables) {
        if (table == QLatin1String(created.table))
            return created.step <= version;
    }
    return true; // one of the first version's tables
}

bool columnExistsAt(const QString& table, const QString& column, int version)
{
    for (const AddedColumn& added : kAddedColumns) {
        if (table == QLatin1String(added.table) && column == QLatin1String(added.column))
            return added.step <= version;
    }
    return true;
}

// Today's declaration of a table, less the columns added after `version`. Sale lines were
// declared with a NOT NULL product until the line rebuild of version 27.
QString tableSqlAt(const TableSchema& table, int version)
{
    QStringList definitions;
    for (const ColumnSchema& column : table.columns) {
        if (!columnExistsAt(table.name(), QLatin1String(column.sqlName), version))
            continue;
        if (version < 27 && table.name() == QLatin1String("order_items")
            && QLatin1String(column.sqlName) == QLatin1String("product_id")) {
            definitions.append(
                QStringLiteral("\"product_id\" INTEGER NOT NULL REFERENCES products (id)"));
            continue;
        }
        definitions.append(column.definitionSql());
    }
    QString sql = QStringLiteral("CREATE TABLE \"%1\" (").arg(table.name())
                  + definitions.join(QStringLiteral(", "));
    bool autoIncrementKey = false;
    for (const ColumnSchema& column : table.columns)
        autoIncrementKey = autoIncrementKey || column.autoIncrement;
    if (!table.primaryKey.empty() && !autoIncrementKey) {
        QStringList keys;
        for (int column : table.primaryKey)
            keys.append(QLatin1Char('"') + QLatin1String(table.columns[std::size_t(column)].sqlName)
                        + QLatin1Char('"'));
        sql += QStringLiteral(", PRIMARY KEY (") + keys.join(QStringLiteral(", "))
               + QLatin1Char(')');
    }
    return sql + QStringLiteral(");");
}

void createTablesAt(SqlConnection& connection, int version)
{
    for (const TableSchema* table : declaredTables()) {
        if (tableExistsAt(table->name(), version))
            connection.executeScript(tableSqlAt(*table, version));
    }
}

// Rows every version's tables can hold: only columns no upgrade step adds.
const char* const kFirstVersionRows = R"SQL(
INSERT INTO categories (id, name, color, created_at) VALUES (1, 'Boissons', '#2196F3', 1600000000), (2, 'Épicerie', '#4CAF50', 1600000100);
INSERT INTO products (id, name, barcode, category_id, price, cost_price, wholesale_price, stock, min_stock, created_at) VALUES
  (1, 'Eau 1.5L', '6111000000011', 1, 6.5, 4.0, 6.0, 48, 5, 1600000200),
  (2, 'Thé vert', NULL, 2, 12.0, 8.25, NULL, 0, 5, 1600000300),
  (3, 'زيت الزيتون', '6111000000028', 2, 60, 40, 55, 2.5, 1, 1600000400);
INSERT INTO customers (id, name, phone, address, total_purchases, total_paid, created_at) VALUES
  (1, 'Fatima', '0600000001', 'Rabat', 25, 25, 1600000500), (2, 'Youssef', NULL, NULL, 0, 0, 1600000600);
INSERT INTO users (id, username, password_hash, role, created_at) VALUES
  (1, 'admin', 'h1', 'admin', 1600000000), (2, 'samir', 'h2', 'cashier', 1600000000);
INSERT INTO orders (id, invoice_number, customer_id, subtotal, discount, tax, total, paid_amount, payment_method, status, created_at) VALUES
  (1, 'INV-000001', 1, 25.0, 0, 0, 25.0, 25.0, 'cash', 'completed', 1600001000),
  (2, 'INV-000002', NULL, 6.5, 0, 0, 6.5, 6.5, 'card', 'refunded', 1600002000),
  (3, 'INV-000003', 2, 132.0, 2, 0, 130.0, 100.0, 'cash', 'completed', 1600003000);
INSERT INTO order_items (id, order_id, product_id, product_name, unit_price, unit_cost, quantity, subtotal) VALUES
  (1, 1, 1, 'Eau 1.5L', 6.5, 4.0, 2, 13.0), (2, 1, 2, 'Thé vert', 12.0, 8.25, 1, 12.0),
  (3, 2, 1, 'Eau 1.5L', 6.5, 4.0, 1, 6.5), (4, 3, 3, 'زيت الزيتون', 60, 40, 2, 120), (5, 3, 2, 'Thé vert', 12.0, 8.25, 1, 12.0);
INSERT INTO expenses (id, name, amount, frequency, date, notes) VALUES
  (1, 'Loyer', 3000.0, 'monthly', 1600003000, NULL), (2, 'Électricité', 420.5, 'once', 1600004000, 'facture');
)SQL";

// Rows of the tables and bookkeeping columns that came with versions 2 to 25.
const char* const kVersion25Rows = R"SQL(
UPDATE products SET sync_uuid = 'p-uuid-' || id, updated_at_sync = 1600005000, supplier_id = 1;
UPDATE customers SET sync_uuid = 'c-uuid-' || id, loyalty_wallet = 3.5 WHERE id = 1;
UPDATE orders SET sync_uuid = 'o-uuid-' || id, document_type = 'invoice', cashback_earned = 0.25 WHERE id <> 2;
UPDATE orders SET refunded_amount = 6.5 WHERE id = 2;
UPDATE order_items SET refunded_quantity = 1 WHERE order_id = 2;
UPDATE order_items SET tax_rate = 20 WHERE order_id = 3;
INSERT INTO suppliers (id, name, phone, balance) VALUES (1, 'Centrale Laitière', '0522000000', 1200);
INSERT INTO business_settings (id, name, tva_enabled, tva_rate, device_name) VALUES (1, 'Hanout Fatima', 1, 20, 'Caisse 1');
INSERT INTO sync_state DEFAULT VALUES;
INSERT INTO merchant_thresholds DEFAULT VALUES;
INSERT INTO loyalty_settings DEFAULT VALUES;
INSERT INTO wallet_entries (id, type, amount, description, created_at) VALUES (1, 'in', 150, 'Fond de caisse', 1600006000);
INSERT INTO stock_movements (id, product_id, type, quantity, stock_before, stock_after, created_at) VALUES
  (1, 1, 'sale', -2, 50, 48, 1600001000);
INSERT INTO delivery_orders (id, customer_name, customer_phone, address, total, status) VALUES
  ('d-1', 'Karima', '0611111111', 'Hay Riad', 80, 'delivered');
INSERT INTO warranties (id, warranty_number, order_id, product_id, warranty_type, start_date) VALUES
  (1, 'GAR-0001', 3, 3, 'store', 1600003000);
)SQL";

// Rows of the tables that came with versions 26 to 48.
const char* const kVersion48Rows = R"SQL(
UPDATE order_items SET weight_kg = 0.5, unit_code = 'kg' WHERE product_id = 3;
UPDATE products SET sell_by_weight = 1, unit = 'kg' WHERE id = 3;
INSERT INTO branches (id, name, sort_order, created_at) VALUES (1, 'Main', 0, 1600007000);
UPDATE orders SET branch_id = 1;
INSERT INTO product_batches (id, product_id, batch_number, quantity, initial_quantity, cost_price, received_at, sync_uuid) VALUES
  (1, 1, 'INITIAL', 48, 48, 4.0, 1600000200, 'b-uuid-1');
INSERT INTO floors (id, name) VALUES (1, 'Terrasse');
INSERT INTO restaurant_tables (id, floor_id, label, pos_x, pos_y) VALUES (1, 1, 'T1', 10, 20), (2, 1, 'T2', 60, 20);
INSERT INTO hr_employees (id, full_name, phone, base_salary) VALUES (1, 'Samir Alaoui', '0622222222', 3500);
INSERT INTO app_settings (app_id, enabled) VALUES ('menu', 1);
)SQL";

// Rows in the forms the versions from 49 on left them, which later steps rewrite: a
// refund recorded on its line only (made whole by 90), a lot driven below zero (91, 92).
const char* const kVersion49Rows = R"SQL(
UPDATE order_items SET refunded_quantity = 1 WHERE id = 5;
INSERT INTO product_batches (id, product_id, batch_number, quantity, initial_quantity, cost_price, received_at, sync_uuid) VALUES
  (2, 2, 'L-2', -3, 10, 8.25, 1600008000, 'b-uuid-2');
)SQL";

// From version 84 the stock lives in the ledger: the main warehouse and each product's
// opening as that step wrote them, and the balances.
const char* const kVersion84Rows = R"SQL(
INSERT INTO warehouses (id, code, name, is_main, is_active, tenant_id, created_at) VALUES
  (1, 'MAIN', 'المستودع الرئيسي', 1, 1, 'default', 1600009000);
INSERT INTO stock_ledger (warehouse_id, product_id, movement_type, quantity_delta, note, tenant_id, created_at, sync_uuid)
  SELECT 1, id, 'opening', stock, 'v84 opening balance (from products.stock)', 'default', 1600009000,
         'opening-default-' || sync_uuid FROM products WHERE deleted_at IS NULL AND stock <> 0;
INSERT INTO warehouse_balances (warehouse_id, product_id, quantity, updated_at)
  SELECT warehouse_id, product_id, SUM(quantity_delta), 1600009000 FROM stock_ledger GROUP BY warehouse_id, product_id;
)SQL";

// Until the lots rule the card stock again (91, 92), a lot could be received beside the
// card: two more bottles of water in a lot of their own, the card and the ledger still at 48.
const char* const kVersion84To91Rows = R"SQL(
INSERT INTO product_batches (id, product_id, batch_number, quantity, initial_quantity, cost_price, received_at, sync_uuid) VALUES
  (3, 1, 'L-3', 2, 2, 4.0, 1600009500, 'b-uuid-3');
)SQL";

// From version 88 a product may count its stock precisely, then stored in thousandths
// (until 89 divides it), in its card, its movements, its ledger and its balance alike:
// 0.75 kg of saffron, at least 0.2 kg, 1 kg received and 0.25 kg sold.
const char* const kVersion88Rows = R"SQL(
INSERT INTO products (id, name, category_id, price, cost_price, stock, min_stock, sell_by_weight, unit, stock_precise, sync_uuid, created_at) VALUES
  (4, 'Safran', 2, 900, 600, 750, 200, 1, 'kg', 1, 'p-uuid-4', 1600010000);
INSERT INTO stock_movements (product_id, type, quantity, stock_before, stock_after, created_at) VALUES
  (4, 'sale', 250, 1000, 750, 1600010500);
INSERT INTO stock_ledger (warehouse_id, product_id, movement_type, quantity_delta, tenant_id, created_at, sync_uuid) VALUES
  (1, 4, 'purchase', 1000, 'default', 1600010000, 'sl-safran-in'),
  (1, 4, 'sale', -250, 'default', 1600010500, 'sl-safran-out');
INSERT INTO warehouse_balances (warehouse_id, product_id, quantity, updated_at) VALUES (1, 4, 750, 1600010500);
)SQL";

void addStandardIndexes(SqlConnection& connection)
{
    // A file that reached version 11 holds the shared indexes of the main tables (those
    // over a column of a later version are made by that later version).
    shared_indexes::createIndexesGuarded(connection);
}

} // namespace

void completeStoreAt(SqlConnection& connection, int version)
{
    connection.executeScript(QStringLiteral("BEGIN;"));
    createTablesAt(connection, version);
    if (version >= 11)
        addStandardIndexes(connection);
    connection.executeScript(QString::fromUtf8(kFirstVersionRows));
    if (version >= 25)
        connection.executeScript(QString::fromUtf8(kVersion25Rows));
    if (version >= 48)
        connection.executeScript(QString::fromUtf8(kVersion48Rows));
    if (version >= 49)
        connection.executeScript(QString::fromUtf8(kVersion49Rows));
    if (version >= 84)
        connection.executeScript(QString::fromUtf8(kVersion84Rows));
    if (version >= 84 && version < 92)
        connection.executeScript(QString::fromUtf8(kVersion84To91Rows));
    if (version >= 88)
        connection.executeScript(QString::fromUtf8(kVersion88Rows));
    // The tables made by raw SQL in the steps that brought them.
    if (version >= 87) {
        for (const QString& sql : open_time::customerPricesSql())
            connection.executeScript(sql);
    }
    if (version >= 103) {
        for (const QString& sql : open_time::refundTablesSql())
            connection.executeScript(sql);
    }
    connection.executeScript(QStringLiteral("COMMIT; PRAGMA user_version = %1;").arg(version));
}

void completeStoreAtVersion1(SqlConnection& connection) { completeStoreAt(connection, 1); }

void completeStoreAtVersion25(SqlConnection& connection) { completeStoreAt(connection, 25); }

void completeStoreAtVersion48(SqlConnection& connection) { completeStoreAt(connection, 48); }

std::map<QString, qint64> rowCounts(SqlConnection& connection)
{
    std::map<QString, qint64> counts;
    for (const QVariantList& row :
         connection
             .select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                    "name NOT LIKE 'sqlite_%'"))
             .rows) {
        const QString table = row.at(0).toString();
        counts[table] = connection.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table))
                            .toLongLong();
    }
    return counts;
}

} // namespace varnek::testing
