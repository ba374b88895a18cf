// The localised text of each command's menu item: one pair of command and
// text identifier a command (0 for a command not in the table). Identifiers
// without a key or string leave the item's text empty.
#include "scanner/core/attributes.h"
#include "scanner/window/children.h"

namespace {

struct CommandText {
  int command, text;
};

constexpr CommandText kCommandTexts[] = {
    {2000, 20120},  // MenuSettings
    {2001, 20121},  // MenuSettingLoad
    {2002, 20122},  // MenuSettingSave
    {2003, 20123},  // MenuSettingSaveAs
    {2004, 20124},  // MenuSettingDefault
    {2005, 20125},  // MenuSettingSaveDefault
    {2006, 20126},  // MenuSettingReset
    {2007, 20127},  // MenuSettingMonitorGamma
    {2008, 20128},  // MenuSettingSetupScanner
    {2009, 10001},  // absent
    {2010, 20129},  // MenuSettingPreviewSize
    {2011, 20130},  // MenuSettingPrev3x5
    {2012, 20131},  // MenuSettingPrev4x5
    {2013, 20132},  // MenuSettingPrev6x7
    {2014, 20133},  // MenuSettingPrevLetter
    {2015, 20134},  // MenuSettingPrevLegal
    {2016, 20135},  // MenuSettingPrevMax
    {2017, 20136},  // MenuSettingPrevCustom
    {2018, 20137},  // MenuSettingUnit
    {2019, 20138},  // MenuSettingUnitInch
    {2020, 20139},  // MenuSettingUnitCm
    {2021, 20140},  // MenuSettingUnitMm
    {2022, 20141},  // MenuSettingUnitPixel
    {2023, 20142},  // MenuSettingUnitPica
    {2024, 20143},  // MenuSettingUnitPoint
    {2025, 20144},  // MenuSettingUnitPercent
    {2026, 20145},  // MenuSettingPreference
    {2027, 20146},  // MenuSettingGeneral
    {2028, 20147},  // MenuSettingAutoSetup
    {2029, 20148},  // MenuSettingLensControl
    {2030, 20149},  // MenuSettingLampIntensity
    {2031, 20150},  // MenuSettingOutputRange
    {2032, 20151},  // MenuSettingDeviceSetup
    {2040, 20152},  // MenuFrame
    {2042, 20153},  // MenuFrameNew
    {2043, 20154},  // MenuFrameDelete
    {2044, 20155},  // MenuFrameDuplicate
    {2045, 20156},  // MenuFrameRename
    {2050, 20157},  // MenuInfo
    {2051, 20158},  // MenuInfoHelp
    {2052, 20159},  // MenuInfoScanner
    {2053, 20094},  // MenuInfoShowRuler
    {2054, 20160},  // MenuInfoAbout
    {2061, 20161},  // MenuShortcutPreview
    {2062, 20162},  // MenuShortcutScan
    {2064, 20105},  // MenuShortcutShowScanControl
    {2065, 20110},  // MenuShortcutShowJobList
    {2067, 20115},  // MenuShortcutPreviewWnd
    {2068, 20116},  // MenuShortcutScanControlWnd
    {2069, 20163},  // MenuShortcutJobListWnd
    {2071, 20164},  // MenuShortcutNormalSize
    {2072, 20165},  // MenuShortcutMaxSize
    {2075, 20106},  // MenuShortcutHideScanControl
    {2076, 20111},  // MenuShortcutHideJobList
    {2081, 20166},  // PopScanModeRGB
    {2082, 20167},  // PopScanModeCMYK
    {2083, 20168},  // PopScanModeGRAY
    {2084, 20169},  // PopScanModeLineart
    {2086, 20170},  // PopScanModeOption
    {2087, 20171},  // PopScanMode256Color
    {2088, 20172},  // PopScanModeGrayRed
    {2089, 20173},  // PopScanModeGrayGreen
    {2090, 20174},  // PopScanModeGrayBlue
    {2091, 20175},  // PopScanModeLineartRed
    {2092, 20176},  // PopScanModeLineartGreen
    {2093, 20177},  // PopScanModeLineartBlue
    {2094, 20178},  // PopScanModeHalftone
    {2095, 20179},  // PopScanMode16Gray
    {2096, 20180},  // PopScanMode12BitsColor
    {2097, 20181},  // PopScanModeFaxStandard
    {2098, 20182},  // PopScanModeFaxFine
    {2101, 20183},  // PopOriginalReflective
    {2102, 20184},  // PopOriginalTransmissive
    {2103, 20240},  // PopOriginalNegative
    {2104, 20185},  // PopOriginalAutoDocFeeder
    {2105, 20186},  // PopOriginalSlideTray
    {2106, 20187},  // PopOriginalSheetLine
    {2107, 20188},  // PopOriginalFlatbed
    {2111, 20189},  // PopOriginalNegativeDefault
    {2113, 20190},  // PopOriginalNegativeAgfa
    {2114, 20191},  // PopOriginalNegativeFuji
    {2115, 20192},  // PopOriginalNegativeKodak
    {2116, 20193},  // PopOriginalNegativeKonica
    {2206, 20261},  // PopResolutionDpi
    {2207, 20262},  // PopResolutionLpi
    {2131, 20194},  // PopResolution1400
    {2132, 20195},  // PopResolution1200
    {2133, 20196},  // PopResolution1000
    {2134, 20197},  // PopResolution800
    {2135, 20198},  // PopResolution700
    {2136, 20199},  // PopResolution600
    {2137, 20200},  // PopResolution500
    {2138, 20201},  // PopResolution400
    {2139, 20202},  // PopResolution300
    {2140, 20203},  // PopResolution200
    {2141, 20204},  // PopResolution150
    {2142, 20205},  // PopResolution100
    {2143, 20206},  // PopResolution75
    {2145, 20207},  // PopResolutionCustom
    {2146, 20530},  // absent
    {2147, 20531},  // absent
    {2148, 20532},  // absent
    {2150, 20540},  // absent
    {2151, 20541},  // PopResolution1800
    {2152, 20542},  // absent
    {2153, 20543},  // absent
    {2154, 20544},  // PopResolution2400
    {2155, 20545},  // absent
    {2156, 20546},  // PopResolution3000
    {2157, 20547},  // absent
    {2158, 20548},  // absent
    {2159, 20549},  // PopResolution3600
    {2160, 20550},  // absent
    {2161, 20551},  // PopResolution4200
    {2162, 20552},  // PopResolution4800
    {2163, 20553},  // absent
    {2164, 20554},  // absent
    {2165, 20555},  // PopResolution6000
    {2166, 20556},  // absent
    {2167, 20557},  // absent
    {2168, 20558},  // PopResolution7200
    {2169, 20559},  // absent
    {2170, 20560},  // PopResolution8400
    {2171, 20561},  // absent
    {2172, 20562},  // PopResolution9600
    {2173, 20563},  // absent
    {2174, 20564},  // absent
    {2175, 20273},  // PopResolutionHigher
    {2181, 10070},  // absent
    {2182, 10071},  // absent
    {2183, 10072},  // absent
    {2184, 10073},  // absent
    {2185, 10074},  // absent
    {2186, 10075},  // absent
    {2187, 10076},  // absent
    {2188, 10077},  // absent
    {2189, 10078},  // absent
    {2190, 10079},  // absent
    {2191, 10080},  // absent
    {2192, 10081},  // absent
    {2194, 10090},  // absent
    {2195, 10091},  // absent
    {2196, 10092},  // absent
    {2197, 10093},  // absent
    {2211, 20208},  // PopDescreenNone
    {2212, 20209},  // PopDescreenArtPrint
    {2213, 20210},  // PopDescreenMagazine
    {2214, 20211},  // PopDescreenNewspaper
    {2216, 20212},  // PopDescreenCustom
    {2217, 20213},  // DlgCustomDescreen
    {2218, 20213},  // DlgCustomDescreen
    {2219, 20213},  // DlgCustomDescreen
    {2251, 20214},  // PopFliprotateNone
    {2252, 20215},  // PopFliprotate90cw
    {2253, 20216},  // PopFliprotate90ccw
    {2254, 20217},  // PopFliprotate180
    {2261, 20218},  // PopNewsavenone01
    {2262, 20219},  // PopNewsavenone02
    {2263, 20220},  // PopNewsavenone03
    {2264, 20221},  // PopNewsavenone04
    {2265, 20222},  // PopNewsavenone05
    {2272, 20223},  // PopImageAreaA4
    {2271, 20224},  // PopImageAreaLETTER
    {2273, 20225},  // PopImageAreaA5
    {2274, 20226},  // PopImageAreaB5
    {2275, 20227},  // PopImageAreaB6
    {2276, 20228},  // PopImageAreaLEGAL
    {2277, 20229},  // PopImageAreaCUSTOM
    {2223, 20230},  // PopFilterNone
    {2224, 20231},  // PopFilterSharpen
    {2225, 20232},  // PopFilterSharpenMore
    {2226, 20233},  // PopFilterBlur
    {2227, 20234},  // PopFilterBlurMore
    {2229, 20235},  // PopFilterUnsharpMask
    {2232, 20236},  // PopFilterUnsharpMaskHigh
    {2233, 20237},  // PopFilterUnsharpMaskMedium
    {2234, 20238},  // PopFilterUnsharpMaskLow
    {2241, 10110},  // module string
    {2242, 10111},  // module string
    {2243, 10112},  // module string
    {2244, 10113},  // module string
    {2245, 10114},  // module string
    {2246, 10115},  // module string
    {2247, 10116},  // module string
    {2249, 20239},  // PopScalingCustom
    {2300, 20241},  // PopNoPrinter
};
static_assert(sizeof kCommandTexts / sizeof kCommandTexts[0] == 186);

// Shown for 2101 on a device without the sheet-feed shuttle.
constexpr int kSheetLineText = 20187;

}  // namespace

int UI_MenuTextId(int command) {
  if (command == 2101 && !(g_store.info.caps.features & 0x10)) return kSheetLineText;
  for (const CommandText& entry : kCommandTexts) {
    if (entry.command == command) return entry.text;
  }
  return 0;
}
