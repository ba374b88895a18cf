// Identifiers of the paper plug-in's resources in CVPAPR.RDL and of the
// controls of its page (2111) and of the custom paper dialog (2110).
#pragma once

// Templates.
#define IDD_CUSTOM_PAPER 2110
#define IDD_PAPER_PAGE 2111

// Strings.
#define IDS_FREE_SLOT 2106       // a free slot of the dialog, "%d" its 1-based position
#define IDS_DESCRIBE_INCHES 2107 // "%s" name, "%s" width, "%s" length (texts in inches)
#define IDS_DESCRIBE_MM 2108     // "%s" name, "%d" width, "%d" length (millimetres)
#define IDS_UNIT_INCHES 2191
#define IDS_UNIT_MM 2192

// Icons of the paper list.
#define IDI_PAPER_GENERIC 2109

// Pictures (magenta is transparent).
#define IDB_COPIES_ONE_REVERSE 2177
#define IDB_COPIES_COLLATED_REVERSE 2178
#define IDB_COPIES_ONE 2179
#define IDB_COPIES_UNCOLLATED 2180
#define IDB_COPIES_UNCOLLATED_REVERSE 2181
#define IDB_COPIES_COLLATED 2182
#define IDB_MEDIA_GLOSSY 2183
#define IDB_MEDIA_TRANSPARENCY 2184
#define IDB_MEDIA_IRON_ON 2185
#define IDB_MEDIA_MATTE 2186
#define IDB_MEDIA_PLAIN 2187
#define IDB_MEDIA_INKJET 2188
#define IDB_ORIENTATION_LANDSCAPE 2189
#define IDB_ORIENTATION_PORTRAIT 2190
#define IDB_MEDIA_PHOTO 2193

// Controls of the page.
#define IDC_ORIENT_LANDSCAPE 2112
#define IDC_MEDIA 2114
#define IDC_REVERSE 2116
#define IDC_COPIES 2117
#define IDC_COPIES_SPIN 2119
#define IDC_SOURCE 2121
#define IDC_ORIENT_PORTRAIT 2123
#define IDC_PAPER_LIST 2134
#define IDC_CUSTOM_SIZES 2135
#define IDC_COLLATE 2136
#define IDC_DEFAULTS 2137
#define IDC_ABOUT 2138
#define IDC_COPIES_FRAME 2148
#define IDC_MEDIA_FRAME 2150
#define IDC_ORIENT_FRAME 2152
#define IDC_PAPER_TEXT 2154

// Controls of the custom paper dialog.
#define IDC_UNIT_MM 2113
#define IDC_SLOTS 2115
#define IDC_WIDTH 2118
#define IDC_WIDTH_SPIN 2120
#define IDC_LENGTH 2122
#define IDC_LENGTH_SPIN 2124
#define IDC_TOP 2125
#define IDC_TOP_SPIN 2126
#define IDC_BOTTOM 2127
#define IDC_BOTTOM_SPIN 2128
#define IDC_LEFT 2129
#define IDC_LEFT_SPIN 2130
#define IDC_RIGHT 2131
#define IDC_RIGHT_SPIN 2132
#define IDC_CLEAR_SLOT 2133
#define IDC_UNIT_INCHES 2139
#define IDC_WIDTH_UNIT 2140
#define IDC_LENGTH_UNIT 2141
#define IDC_TOP_UNIT 2142
#define IDC_BOTTOM_UNIT 2143
#define IDC_LEFT_UNIT 2144
#define IDC_HELP_BUTTON 2145
#define IDC_RIGHT_UNIT 2146
#define IDC_CAPTION_SIZE 2156
#define IDC_CAPTION_WIDTH 2158
#define IDC_CAPTION_LENGTH 2160
#define IDC_CAPTION_MARGINS 2162
#define IDC_CAPTION_TOP 2164
#define IDC_CAPTION_BOTTOM 2166
#define IDC_CAPTION_LEFT 2168
#define IDC_CAPTION_RIGHT 2170
#define IDC_CAPTION_UNIT 2172
