// The data source's attribute store: every part of the data source reads
// and writes the session's state (session values, preferences, the current
// job's fields, window handles and layout, tone tables, preview images)
// through GetAttribute and SetAttribute. A write also keeps the scanner
// window in step and rebuilds derived tables; some reads are computed.
#pragma once

#include <windows.h>

#include "scanner/core/scanner_info.h"
#include "scanner/core/session_settings.h"
#include "scanner/core/ui_layout.h"

enum AttributeId : int {
  ATTR_SESSION_RESET = 7000,
  ATTR_UI_FONT = 7001,
  ATTR_MAIN_WND = 7002,
  ATTR_PREVIEW_WND = 7003,
  ATTR_INSTANCE = 7004,
  ATTR_RULER_SIZE = 7005,
  ATTR_UI_LAYOUT = 7006,
  ATTR_PREVIEW_DIB = 7007,
  ATTR_WORK_BUFFER = 7008,
  ATTR_PREVIEW_PALETTE = 7009,
  ATTR_FRAME = 7010,
  ATTR_MAGNIFIER_WND = 7011,
  ATTR_X_RULER_WND = 7012,
  ATTR_Y_RULER_WND = 7013,
  ATTR_VISIBLE_AREA = 7014,
  ATTR_CURRENT_JOB = 7015,
  ATTR_MODEL_CODE = 7020,
  ATTR_COLOR_MATCH = 7021,
  ATTR_SESSION_SETTINGS = 7100,
  ATTR_PORT_ADDRESS = 7101,
  ATTR_DEVICE_HANDLE = 7102,
  ATTR_SESSION_SPARE_1 = 7103,
  ATTR_MONITOR_GAMMA = 7104,
  ATTR_PREVIEW_DPI = 7105,
  ATTR_ZOOM = 7106,
  ATTR_SESSION_SPARE_2 = 7107,
  ATTR_JOB_COUNT = 7108,
  ATTR_CUSTOM_RES = 7109,
  ATTR_PREVIEW_ALIGN = 7110,
  ATTR_WIDTH_UNIT = 7111,
  ATTR_HEIGHT_UNIT = 7112,
  ATTR_PREVIEW_SIZE = 7113,
  ATTR_TOOL = 7114,
  ATTR_FRAME_MODE = 7115,
  ATTR_UNIT = 7116,
  ATTR_CHANNEL = 7117,
  ATTR_LAMP = 7118,
  ATTR_PREVIEW_WIDTH = 7119,
  ATTR_PREVIEW_HEIGHT = 7120,
  ATTR_PREVIEW_AREA = 7121,
  ATTR_SHOW_RULER = 7122,
  ATTR_SAME_GAMMA = 7123,
  ATTR_WHOLE_HISTOGRAM = 7124,
  ATTR_UNIT_FACTOR = 7125,
  ATTR_PREVIEW_TAKEN = 7126,
  ATTR_PREVIEW_RECT = 7127,
  ATTR_ORIGINAL_AREA = 7128,
  ATTR_OPTICAL_DPI_X = 7129,
  ATTR_OPTICAL_DPI_Y = 7130,
  ATTR_UI_STATE = 7131,
  ATTR_JOB_SETTINGS = 7200,
  ATTR_HIGHLIGHT = 7201,
  ATTR_SHADOW = 7202,
  ATTR_GAMMA = 7203,
  ATTR_CONTRAST = 7204,
  ATTR_BRIGHTNESS = 7205,
  ATTR_SCAN_PIXELS = 7206,
  ATTR_SCAN_MODE = 7209,
  ATTR_ORIGINAL = 7210,
  ATTR_ORIENTATION = 7212,
  ATTR_DESCREEN = 7213,
  ATTR_FILTER = 7214,
  ATTR_RESOLUTION = 7215,
  ATTR_AUTO_ADJUST = 7216,
  ATTR_LOCK_RATIO = 7217,
  ATTR_HUE = 7218,
  ATTR_SATURATION = 7219,
  ATTR_BALANCE = 7220,
  ATTR_ADJUST = 7221,
  ATTR_RES_UNIT = 7222,
  ATTR_LPI_FACTOR = 7223,
  ATTR_INVERT = 7224,
  ATTR_CURVE_KNOTS = 7225,
  ATTR_USM_AMOUNT = 7226,
  ATTR_USM_RADIUS = 7227,
  ATTR_USM_THRESHOLD = 7228,
  ATTR_CUSTOM_VALUES_2 = 7229,
  ATTR_WHEEL_POINTS = 7230,
  ATTR_DOCUMENT_TYPE = 7232,
  ATTR_JOB_SPARE = 7233,
  ATTR_PREFERENCES = 7300,
  ATTR_KEEP_PREVIEW = 7301,
  ATTR_KEEP_SETTING = 7302,
  ATTR_COLOR_PREVIEW = 7303,
  ATTR_QUALITY_SCAN = 7304,
  ATTR_LENS = 7305,
  ATTR_RANGE_MAX = 7306,
  ATTR_RANGE_MIN = 7307,
  ATTR_AUTO_DETECT_FRAME = 7308,
  ATTR_PREV_CURRENT_PARAM = 7309,
  ATTR_PREVIEW_RES = 7310,
  ATTR_ENABLE_AUTO = 7311,
  ATTR_AUTO_MODE = 7312,
  ATTR_AUTO_DESKEW = 7313,
  ATTR_AUTO_CROP = 7314,
  ATTR_TONE_TABLES = 7400,
  ATTR_LEVEL_TABLES = 7401,
  ATTR_SPARE_TABLES_1 = 7402,
  ATTR_GAMMA_TABLES = 7403,
  ATTR_CURVE_TABLES = 7404,
  ATTR_SPARE_TABLES_2 = 7405,
  ATTR_PREVIEW_TONE_TABLES = 7406,
  ATTR_RANGE_TABLES = 7407,
  ATTR_EXTRA_TABLES = 7408,
  ATTR_MAX_WIDTH = 7410,
  ATTR_MAX_HEIGHT = 7411,
  ATTR_MAX_DPI = 7412,
  ATTR_WINDOW_FLAG = 7420,
  ATTR_NOT_IMAGE_ASSISTANT = 7421,
  ATTR_FILE_FORMAT = 7422,
  ATTR_MORE_BITS = 7423,
  ATTR_HIGH_BIT_SCAN = 7424,
  ATTR_JPEG_OPTION = 7425,
  ATTR_SCALE = 7426,
  ATTR_SCALE_WIDTH_LEADS = 7427,
  ATTR_X_SCALE = 7428,
  ATTR_Y_SCALE = 7429,
  ATTR_MATCHED_PREVIEW_DIB = 7430,
  ATTR_SPARE_TABLES_3 = 7431,
  ATTR_PREVIEW_PANE_WND = 7432,
  ATTR_OWNER_WND = 7433,
  ATTR_BUTTON_FONT = 7435,
  ATTR_JOB_SPARE_WORD = 7436,
  ATTR_HELP_WND = 7437,
};

