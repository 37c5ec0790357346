#pragma once
#include <nlohmann/json.hpp>

#include "engine/core/value.h"

namespace engine {
/// Values as the automation runner prints them: floats in their shortest form, references as
/// object paths.
nlohmann::json ValueToJson(const Value& v);
}  // namespace engine
