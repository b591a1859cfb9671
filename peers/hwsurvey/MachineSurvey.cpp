/*
 * Reads /proc, /sys, /etc/os-release and two system calls, and adds what it finds to a ResultSet
 * as text under slash-separated keys. SurveyMachine runs the processor, system and display steps
 * in turn; they share nothing but that set. A source that cannot be read does not stop the survey:
 * its value turns into an empty text, a zero or a fixed description.
 */
#include "peers/hwsurvey/MachineSurvey.h"

#include <dirent.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "peers/hwsurvey/ResultsFile.h"

namespace {

// System family and type numbers (README.md, "Systems").
const int kSystemLinux = 5;

// A file that cannot be opened gives an empty line, which ParseHex turns into 0.
std::string ReadLine(const std::string& fileName) {
  std::ifstream file(fileName);
  std::string line;
  std::getline(file, line);
  return line;
}

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// Base 16 accepts text with or without the "0x" prefix, so "0x10de" gives 0x10DE.
unsigned ParseHex(const std::string& text) {
  return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 16));
}

// "key : value" lines of /proc/cpuinfo, first processor only.
std::string CpuInfoField(const std::string& cpuinfo, const std::string& field) {
  std::istringstream lines(cpuinfo);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    // Drops the tabs that pad the name before the colon. For a name of blanks alone, npos + 1
    // wraps to 0 and the whole name is erased.
    name.erase(name.find_last_not_of(" \t") + 1);
    if (name == field) {
      const size_t start = line.find_first_not_of(" \t", colon + 1);
      return start == std::string::npos ? "" : line.substr(start);
    }
  }
  return "";
}

void SurveyProcessor(ResultSet& results) {
  std::string cpuinfo;
  ReadWholeFile("/proc/cpuinfo", cpuinfo);
  const std::string flags = CpuInfoField(cpuinfo, "flags");
  // Class 0 means that cpuinfo could not be read; a readable file without a "flags" line is still
  // judged, on an empty list.
  results.Add("system/cpu/id", std::to_string(cpuinfo.empty() ? 0 : ProcessorClass(flags)));
  const std::string model = CpuInfoField(cpuinfo, "model name");
  results.Add("system/cpu/modelname", model.empty() ? "Unknown processor" : model);
  results.Add("system/cpu/vendor", CpuInfoField(cpuinfo, "vendor_id"));

  // MHz: the highest clock the frequency driver allows, else the clock the kernel reports.
  unsigned long megahertz = 0;
  const std::string maxKilohertz =
      ReadLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
  // The driver's file is in kHz: "3600000" gives 3600.
  if (!maxKilohertz.empty()) megahertz = std::strtoul(maxKilohertz.c_str(), nullptr, 10) / 1000;
  // strtoul stops at the decimal point, so "2893.202" gives 2893.
  if (megahertz == 0) megahertz = std::strtoul(CpuInfoField(cpuinfo, "cpu MHz").c_str(), nullptr, 10);
  results.Add("system/cpu/frequency", std::to_string(std::min(megahertz, 0xFFFFFFFFul)));
}

void SurveySystem(ResultSet& results) {
  utsname name{};
  uname(&name);
  std::string pretty;
  std::istringstream release([] {
    std::string text;
    ReadWholeFile("/etc/os-release", text);
    return text;
  }());
  for (std::string line; std::getline(release, line);) {
    // rfind from position 0 matches only at the start of the line; the 12 below is the length of
    // "PRETTY_NAME=".
    if (line.rfind("PRETTY_NAME=", 0) == 0) {
      pretty = line.substr(12);
      pretty.erase(std::remove(pretty.begin(), pretty.end(), '"'), pretty.end());
    }
  }
  results.Add("system/os/id", std::to_string(kSystemLinux));
  // The type is the kernel's major version, as strtol stops at the first dot: "6.1.0" gives 6.
  results.Add("system/os/type", std::to_string(std::strtol(name.release, nullptr, 10)));
  std::string label = std::string(name.sysname) + " " + name.release;
  if (!pretty.empty()) label += " (" + pretty + ")";
  results.Add("system/os", label);

  struct sysinfo info {};
  uint64_t bytes = 0;
  // totalram counts units of mem_unit bytes; widening it before the product avoids overflow where
  // long has 32 bits.
  if (sysinfo(&info) == 0) bytes = static_cast<uint64_t>(info.totalram) * info.mem_unit;
  // Capped to 32 bits: a machine with 8 GiB reports 4294967295.
  results.Add("system/mem/physical", std::to_string(std::min<uint64_t>(bytes, 0xFFFFFFFFull)));
}

