#include "core/utils/money.h"

#include <cmath>

namespace varnek {

double roundMoney(double amount)
{
    // std::round takes halves away from zero; a value that is not finite passes through.
    return std::round(amount * 100.0) / 100.0;
}

} // namespace varnek
