#include "support/old_store_fixtures.h"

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

} // namespace varnek::testing
