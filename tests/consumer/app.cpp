// Someone else's program, using the installed character module.
#include <anyform/ctype.hpp>

#include <cstdio>

int main() {
    const bool compares = mystrcasecmp("K\xC4SE", "k\xE4se") == 0 &&  // KÄSE, käse
                          mystrcmp("ab", "abc") == -99 && mystrncmp("ab", "ax", 1) == 0 &&
                          mystrncasecmp(nullptr, nullptr, 0) == 0;
    const bool tables =
        (_fw_ctype_['F' + 1] & CT_XDIGIT) != 0 && tToUP[0xF9] == 0xD9 && _lchars_[5] == 0xDF;
    const bool classes = ct_isupper('\xC4') && ct_toupper('\xE4') == '\xC4' &&  // Ä, ä
                         !ct_isgraph('\xFF') && ct_toupper(EOF) == EOF;
    // The inline class tests read the library's own table, so a change the
    // program makes shows in them.
    _fw_ctype_['#' + 1] |= CT_UPPER;
    const bool changed = ct_isupper('#');
    const bool ok = compares && tables && classes && changed;
    std::puts(ok ? "consumer: the module works" : "consumer: wrong results");
    return ok ? 0 : 1;
}
