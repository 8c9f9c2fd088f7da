#pragma once
// Writers never leave a half-written file under a target name: they write a temporary file in the
// same folder and move it onto the target only when everything was written.

#include <string>

// A file name in the target's folder that no export uses for anything else.
std::string TemporaryPathFor(const std::string& strTarget);
// Moves the temporary file onto the target (replacing it); false, temporary removed, when that fails.
bool CommitTemporaryFile(const std::string& strTemporary, const std::string& strTarget);
// Removes a temporary file that is not to become the target.
void DiscardTemporaryFile(const std::string& strTemporary);
