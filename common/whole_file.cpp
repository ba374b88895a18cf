/*
 * Reads a file whole under a size ceiling, and replaces one by writing a sibling first and
 * renaming it over the target once its bytes are flushed.
 */
#include "common/whole_file.h"

bool ReadWholeFile(const std::string& path, DWORD maxBytes, std::vector<BYTE>* bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  // The size comes in two halves; without the test of high, a file of 4 GB and 10 bytes would pass
  // as 10 bytes.
  bool ok = size != INVALID_FILE_SIZE && high == 0 && size <= maxBytes;
  if (ok) {
    bytes->resize(size);
    DWORD read = 0;
    ok = size == 0 || (ReadFile(file, bytes->data(), size, &read, nullptr) && read == size);
  }
  CloseHandle(file);
  return ok;
}

bool ReplaceWholeFile(const std::string& path, const std::vector<BYTE>& bytes) {
  const std::string temporary = path + ".new";
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size() && FlushFileBuffers(file);
  // Closed even after a failed write: the handle shares nothing, so the rename or delete below
  // needs it gone.
  ok = CloseHandle(file) && ok;
  if (ok) ok = MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileA(temporary.c_str());
  return ok;
}
