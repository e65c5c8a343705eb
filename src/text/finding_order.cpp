/*
 * Sorts indices rather than the findings themselves; two unplaced findings compare as equal
 * whatever their begin holds, so the stable sort leaves them as given.
 */
#include "finding_order.h"

#include <algorithm>
#include <numeric>

std::vector<size_t> TextOrder(const std::vector<Finding>& findings)
{
    std::vector<size_t> order(findings.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Finding &x = findings[a], &y = findings[b];
        if (x.placed != y.placed)
            return x.placed;
        return x.placed && x.begin < y.begin;
    });
    return order;
}
