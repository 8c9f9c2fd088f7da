#pragma once
// Reading the reply of the version-information service. The program never sends the request (it
// makes no network connections); the reading is kept so that a reply can be judged the same way.

#include <QString>
#include <array>
#include <vector>

using TVersion = std::array<int, 3>;

// Every version a reply names under the key "ver": the text is cut at braces, commas, colons and
// double quotes (empty tokens dropped), and the token after each "ver" is split at "." into major,
// minor and patch; a missing or non-numeric number counts as 0.
std::vector<TVersion> ReadReplyVersions(const QString& strReply);

// True when a is newer than b, comparing major, then minor, then patch.
bool IsNewerVersion(const TVersion& a, const TVersion& b);

// The version of this program.
TVersion GetProgramVersion();
