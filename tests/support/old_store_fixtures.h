#pragma once

// SQL scripts of store files as older versions of the app left them, written from the
// shapes those versions had. Each script makes the tables (and, where named, the rows).

#include <QString>

#include <map>

namespace varnek {
class SqlConnection;
}

namespace varnek::testing {

// The early business tables as the first released version wrote them, with a few rows.
const char* storeShapesAtVersion1();

// The tables that steps 49 to 107 read or change, as a shop's file at version 48 holds them:
// without any of the columns those steps add.
const char* storeShapesAtVersion48();

// A shop's rows: products of every kind the repairs tell apart, refunds, batches, restaurant
// rows with and without identities.
const char* storeRowsAtVersion48();

// A store file as version 25 left it: sale lines whose product_id is NOT NULL, no lots,
// no branches, no restaurant tables. Only what these steps read or change is here.
const char* storeShapesAtVersion25();

// Whole store files as a shop's device holds them at versions 1, 25 and 48: every table
// that version had, each with today's declared columns less those that the upgrade steps
// above that version add, the standard indexes the file already had, and a shop's rows in
// the main tables (products, orders and their lines, customers, users, ...).
// A whole store file as version `version` left it: its tables with the columns they had
// then, the shared indexes from version 11 on, and a shop's rows.
void completeStoreAt(SqlConnection& connection, int version);
void completeStoreAtVersion1(SqlConnection& connection);
void completeStoreAtVersion25(SqlConnection& connection);
void completeStoreAtVersion48(SqlConnection& connection);

// Row counts of every table of the file, to tell what an opening added or lost.
std::map<QString, qint64> rowCounts(SqlConnection& connection);

} // namespace varnek::testing
