// PciVendors.h: the PCI vendor ids of the video card makers the game supports.
#pragma once

#include <cstdint>

const uint32_t kVendorAti = 0x1002;
const uint32_t kVendorMatrox = 0x102B;
const uint32_t kVendorNvidia = 0x10DE;
