// A control program linked without any hardening: the hardening check must report every
// property missing from it, which shows that the check sees what it looks for. Its code
// has what the hardened builds would protect (a local buffer, a fortifiable copy), so the
// properties are missing because of the flags, not for want of code to protect.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    char buffer[64];
    const char* text = argc > 1 ? argv[1] : "control";
    std::snprintf(buffer, sizeof buffer, "%s", text);
    std::memcpy(buffer, text, std::strlen(text) < sizeof buffer ? std::strlen(text) : 0);
    std::puts(buffer);
    return 0;
}
