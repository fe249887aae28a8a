#pragma once
// libzint, loaded at the first barcode or QR code rather than at start.
#include <zint.h>

struct ZintApi {
    decltype(&::ZBarcode_Create) Create;
    decltype(&::ZBarcode_Delete) Delete;
    decltype(&::ZBarcode_Encode) Encode;
    decltype(&::ZBarcode_Encode_and_Buffer_Vector) EncodeAndBufferVector;
};
// Null when the library is not there: no code can be drawn.
const ZintApi* zintApi();
// Tests: behave as if the library were not there (a workstation without it).
void zintAusenteSimular(bool ausente);
