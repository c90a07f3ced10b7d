// The report line of the option parsers.
#include "frame/OptionKeywords.h"

void reportOptionLine(const CMessageH& printer, const char* prefix, const char* reason,
                      const char* label, uint32_t lineNumber, const char* end) {
    printer.errorLine(prefix, reason, label, lineNumber, end);
}
