#pragma once

#include <string_view>

namespace bruntel {

// Whether the final component `name` names one of the devices that DOS and
// Windows reserve in every directory (CON, PRN, AUX, NUL, COM1-COM9,
// LPT1-LPT9), whatever its extension and letter case: "nul.txt" is the
// null device, never a file to read.
bool isDeviceName(std::string_view name);

}  // namespace bruntel
