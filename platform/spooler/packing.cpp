/*
 * Packs strings and device modes into a caller's buffer from its end downwards, and converts
 * device modes between the wide and ANSI layouts. With a null buffer the same calls only count
 * bytes, so the measuring and the writing pass must ask for the same items. The conversions treat
 * the two names as text and copy the rest as bytes; a record too short to reach the form name
 * gives an empty vector.
 */
#include "platform/spooler/packing.h"

#include <cstddef>

#include "platform/spooler/store.h"

namespace spooler {

void* Packer::String(const std::wstring& text) {
  if (text.empty()) return nullptr;
  if (wide_) return Bytes(text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  std::string narrow = Narrow(text.c_str());
  return Bytes(narrow.c_str(), static_cast<DWORD>(narrow.size() + 1));
}

// Counts the item, rounded up to four bytes, before the null check, so both passes reach the same
// total. In a 100-byte buffer a first item of 5 bytes takes 8 and starts at offset 92.
void* Packer::Bytes(const void* data, DWORD size) {
  DWORD aligned = (size + 3) & ~3u;
  packed_ += aligned;
  if (!buf_) return nullptr;
  BYTE* p = buf_ + end_ - packed_;
  memcpy(p, data, size);
  return p;
}

namespace {

constexpr DWORD kNameA = 32, kNameW = 64;
constexpr DWORD kFormA = offsetof(DEVMODEA, dmFormName), kFormW = offsetof(DEVMODEW, dmFormName);
constexpr DWORD kMiddle = kFormA - kNameA;  // dmSpecVersion up to the form name: the same in both

}  // namespace

std::vector<BYTE> DevModeWtoA(const std::vector<BYTE>& in) {
  if (in.size() < kFormW) return {};
  const auto* w = reinterpret_cast<const DEVMODEW*>(in.data());
  DWORD sizeW = w->dmSize, extra = w->dmDriverExtra;
  if (sizeW < kFormW || sizeW + extra > in.size()) return {};
  // Past the form name's start both names shrink by 32 bytes, else the device name alone: 220
  // becomes 156, and 102 becomes 70.
  DWORD sizeA = sizeW > kFormW ? sizeW - kNameW : sizeW - kNameA;
  std::vector<BYTE> out(sizeA + extra, 0);
  auto* a = reinterpret_cast<DEVMODEA*>(out.data());
  WideCharToMultiByte(CP_ACP, 0, w->dmDeviceName, 32, reinterpret_cast<char*>(a->dmDeviceName), 32, nullptr, nullptr);
  memcpy(out.data() + kNameA, in.data() + kNameW, kMiddle);
  if (sizeW > kFormW) {
    WideCharToMultiByte(CP_ACP, 0, w->dmFormName, 32, reinterpret_cast<char*>(a->dmFormName), 32, nullptr, nullptr);
    if (sizeW > kFormW + kNameW) memcpy(out.data() + kFormA + kNameA, in.data() + kFormW + kNameW, sizeW - kFormW - kNameW);
  }
  memcpy(out.data() + sizeA, in.data() + sizeW, extra);
  // The middle block carried the wide dmSize along, so the ANSI size must be set after that copy.
  a->dmSize = static_cast<WORD>(sizeA);
  return out;
}

std::vector<BYTE> DevModeAtoW(const DEVMODEA* a) {
  if (!a || a->dmSize < kFormA) return {};
  DWORD sizeA = a->dmSize, extra = a->dmDriverExtra;
  DWORD sizeW = sizeA > kFormA ? sizeA + kNameW : sizeA + kNameA;
  std::vector<BYTE> out(sizeW + extra, 0);
  auto* w = reinterpret_cast<DEVMODEW*>(out.data());
  const BYTE* in = reinterpret_cast<const BYTE*>(a);
  MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(a->dmDeviceName), 32, w->dmDeviceName, 32);
  memcpy(out.data() + kNameW, in + kNameA, kMiddle);
  if (sizeA > kFormA) {
    MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(a->dmFormName), 32, w->dmFormName, 32);
    if (sizeA > kFormA + kNameA) memcpy(out.data() + kFormW + kNameW, in + kFormA + kNameA, sizeA - kFormA - kNameA);
  }
  memcpy(out.data() + sizeW, in + sizeA, extra);
  w->dmSize = static_cast<WORD>(sizeW);
  return out;
}

// Reads as many bytes as the record's own two sizes claim; the caller must own that many.
std::vector<BYTE> CopyDevModeW(const DEVMODEW* w) {
  if (!w || w->dmSize < kFormW) return {};
  const BYTE* p = reinterpret_cast<const BYTE*>(w);
  return std::vector<BYTE>(p, p + w->dmSize + w->dmDriverExtra);
}

}  // namespace spooler
