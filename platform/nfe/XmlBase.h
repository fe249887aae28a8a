#pragma once
// libxml2 is set up once for the process, with no network access for documents.
namespace nfe {
void XmlIniciar();
}
