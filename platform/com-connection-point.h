// Connection points and their container.
#pragma once

#include <windows.h>

#include <ocidl.h>

#include <memory>
#include <span>

#include "platform/com-holders.h"
#include "platform/com-object.h"

// A member of its container's object, whose reference count and lock it shares. A cookie names a slot, and an emptied
// slot is used again. Sinks still connected at the end are released.
class CComConnectionPoint : public IConnectionPoint {
public:
    CComConnectionPoint(REFIID eventsId, IConnectionPointContainer& container, CComObjectRoot& root)
        : m_eventsId(eventsId), m_container(container), m_root(root) {}

    STDMETHODIMP QueryInterface(REFIID id, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return m_container.AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_container.Release(); }

    STDMETHODIMP GetConnectionInterface(IID* id) override;
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override;
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumConnections(IEnumConnections** connections) override;

    REFIID GetEventsId() const { return m_eventsId; }

    // Calls `visit(IUnknown&)` for each sink in slot order, with no lock held. A visit may advise, unadvise or release
    // the container: both stay alive until it returns, and a sink that has left is no longer visited.
    template <class Visit>
    void ForEachSink(Visit&& visit) {
        const CComRef<IConnectionPoint> self(this);
        for (DWORD slot = 0, count = GetSlotCount(); slot < count; ++slot) {
            if (const CComRef<IUnknown> sink = GetSink(slot))
                visit(*sink.Get());
        }
    }

    // For a dispatch interface: invokes `event` on each sink, under the object's lock, whatever the sinks answer.
    void Fire(DISPID event, std::span<VARIANT> argumentsLastFirst = {});

private:
    DWORD GetSlotCount() const;
    CComRef<IUnknown> GetSink(DWORD slot) const;
    [[nodiscard]] bool FindFreeSlot(DWORD& slot);

    const IID m_eventsId;
    IConnectionPointContainer& m_container;
    CComObjectRoot& m_root;
    std::unique_ptr<CComRef<IUnknown>[]> m_sinks;
    DWORD m_slotCount = 0;  // up to the last slot that was ever used
    DWORD m_capacity = 0;
};

template <class Events>
class CComConnectionPointOf : public CComConnectionPoint {
public:
    CComConnectionPointOf(IConnectionPointContainer& container, CComObjectRoot& root)
        : CComConnectionPoint(__uuidof(Events), container, root) {}
};

class IConnectionPointContainerImpl : public IConnectionPointContainer {
public:
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) override;
    STDMETHODIMP FindConnectionPoint(REFIID eventsId, IConnectionPoint** point) override;

protected:
    // The object's points, in the order of enumeration.
    virtual std::span<CComConnectionPoint* const> GetConnMap() = 0;
};
