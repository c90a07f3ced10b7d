// Argument copies on the run-time heap (malloc/free), owned by whoever stores them.
#pragma once

// A malloc'd copy of text (null text gives an empty string); null only when memory runs out.
char* duplicateString(const char* text);
// Releases a copy made by duplicateString; null is allowed.
void freeString(char* text);
