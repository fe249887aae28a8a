/*
 * Runs libxml2's parser setup once per process, even across threads.
 */
#include "XmlBase.h"

#include <libxml/parser.h>
#include <mutex>

namespace nfe {
void XmlIniciar()
{
    static std::once_flag uma;
    std::call_once(uma, [] { xmlInitParser(); });
}
}
