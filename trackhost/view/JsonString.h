// Text as a JSON string literal, for the view's events and the survey's report.
#pragma once

#include <string>

// Text in a JSON string literal, quotes included; control characters and bytes that are
// not UTF-8 are escaped or replaced so that the result is always valid JSON.
std::string jsonString(const std::string& text);
