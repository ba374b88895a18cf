// Named page layouts of the layout page: the style record, its conversion
// to and from the device mode's layout record, and the list of styles (the
// built-in one, the predefined ones and the user's) with its file
// CVLayout.dat.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/devmode.h"

// The layout record without its leading size: 372 bytes.
struct LayoutStyle {
  char szStyleName[32];
  DMWatermark Watermark;
  DMHeaderFooter Header;
  DMHeaderFooter Footer;
  DMArrangement Arrangement;

  LayoutStyle();  // the default style, named "Standard"
  LayoutStyle(const LayoutStyle& other);
  LayoutStyle& operator=(const LayoutStyle& other);

  void ToDMLayout(tag_DMLayout& layout) const;
  void FromDMLayout(const tag_DMLayout& layout);
};
static_assert(sizeof(LayoutStyle) == 372);

// One record of the style file as bytes (392), and back. FromRecord fails
// on a wrong signature or a block longer than its field; the style keeps
// what it had then.
constexpr size_t kStyleRecordBytes = 392;
void StyleToRecord(const LayoutStyle& style, BYTE record[kStyleRecordBytes]);
bool StyleFromRecord(const BYTE* record, size_t available, LayoutStyle* style);

// Where the list learns whether a printer prints on both sides and where
// it finds the texts of the predefined styles in the user's language.
class LayoutStyleEnvironment {
 public:
  virtual ~LayoutStyleEnvironment() = default;
  virtual bool PrinterHasDuplex(const std::string& printer) = 0;
  // The string's text, or false when it cannot be loaded.
  virtual bool LoadText(UINT id, std::string* text) = 0;
};
// DeviceCapabilities(DC_DUPLEX) and the current resource source.
LayoutStyleEnvironment& SystemLayoutStyleEnvironment();

class LayoutStyleList {
 public:
  explicit LayoutStyleList(LayoutStyleEnvironment& environment = SystemLayoutStyleEnvironment());

  void SetPrinterName(const std::string& printer) { m_strPrinterName = printer; }
  const std::string& GetPrinterName() const { return m_strPrinterName; }

  // Appends the file's styles that the printer can print, passing over
  // damaged records; FALSE when the file cannot be opened (the list
  // unchanged) or its signature is damaged (its sound styles are taken; a
  // file that is no style file has none).
  BOOL Load(const std::string& path);
  // Writes every style but the built-in one. The file is replaced only by
  // a complete new one: FALSE, the old file untouched, when a write fails.
  BOOL Save(const std::string& path) const;
  BOOL IsStyleSupported(const LayoutStyle& style);
  void LocalizePredefined();

  std::vector<LayoutStyle> m_styles;  // 0: built-in, 1..m_nPredefined: predefined, then the user's
  int m_nPredefined = 0;

 private:
  LayoutStyleEnvironment& m_environment;
  std::string m_strPrinterName;
};

constexpr DWORD kStyleFileSignature = 0x1EAE;
constexpr DWORD kStyleRecordSignature = 0x2680;
