#pragma once

#include "Source/parameters/ParameterIndices.h"
#include "Source/parameters/ZentrovaParameter.h"

#include <memory>

// {display name, short name, patch key} of parameters 0..106, then a row of
// null pointers: kNamedParameterCount + 1 rows.
extern const ParameterNames parameterNameTable[];

// The filter modes, in the order the filters number them: kFilterModeCount
// names.
extern const char* const FilterTypeNames[];

// The object that stands for parameter `index` (0..154), at value 0 and in
// its first mode; null for any other index.
std::unique_ptr<ZentrovaParameter> createParameterObject(int index);
