#pragma once

#include <functional>

// Points inside the transactions of the forms where a test can make the process fail or end,
// to show that the state after a crash is the one before or the one after, never between.
namespace forms {

// Called with the name of each point reached: "spoil:voided" after a spoiled form's number is
// recorded and before its invoice is renumbered. None by default.
void setFaultPoint(std::function<void(const char* point)> hook);

} // namespace forms
