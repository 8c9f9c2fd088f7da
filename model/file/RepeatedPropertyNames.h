#pragma once
// Properties that once shared their full name with an earlier property of the same object and were
// given a name of their own. Older files still hold several records of the shared name; the reader
// sends the n-th of them (counted from 0) to the property that now carries the new name, when the
// object has one.

#include <string>
#include <string_view>

// Registers the new name of the n-th record of strOldName. Registering the same pair again replaces it.
void RegisterRepeatedPropertyName(const std::string& strOldName, int nOccurrence, const std::string& strNewName);
// The registered new name of that record; empty when there is none.
std::string FindRepeatedPropertyName(std::string_view svOldName, int nOccurrence);
