// Loads the type information behind IDispatchImpl.
#include "platform/com-dispatch.h"

HRESULT CComTypeInfo::Load(const ComTypeLibrary& library, REFIID interfaceId) {
    if (m_info)
        return S_OK;
    if (library.id == GUID{})
        return TYPE_E_LIBNOTREGISTERED;
    CComRef<ITypeLib> types;
    const HRESULT loaded = LoadRegTypeLib(library.id, library.major, library.minor, LOCALE_NEUTRAL, types.Put());
    return FAILED(loaded) ? loaded : types->GetTypeInfoOfGuid(interfaceId, m_info.Put());
}
