// The text table of every program that does not define its own: tests, tools, demos. The
// launcher defines g_textTable among its static objects, so that it is constructed in their
// written order; the linker then leaves this file in the library, as it takes a member of a
// static library only for a symbol that is still undefined. Keep nothing else in this file.
#include "text/text_table.h"

TextTable g_textTable;
