#pragma once
// The CUPS library's calls a print job makes, loaded when a printer is first
// looked for. Tests put calls of their own in their place where a real
// scheduler cannot be made to answer so (a finish refused and then the cancel
// refused); null puts the library back.
#include <cups/cups.h>

namespace textprint {

struct CupsApi {
    decltype(&::cupsGetNamedDest) GetNamedDest;
    decltype(&::cupsGetDests2) GetDests2;
    decltype(&::cupsFreeDests) FreeDests;
    decltype(&::cupsLastErrorString) LastErrorString;
    decltype(&::cupsCreateJob) CreateJob;
    decltype(&::cupsStartDocument) StartDocument;
    decltype(&::cupsWriteRequestData) WriteRequestData;
    decltype(&::cupsFinishDocument) FinishDocument;
    decltype(&::cupsCancelJob2) CancelJob2;
};

void cupsApiDefinir(const CupsApi* api);

} // namespace textprint
