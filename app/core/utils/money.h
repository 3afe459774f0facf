#pragma once

// Money is held as a double; wherever an amount is settled it is rounded here, to cents,
// with halves away from zero, the way a cashier rounds.

namespace varnek {

// Multiplies by 100, rounds halves away from zero, divides by 100. It works on the double
// as it is held, so 1.005 (stored a hair below the half) becomes 1.0.
double roundMoney(double amount);

} // namespace varnek