// 0, with the value copied to `out`; -1 for an identifier the store does
// not know (or knows for setting only), `out` untouched.
int GetAttribute(int id, void* out);
// 0 after storing the value and running the write's side effects; -1 for
// an identifier that cannot be set, nothing changed.
int SetAttribute(int id, const void* in);

// Convenience for the int attributes.
inline LONG GetAttrInt(int id) {
  LONG v = 0;
  GetAttribute(id, &v);
  return v;
}
inline void SetAttrInt(int id, LONG v) { SetAttribute(id, &v); }

int RefreshFrameLimits(BOOL dropPreview);
int ShiftFrameOrigin(BOOL add);
DWORD CopyBytes(void* destination, const void* source, DWORD length);
void FillBytes(void* destination, BYTE value, DWORD length);

// One set of tone tables: four movable blocks (master, red, green, blue).
struct ToneTableSet {
  HGLOBAL table[4];
};

// The store's own variables, process-wide.
struct AttributeStore {
  UiLayout layout;
  SessionSettings session;
  Preferences preferences;
  ScannerInfo info;
  HINSTANCE instance;
  LONG rulerSize;
  HGLOBAL previewDib;
  HGLOBAL workBuffer;
  HPALETTE previewPalette;
  HGLOBAL matchedPreview[2];  // [0] for mode 2082, [1] for every other mode
  LONG modelCode;
  LONG lastOriginal;           // the last original set while the main window existed
  ToneTableSet tables[10];     // 7400-7408 and 7431
  BYTE windowFlag;             // byte 53 of the device scan-window block
  char openerProductName[34];  // the application's product name at open
  LONG rotationStep;           // the scanner window's rotation choice 0-3
  BOOL flipHorizontal, flipVertical;
  BOOL previewScanRunning;     // the orientation reads 0 meanwhile
  BOOL previewHoldsRefresh;    // the preview window holds back job refreshes
  LONG previewDisplayDpi;      // the scanner window's preview resolution (28 until set)
};

extern AttributeStore g_store;
// Clears the store to its state at load.
void ResetAttributeStore();

// The menu a command-menu or option button carries in its window words.
HMENU ControlMenu(HWND button);
