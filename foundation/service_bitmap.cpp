// The screen device and the shared off-screen bitmap.
#include "foundation/service_bitmap.h"

#include <algorithm>
#include <stdexcept>

namespace {
TScreenDevice ScreenDevice;
bool ScreenDeviceSet = false;
}  // namespace

TServiceBitmap* ServiceBitmap = nullptr;

void SetScreenDevice(IFontBackend* fonts, ICanvasFactory* bitmaps) {
  ScreenDevice.Fonts = fonts;
  ScreenDevice.Bitmaps = bitmaps;
  ScreenDevice.LogPixelsX = fonts ? fonts->LogPixelsX() : 96;
  ScreenDevice.LogPixelsY = fonts ? fonts->LogPixelsY() : 96;
  ScreenDeviceSet = fonts != nullptr;
}

bool HasScreenDevice() { return ScreenDeviceSet; }

const TScreenDevice& GetScreenDC() {
  if (!ScreenDeviceSet) throw std::logic_error("no screen device installed");
  return ScreenDevice;
}

TServiceBitmap::TServiceBitmap(ICanvasFactory& factory) : Factory_(factory), Initial_(factory.CreateBitmap(1, 1)) {}

void TServiceBitmap::UpdateBitmap() {
  if (Width > 0 && Height > 0) {
    Bitmap_ = Factory_.CreateBitmap(Width, Height);
  } else {
    Bitmap_.reset();
  }
}

void ResizeServiceBitmap(int32_t width, int32_t height) {
  if (!ServiceBitmap) return;
  ServiceBitmap->Width = std::min(width, ServiceBitmap->MaxWidth);
  ServiceBitmap->Height = std::min(height, ServiceBitmap->MaxHeight);
  ServiceBitmap->UpdateBitmap();
}
