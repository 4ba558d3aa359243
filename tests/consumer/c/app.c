/* Someone else's C program, using the installed character module. */
#include <anyform/ctype.h>

#include <stdio.h>

/* A name of the program's own. The module's fold table has the same name and
 * stays inside the library, so the two do not clash, even in a static link. */
unsigned char charmap[2] = {0x61, 0x62};

int main(void) {
    const bool compares = mystrcasecmp("K\xC4SE", "k\xE4se") == 0 && /* KÄSE, käse */
                          mystrcmp("ab", "abc") == -99 && mystrncmp("ab", "ax", 1) == 0 &&
                          mystrncasecmp(NULL, NULL, 0) == 0 && mystrcmp(NULL, "a") == -1;
    const bool tables =
        (_fw_ctype_['F' + 1] & CT_XDIGIT) != 0 && tToUP[0xF9] == 0xD9 && _lchars_[5] == 0xDF;
    /* A byte of a string goes to the class tests as an unsigned char. */
    const char capital[] = "\xC4"; /* Ä */
    const bool classes = ct_isupper((unsigned char)capital[0]) && ct_toupper(0xE4) == 0xC4 &&
                         !ct_isgraph(0xFF) && ct_toupper(EOF) == EOF && charmap[1] == 'b';
    /* The inline class tests read the library's own table, so a change the
     * program makes shows in them. */
    _fw_ctype_['#' + 1] |= CT_UPPER;
    const bool changed = ct_isupper('#');
    const bool ok = compares && tables && classes && changed;
    if (puts(ok ? "C consumer: the module works" : "C consumer: wrong results") == EOF) return 1;
    return ok ? 0 : 1;
}
