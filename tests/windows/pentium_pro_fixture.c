/* Code that the Pentium Pro runs and the 486 does not: built for the Pentium Pro, the choice
 * becomes a CMOV. The PE check must refuse a DLL made of it. */
int __stdcall Choose(int a, int b, int c) { return a < b ? c : a; }