// subsystem holds the subsystem device in its high 16 bits and the subsystem vendor in its low 16.
struct PciAdapter {
  unsigned vendor, device, revision, subsystem;
};

const char* VendorName(unsigned vendor) {
  switch (vendor) {
    case 0x1002: return "ATI Technologies";
    case 0x102B: return "Matrox";
    case 0x10DE: return "NVIDIA";
    case 0x8086: return "Intel";
    case 0x1234: return "QEMU";
    case 0x15AD: return "VMware";
    case 0x1AF4: return "Red Hat (virtio)";
    default: return "PCI";
  }
}

std::vector<PciAdapter> DisplayAdapters() {
  std::vector<std::string> devices;
  const std::string root = "/sys/bus/pci/devices/";
  if (DIR* folder = opendir(root.c_str())) {
    while (const dirent* entry = readdir(folder)) {
      if (entry->d_name[0] != '.') devices.push_back(root + entry->d_name + "/");
    }
    closedir(folder);
  }
  // readdir promises no order; sorting by PCI address keeps the adapter numbers the same from run
  // to run.
  std::sort(devices.begin(), devices.end());
  std::vector<PciAdapter> adapters;
  for (const std::string& device : devices) {
    // The base class is the top byte of a 24-bit code: 0x030000 >> 16 is 3. An unreadable class
    // file gives 0 and is skipped.
    if ((ParseHex(ReadLine(device + "class")) >> 16) != 0x03) continue;  // display controller
    adapters.push_back({ParseHex(ReadLine(device + "vendor")), ParseHex(ReadLine(device + "device")),
                        ParseHex(ReadLine(device + "revision")),
                        (ParseHex(ReadLine(device + "subsystem_device")) << 16) |
                            ParseHex(ReadLine(device + "subsystem_vendor"))});
  }
  return adapters;
}

void SurveyDisplay(ResultSet& results) {
  results.Add("directx/installed", "false");
  results.Add("directx/version/major", "0");
  results.Add("directx/version/minor", "0");
  std::vector<PciAdapter> adapters = DisplayAdapters();
  // Runs parallel to adapters: the last loop reads both by the same index, so an entry added to
  // one needs its partner in the other.
  std::vector<std::string> descriptions;
  for (const PciAdapter& a : adapters) {
    char text[96];
    std::snprintf(text, sizeof text, "%s display adapter [%04x:%04x]", VendorName(a.vendor),
                  a.vendor, a.device);
    descriptions.push_back(text);
  }
  // Runs before the count is written, so numd3dadapters is at least 1 and adapter 0 is present.
  if (adapters.empty()) {
    // No display hardware at all: one adapter of zero identity, as a software display is.
    adapters.push_back({0, 0, 0, 0});
    descriptions.push_back("Software display (no display adapter found)");
  }
  results.Add("directx/numd3dadapters", std::to_string(adapters.size()));
  for (size_t i = 0; i < adapters.size(); ++i) {
    const std::string prefix = "directx/d3dadapter/" + std::to_string(i) + "/";
    results.Add(prefix + "vendorid", Hex(adapters[i].vendor));
    results.Add(prefix + "deviceid", Hex(adapters[i].device));
    results.Add(prefix + "revision", Hex(adapters[i].revision));
    results.Add(prefix + "subsysid", Hex(adapters[i].subsystem));
    results.Add(prefix + "description", descriptions[i]);
  }
}

}  // namespace

void SurveyMachine(ResultSet& results) {
  SurveyProcessor(results);
  SurveySystem(results);
  SurveyDisplay(results);
}
