// Zips files for a test that reads the archive, and prints the result code of each member and of the close:
//     make-zip ARCHIVE {file NAME PATH | memory NAME TEXT}...
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string_view>

#include "portable/text/kel-string.h"
#include "strings/zip/KelZip.h"

namespace {

KelZipResult Add(KelZipHandle* zip, std::wstring_view kind, const wchar_t* name, const wchar_t* source) {
    if (kind == L"file")
        return KelZipAddFile(zip, name, source);
    const CKelStringA text(source);
    return KelZipAddMemory(zip, name, text.GetString(), text.GetLength());
}

}  // namespace

int main() {
    int count = 0;
    const CKelLocalMem<wchar_t*> holder(CommandLineToArgvW(GetCommandLineW(), &count));
    wchar_t** const arguments = holder;
    CKelZipHolder zip(count > 1 ? KelZipCreate(arguments[1]) : nullptr);
    if (!zip)
        return 1;
    for (int i = 2; i + 2 < count; i += 3)
        printf("%x\n", static_cast<unsigned>(Add(zip, arguments[i], arguments[i + 1], arguments[i + 2])));
    printf("%x\n", static_cast<unsigned>(KelZipClose(zip.Detach())));
    return 0;
}
