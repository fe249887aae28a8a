// Leaks one parsed document and one certificate on purpose (see CMakeLists.txt).
#include <libxml/parser.h>
#include <openssl/x509.h>
#include <cstdio>

int main()
{
    static const char xml[] = "<NFe><infNFe Id=\"NFe1\"/></NFe>";
    xmlDoc* doc = xmlReadMemory(xml, int(sizeof xml - 1), "nota.xml", nullptr, 0);
    X509* cert = X509_new();
    std::printf("%p %p\n", static_cast<void*>(doc), static_cast<void*>(cert));
    doc = nullptr;
    cert = nullptr;
    return 0;
}
