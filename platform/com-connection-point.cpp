// Connection points, their container and the two enumerators.
#include "platform/com-connection-point.h"

#include <olectl.h>

#include <algorithm>

#include "platform/com-enumerator.h"

namespace {

constexpr DWORD kFirstCapacity = 4;

struct Connection {
    CComRef<IUnknown> sink;
    DWORD cookie = 0;

    CONNECTDATA Share() const { return {CComRef(sink).Detach(), cookie}; }
};

struct Point {
    CComRef<IConnectionPoint> point;

    IConnectionPoint* Share() const { return CComRef(point).Detach(); }
};

using CConnectionEnumerator = CComEnumerator<IEnumConnections, CONNECTDATA, Connection>;
using CPointEnumerator = CComEnumerator<IEnumConnectionPoints, IConnectionPoint*, Point>;

constexpr DWORD CookieOf(DWORD slot) {
    return slot + 1;
}

constexpr DWORD SlotOf(DWORD cookie) {
    return cookie - 1;
}

}  // namespace

STDMETHODIMP CComConnectionPoint::QueryInterface(REFIID id, void** object) {
    return ComAnswerQuery(ComFindInterface(id, {ComPart<IConnectionPoint>(this)}), object);
}

STDMETHODIMP CComConnectionPoint::GetConnectionInterface(IID* id) {
    if (!id)
        return E_POINTER;
    *id = m_eventsId;
    return S_OK;
}

STDMETHODIMP CComConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container)
        return E_POINTER;
    *container = CComRef(&m_container).Detach();
    return S_OK;
}

STDMETHODIMP CComConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (cookie)
        *cookie = 0;
    if (!sink || !cookie)
        return E_POINTER;
    CComRef<IUnknown> events;
    if (FAILED(sink->QueryInterface(m_eventsId, reinterpret_cast<void**>(events.Put()))) || !events)
        return CONNECT_E_CANNOTCONNECT;
    const CComObjectRoot::ObjectLock lock(m_root);
    DWORD slot;
    if (!FindFreeSlot(slot))
        return CONNECT_E_ADVISELIMIT;
    m_sinks[slot] = std::move(events);
    *cookie = CookieOf(slot);
    return S_OK;
}

STDMETHODIMP CComConnectionPoint::Unadvise(DWORD cookie) {
    // The sink may hold the container's last reference, so it outlives the lock.
    CComRef<IUnknown> sink;
    const CComObjectRoot::ObjectLock lock(m_root);
    if (SlotOf(cookie) < m_slotCount)
        sink = std::move(m_sinks[SlotOf(cookie)]);
    return sink ? S_OK : CONNECT_E_NOCONNECTION;
}

STDMETHODIMP CComConnectionPoint::EnumConnections(IEnumConnections** connections) {
    if (!connections)
        return E_POINTER;
    const CComObjectRoot::ObjectLock lock(m_root);
    auto items = CConnectionEnumerator::AllocateItems(m_slotCount);
    ULONG count = 0;
    for (DWORD slot = 0; items && slot < m_slotCount; ++slot) {
        if (m_sinks[slot])
            items[count++] = {m_sinks[slot], CookieOf(slot)};
    }
    return CConnectionEnumerator::Create(std::move(items), count, 0, *connections);
}

void CComConnectionPoint::Fire(DISPID event, std::span<VARIANT> argumentsLastFirst) {
    const CComRef<IConnectionPoint> self(this);
    const CComObjectRoot::ObjectLock lock(m_root);
    ForEachSink([&](IUnknown& sink) {
        DISPPARAMS arguments = {argumentsLastFirst.data(), nullptr, argumentsLastFirst.size(), 0};
        static_cast<IDispatch&>(sink).Invoke(event, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &arguments, nullptr,
                                             nullptr, nullptr);
    });
}

DWORD CComConnectionPoint::GetSlotCount() const {
    const CComObjectRoot::ObjectLock lock(m_root);
    return m_slotCount;
}

CComRef<IUnknown> CComConnectionPoint::GetSink(DWORD slot) const {
    const CComObjectRoot::ObjectLock lock(m_root);
    return m_sinks[slot];
}

bool CComConnectionPoint::FindFreeSlot(DWORD& slot) {
    for (slot = 0; slot < m_slotCount; ++slot) {
        if (!m_sinks[slot])
            return true;
    }
    if (m_slotCount == m_capacity) {
        const DWORD capacity = std::max(kFirstCapacity, m_capacity * 2);
        std::unique_ptr<CComRef<IUnknown>[]> sinks(new (std::nothrow) CComRef<IUnknown>[capacity]);
        if (!sinks)
            return false;
        std::move(m_sinks.get(), m_sinks.get() + m_slotCount, sinks.get());
        m_sinks = std::move(sinks);
        m_capacity = capacity;
    }
    ++m_slotCount;
    return true;
}

STDMETHODIMP IConnectionPointContainerImpl::EnumConnectionPoints(IEnumConnectionPoints** points) {
    if (!points)
        return E_POINTER;
    const auto map = GetConnMap();
    auto items = CPointEnumerator::AllocateItems(map.size());
    for (size_t i = 0; items && i < map.size(); ++i)
        items[i].point = CComRef<IConnectionPoint>(map[i]);
    return CPointEnumerator::Create(std::move(items), map.size(), 0, *points);
}

STDMETHODIMP IConnectionPointContainerImpl::FindConnectionPoint(REFIID eventsId, IConnectionPoint** point) {
    if (!point)
        return E_POINTER;
    const auto map = GetConnMap();
    const auto found = std::ranges::find(map, eventsId, &CComConnectionPoint::GetEventsId);
    *point = found != map.end() ? CComRef(*found).Detach() : nullptr;
    return *point ? S_OK : CONNECT_E_NOCONNECTION;
}
