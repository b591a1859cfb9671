// Events: manual-reset ones stay signalled until reset; auto-reset ones release one waiter
// and reset themselves.
#include <memory>

#include "futex.h"
#include "handles.h"
#include "sync_state.h"

namespace zrt {
namespace {

// Implements the Win32 event calls on a SyncState reached through a holder that each EventObject
// owns. CreateEventA and OpenEventA turn a holder into a handle by way of HandleFor, and SetEvent
// and ResetEvent find the object again with ObjectAs. The signalled word carries the event itself,
// while the changes counter tells waiters to try TryAcquire again.
class EventObject : public KernelObject {
 public:
  explicit EventObject(std::unique_ptr<SyncStateHolder> holder) : holder_(std::move(holder)) {}

  std::atomic<uint32_t>* ChangeCounter() override { return &State().changes; }

  Acquisition TryAcquire() override {
    SyncState& state = State();
    if (state.manualReset)
      return state.signalled.load() ? Acquisition::Acquired : Acquisition::NotSignalled;
    // The exchange tests and clears in one atomic step. If two waiters race after one Set, the
    // first turns 1 into 0 and acquires, and the second finds 0.
    uint32_t expected = 1;
    return state.signalled.compare_exchange_strong(expected, 0) ? Acquisition::Acquired
                                                                : Acquisition::NotSignalled;
  }

  void Set() {
    // The flag must be stored before the counter moves, or a woken waiter could still read 0 and
    // sleep again.
    State().signalled.store(1);
    BumpAndWake(&State().changes);
  }
  void Reset() { State().signalled.store(0); }

 private:
  SyncState& State() { return holder_->State(); }
  std::unique_ptr<SyncStateHolder> holder_;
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

HANDLE HandleFor(std::unique_ptr<SyncStateHolder> holder) {
  return holder ? OpenHandle(std::make_shared<EventObject>(std::move(holder))) : nullptr;
}

}  // namespace
}  // namespace zrt

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
  const zrt::EventSettings settings{manualReset != FALSE, initialState != FALSE};
  bool existed = false;
  HANDLE handle = zrt::HandleFor(zrt::CreateSyncState(name, zrt::ObjectKind::Event,
                                                      zrt::InitialiseEvent, &settings, &existed));
  // A null handle leaves the last error untouched.
  if (handle) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) {
  return zrt::HandleFor(zrt::OpenSyncState(name, zrt::ObjectKind::Event));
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
