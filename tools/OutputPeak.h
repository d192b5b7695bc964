#pragma once

#include <vector>

// The largest magnitude in the first two buffers (the outputs). Silence is
// told apart first, at a fraction of the cost: in silence a benchmark's own
// work per block would otherwise be of the order of the instrument's.
double outputPeak(const std::vector<std::vector<float>>& buffers);
