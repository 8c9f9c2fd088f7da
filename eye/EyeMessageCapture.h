#pragma once
// Messages of work done on several threads at once, kept back so that they can be printed in the order
// the same work would have printed them one after the other.

#include <string>
#include <vector>

class EyeSysApp;

// While set, every EyePrintf of the calling thread appends its text to *pvTexts instead of printing it;
// null prints again. Answers the list that was set before, for the caller to put back.
std::vector<std::string>* CaptureThreadMessages(std::vector<std::string>* pvTexts);
// Prints one text the way EyePrintf prints a formatted one.
void PrintMessageText(EyeSysApp* pApp, const std::string& strText);
