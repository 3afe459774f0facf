#pragma once

// An amount of dirhams in words, as invoices state their total ("Arrêtée la présente
// facture à la somme de : ..."): the dirhams, then the centimes in words. It always names
// the dirham and the centime, whatever the shop's active currency.

#include <QString>

namespace varnek {

class AmountInWords
{
public:
    // Words reach up to 999 999 999 999.99 once rounded to centimes; beyond that, or for a
    // value that is not a number, the amount is given in digits followed by the currency
    // word, so a document still prints. In Arabic the currency noun agrees with the count
    // ("درهم واحد", "درهمان", "ثلاثة دراهم", "خمسون درهماً", "مئتا درهم").
    static QString toFrench(double amount);
    static QString toArabic(double amount);
};

} // namespace varnek
