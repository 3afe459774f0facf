#pragma once

// Data and SQL that schema creation, the upgrade steps and the open-time pass share: the
// seeded catalogues and the SQL expression of a fresh sync identity.

#include <QString>

#include <span>

namespace varnek {

class SqlConnection;

struct SeedCurrency
{
    const char* code;
    const char* nameEn;
    const char* nameAr;
    const char* symbol;
    const char* symbolAr;
    int decimalDigits;
    const char* position; // "after" or "before" the amount
};

// The currency catalogue of a new file, in order.
std::span<const SeedCurrency> seedCurrencies();
// Inserts each seeded currency whose code is missing ("INSERT OR IGNORE"); throws on failure.
void insertSeedCurrencies(SqlConnection& connection);

// The quick notes every kitchen starts with.
struct SeedQuickNote
{
    const char* ar;
    const char* fr;
    const char* en;
    const char* category;
};
std::span<const SeedQuickNote> seedQuickNotes();

// The outside delivery platforms and carriers a shop can connect.
struct SeedDeliveryProvider
{
    const char* code;
    const char* name;
};
std::span<const SeedDeliveryProvider> seedDeliveryProviders();

// A random lower-case UUID v4 made inside SQLite (in parentheses), evaluated once per row.
const QString& sqlUuidExpression();

} // namespace varnek
