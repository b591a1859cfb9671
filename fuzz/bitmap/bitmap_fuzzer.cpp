// A bitmap resource as the splash window loads and paints it: the input is the resource's
// bytes (a device-independent bitmap), served from this program's own resource directory.
#include <cstddef>
#include <cstdint>

#include "framework.h"
#include "fuzz/fuzz_support.h"
#include "platform/linux/ui/gdi_objects.h"
#include "resource_directory.h"
#include "win32.h"

namespace {

const unsigned kBitmapId = 5000;

// The directory's one entry points at the input of the moment.
ZrtResourceEntry fuzzedEntries[] = {{nullptr, 2, kBitmapId, nullptr, 0}};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ZrtResourceDirectory
    zrt_resource_directory = {1, fuzzedEntries};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzedEntries[0].data = data;
  fuzzedEntries[0].size = static_cast<unsigned>(size);
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(kBitmapId), RT_BITMAP);
  HBITMAP picture = LoadBitmapA(module, MAKEINTRESOURCE(kBitmapId));
  if (!picture) return 0;
  BITMAP info{};
  fuzz::Require(GetObjectA(picture, sizeof info, &info) == sizeof info, "a bitmap has a size");
  fuzz::Require(info.bmWidth > 0 && info.bmHeight > 0, "a loaded bitmap is not empty");
  const zrt::ui::gdi::Bitmap* record = zrt::ui::gdi::FindBitmap(picture);
  fuzz::Require(record && record->Pixels().size() ==
                              static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight),
                "a bitmap holds a pixel for each place");
  HDC screen = CreateCompatibleDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ previous = SelectObject(memory, picture);
  BitBlt(screen, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
  SelectObject(memory, previous);
  DeleteDC(memory);
  DeleteDC(screen);
  fuzz::Require(DeleteObject(picture), "a bitmap no longer selected is deleted");
  return 0;
}
