/*
 * Calls glibc's malloc_trim on glibc builds; elsewhere it does nothing.
 */
#include "core/UMemoria.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void MemoriaLiberar()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
