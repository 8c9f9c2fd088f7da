#pragma once
// Counts shown to the user.

#include <string>

// n with "," between groups of three digits: 1234567 gives "1,234,567", 1000 gives "1,000". Every
// digit is kept for counts of a billion or more; a negative count gets a leading "-".
std::string FormatNumberWithCommas(long long n);
