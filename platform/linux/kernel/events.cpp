// Events: manual-reset ones stay signalled until reset; auto-reset ones release one waiter
// and reset themselves.
#include <memory>

#include "futex.h"
#include "handles.h"
#include "sync_state.h"

namespace zrt {
namespace {

class EventObject final : public SyncObject {
 public:
  using SyncObject::SyncObject;

  Acquisition TryAcquire() override {
    SyncState& state = State();
    // A manual-reset event is only read here, so one Set can let many waiters through until Reset.
    if (state.manualReset)
      return state.signalled.load() ? Acquisition::Acquired : Acquisition::NotSignalled;
    // A failed exchange overwrites expected with the value found, so it is set anew on each call.
    uint32_t expected = 1;
    return state.signalled.compare_exchange_strong(expected, 0) ? Acquisition::Acquired
                                                                : Acquisition::NotSignalled;
  }

  void Set() {
    State().signalled.store(1);
    // The bump follows the store so that a waiter who sees the new count also finds the event
    // signalled.
    BumpAndWake(&State().changes);
  }
  // No wake is needed, as clearing the flag gives a waiter nothing to acquire.
  void Reset() { State().signalled.store(0); }
};

struct EventSettings {
  bool manualReset;
  bool initialState;
};

void InitialiseEvent(SyncState& state, const void* context) {
  const auto* settings = static_cast<const EventSettings*>(context);
  state.manualReset = settings->manualReset ? 1 : 0;
  state.signalled.store(settings->initialState ? 1 : 0);
}

}  // namespace
}  // namespace zrt

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
  const zrt::EventSettings settings{manualReset != FALSE, initialState != FALSE};
  return zrt::CreateSyncObject<zrt::EventObject>(name, zrt::ObjectKind::Event,
                                                 zrt::InitialiseEvent, &settings);
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) {
  return zrt::SyncObjectHandle<zrt::EventObject>(zrt::OpenSyncState(name, zrt::ObjectKind::Event));
}

BOOL SetEvent(HANDLE event) {
  auto object = zrt::ObjectAs<zrt::EventObject>(event);
  if (!object) return FALSE;
  object->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto object = zrt::ObjectAs<zrt::EventObject>(event);
  if (!object) return FALSE;
  object->Reset();
  return TRUE;
}
