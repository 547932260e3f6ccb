// An update server's reply: the document, the newer installer's link, and the
// version comparison it rests on.
#include "FuzzSupport.h"
#include "base/AppSettings.h"
#include "update/SoftwareUpdateCheck.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    kvFuzzInitialise();

    auto link = SoftwareUpdateCheck::findUpdateLink (data, size);

    if (link.isNotEmpty() && ! SoftwareUpdateCheck::isWebLink (link))
        __builtin_trap();

    // The same bytes as a server setting and as two versions; both come from
    // checked documents, so they are valid text.
    auto text = kvFuzzValidText (data, size);
    SoftwareUpdateCheck::addressForServer (text);
    compareVersions (text.upToFirstOccurrenceOf ("\n", false, false), text.fromFirstOccurrenceOf ("\n", false, false));
    return 0;
}
