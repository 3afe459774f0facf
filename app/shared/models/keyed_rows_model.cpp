#include "shared/models/keyed_rows_model.h"

#include <algorithm>

namespace varnek {

std::vector<int> longestIncreasingRun(const std::vector<int>& values)
{
    std::vector<int> tails; // per length, the position of the smallest last value
    std::vector<int> before(values.size(), -1);
    for (size_t i = 0; i < values.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), values[i],
                                         [&values](int position, int value) {
                                             return values[static_cast<size_t>(position)] < value;
                                         });
        if (at != tails.begin())
            before[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(static_cast<int>(i));
        else
            *at = static_cast<int>(i);
    }
    std::vector<int> run;
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = before[static_cast<size_t>(i)])
        run.push_back(i);
    std::reverse(run.begin(), run.end());
    return run;
}

} // namespace varnek
