#pragma once

// SQL scripts of store files as older versions of the app left them, written from the
// shapes those versions had. Each script makes the tables (and, where named, the rows).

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

} // namespace varnek::testing
