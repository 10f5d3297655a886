#pragma once
// What the fuzz targets check of every value a reader hands out.

#include "platform/foundation/Value.h"

namespace corvane::fuzz {

// Stops the run (abort) when the condition fails, naming it.
void require(bool condition, const char* what);

// Dismisses every prompt on screen, topmost first, each with its cancel button;
// each must close when dismissed.
void dismissAllPrompts();

// Every string and key is valid UTF-8, every date in the platform's range.
bool wellFormed(const platform::Value& value);

// Equal, where reals are equal when their bits are, or when both are NaN.
bool sameValue(const platform::Value& a, const platform::Value& b);

} // namespace corvane::fuzz
