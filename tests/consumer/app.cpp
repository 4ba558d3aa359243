// Someone else's program, using the installed character module.
#include <anyform/ctype.hpp>

#include <cstdio>

int main() {
    const bool ok = mystrcasecmp("K\xC4SE", "k\xE4se") == 0 &&  // KÄSE, käse
                    mystrcmp("ab", "abc") == -99 && mystrncmp("ab", "ax", 1) == 0 &&
                    mystrncasecmp(nullptr, nullptr, 0) == 0 &&
                    (_fw_ctype_['F' + 1] & CT_XDIGIT) != 0 && tToUP[0xF9] == 0xD9 &&
                    _lchars_[5] == 0xDF;
    std::puts(ok ? "consumer: the module works" : "consumer: wrong results");
    return ok ? 0 : 1;
}
