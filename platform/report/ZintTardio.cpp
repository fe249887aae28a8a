#include "ZintTardio.h"

#include "platform/paths/BibliotecaTardia.h"

#include <atomic>

namespace {
std::atomic<bool> g_ausente{false};
}

void zintAusenteSimular(bool ausente) { g_ausente = ausente; }

const ZintApi* zintApi()
{
    if (g_ausente) return nullptr;
    static const ZintApi* api = []() -> const ZintApi* {
        static BibliotecaTardia lib{"libzint.so.2.11", "libzint.so.2", "libzint.so"};
        static ZintApi a{};
        const bool ok = lib.carregar()
                        && lib.resolver(std::pair{&a.Create, "ZBarcode_Create"}, std::pair{&a.Delete, "ZBarcode_Delete"},
                                        std::pair{&a.Encode, "ZBarcode_Encode"},
                                        std::pair{&a.EncodeAndBufferVector, "ZBarcode_Encode_and_Buffer_Vector"});
        return ok ? &a : nullptr;
    }();
    return api;
}
