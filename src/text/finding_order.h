#pragma once
#include "findings.h"

#include <cstddef>
#include <vector>

// The indices of `findings` in the order of their places in the text (the given order among those at one place);
// those not found in the text come last, in the given order.
std::vector<size_t> TextOrder(const std::vector<Finding>& findings);
